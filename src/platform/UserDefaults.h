#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace velmora {

// A typed preference value. Absent keys are std::nullopt at the call site.
using DefaultsValue = std::variant<bool, qint64, double, QString>;

// Typed key/value preferences. Reads keep the stored type: a number stored as
// an integer reads back as an integer, never as text.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    virtual std::optional<DefaultsValue> value(const QString &key) const = 0;
    virtual void set(const QString &key, const DefaultsValue &value) = 0;
    virtual void remove(const QString &key) = 0;

    // Conversions follow the usual preference semantics: a bool reads as 0/1,
    // numbers convert between each other, text that parses as a number counts.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    bool contains(const QString &key) const { return value(key).has_value(); }

    // Where the values came from at start: a stored file, or nothing because
    // the file was missing or damaged (every value then is a default, and a
    // choice the user made may have been lost with the file).
    enum class Origin { stored, missing, damaged };
    virtual Origin origin() const { return Origin::stored; }
};

} // namespace velmora
