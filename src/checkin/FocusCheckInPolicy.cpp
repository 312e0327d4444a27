#include "checkin/FocusCheckInPolicy.h"

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <variant>

namespace velmora::FocusCheckInPolicy {

namespace {

constexpr double secondsPerWeek = 604800.0;

// strtod in the C locale whatever the process locale is (Qt sets the user's
// locale at start-up, which would make "2,5" a number in some places).
locale_t cNumericLocale() {
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return loc;
}

std::optional<double> readWholeNumber(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || !cNumericLocale())
        return std::nullopt;
    const char *begin = bytes.constData();
    char *end = nullptr;
    const double number = strtod_l(begin, &end, cNumericLocale());
    // The whole text must be the number; an embedded NUL stops strtod early
    // and so fails here too.
    if (end == begin || end != begin + bytes.size())
        return std::nullopt;
    return number;
}

} // namespace

QString rawValue(Mode mode) {
    switch (mode) {
    case Mode::sessionEnd: return QStringLiteral("sessionEnd");
    case Mode::timed: return QStringLiteral("timed");
    }
    return {};
}

QString rawValue(Unit unit) {
    switch (unit) {
    case Unit::minutes: return QStringLiteral("minutes");
    case Unit::hours: return QStringLiteral("hours");
    case Unit::days: return QStringLiteral("days");
    }
    return {};
}

std::optional<Mode> modeFromRawValue(const QString &raw) {
    for (Mode m : allModes)
        if (raw == rawValue(m))
            return m;
    return std::nullopt;
}

std::optional<Unit> unitFromRawValue(const QString &raw) {
    for (Unit u : allUnits)
        if (raw == rawValue(u))
            return u;
    return std::nullopt;
}

double seconds(Unit unit) {
    switch (unit) {
    case Unit::minutes: return 60.0;
    case Unit::hours: return 3600.0;
    case Unit::days: return 86400.0;
    }
    return 60.0;
}

double maximumValue(Unit unit) {
    return secondsPerWeek / seconds(unit);
}

QString Interval::displayText() const {
    QString name = rawValue(unit);
    if (value == 1)
        name.chop(1);
    return QString::number(value) + QLatin1Char(' ') + name;
}

Interval Interval::clamped(qint64 value, Unit unit) {
    const auto highest = static_cast<qint64>(maximumValue(unit));
    return Interval{qBound<qint64>(1, value, highest), unit};
}

Interval Interval::parse(const QString &text, Unit unit) {
    const double number = readWholeNumber(text.trimmed()).value_or(1.0);
    qint64 whole = 1;
    if (!std::isnan(number))
        whole = static_cast<qint64>(std::trunc(std::clamp(number, 1.0, maximumValue(unit))));
    return clamped(whole, unit);
}

} // namespace velmora::FocusCheckInPolicy

namespace velmora {

using namespace FocusCheckInPolicy;

Interval loadCheckInInterval(const UserDefaults &defaults) {
    const Unit unit = unitFromRawValue(defaults.stringValue(CheckInDefaultsKey::unit).value_or(QString()))
                          .value_or(Unit::minutes);
    // A number is read through its plain text form, exactly like stored text.
    const std::optional<QString> stored = defaults.stringValue(CheckInDefaultsKey::interval);
    if (!stored)
        return Interval{defaultIntervalValue, Unit::minutes};
    return Interval::parse(*stored, unit);
}

int loadMinimumSessionMinutes(const UserDefaults &defaults) {
    qint64 minutes = defaultMinimumSessionMinutes;
    if (const auto stored = defaults.value(CheckInDefaultsKey::minimumSessionMinutes)) {
        if (const auto *b = std::get_if<bool>(&*stored)) {
            minutes = *b ? 1 : 0;
        } else if (const auto *i = std::get_if<qint64>(&*stored)) {
            minutes = *i;
        } else if (const auto *d = std::get_if<double>(&*stored)) {
            // A number's integer value, saturated; NaN is no usable number.
            if (!std::isnan(*d))
                minutes = *d >= 9.0e18 ? qint64(9'000'000'000'000'000'000)
                          : *d <= -9.0e18 ? qint64(-9'000'000'000'000'000'000)
                                          : static_cast<qint64>(*d);
        }
        // Text is not a number object: the default stands.
    }
    return static_cast<int>(qBound(minimumSessionMinutesLowest, minutes, minimumSessionMinutesHighest));
}

} // namespace velmora
