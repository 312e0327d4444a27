#include "platform/UserDefaults.h"

namespace velmora {

namespace {
template <class... F> struct Overload : F... { using F::operator()...; };
template <class... F> Overload(F...) -> Overload<F...>;
} // namespace

std::optional<bool> UserDefaults::boolValue(const QString &key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    return std::visit(Overload{
                          [](bool b) -> std::optional<bool> { return b; },
                          [](qint64 i) -> std::optional<bool> { return i != 0; },
                          [](double d) -> std::optional<bool> { return d != 0; },
                          [](const QString &s) -> std::optional<bool> {
                              const QString t = s.trimmed().toLower();
                              if (t == u"true" || t == u"yes" || t == u"1")
                                  return true;
                              if (t == u"false" || t == u"no" || t == u"0")
                                  return false;
                              return std::nullopt;
                          }},
                      *v);
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    return std::visit(Overload{
                          [](bool b) -> std::optional<qint64> { return b ? 1 : 0; },
                          [](qint64 i) -> std::optional<qint64> { return i; },
                          [](double d) -> std::optional<qint64> {
                              if (!(d > -9.2e18 && d < 9.2e18))
                                  return std::nullopt;
                              return static_cast<qint64>(d);
                          },
                          [](const QString &s) -> std::optional<qint64> {
                              bool ok = false;
                              const qint64 i = s.trimmed().toLongLong(&ok);
                              if (ok)
                                  return i;
                              const double d = s.trimmed().toDouble(&ok);
                              if (ok && d > -9.2e18 && d < 9.2e18)
                                  return static_cast<qint64>(d);
                              return std::nullopt;
                          }},
                      *v);
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    return std::visit(Overload{
                          [](bool b) -> std::optional<double> { return b ? 1.0 : 0.0; },
                          [](qint64 i) -> std::optional<double> { return static_cast<double>(i); },
                          [](double d) -> std::optional<double> { return d; },
                          [](const QString &s) -> std::optional<double> {
                              bool ok = false;
                              const double d = s.trimmed().toDouble(&ok);
                              return ok ? std::optional<double>(d) : std::nullopt;
                          }},
                      *v);
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    return std::visit(Overload{
                          [](bool b) -> std::optional<QString> { return b ? QStringLiteral("1") : QStringLiteral("0"); },
                          [](qint64 i) -> std::optional<QString> { return QString::number(i); },
                          [](double d) -> std::optional<QString> { return QString::number(d, 'g', 17); },
                          [](const QString &s) -> std::optional<QString> { return s; }},
                      *v);
}

} // namespace velmora
