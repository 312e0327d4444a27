#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

namespace velmora {

class UserDefaults;

// The vocabulary of the check-in settings: how to ask, the units of the work
// interval and the interval itself. No state of its own.
namespace FocusCheckInPolicy {

enum class Mode { sessionEnd, timed };
enum class Unit { minutes, hours, days };

// In the order the settings pickers list them.
inline constexpr std::array<Mode, 2> allModes{Mode::sessionEnd, Mode::timed};
inline constexpr std::array<Unit, 3> allUnits{Unit::minutes, Unit::hours, Unit::days};

QString rawValue(Mode mode);
QString rawValue(Unit unit);
// Exact, case-sensitive match of the raw value; anything else gives nullopt.
std::optional<Mode> modeFromRawValue(const QString &raw);
std::optional<Unit> unitFromRawValue(const QString &raw);

// Seconds in one unit, and the largest value so that an interval never
// exceeds one week (604800 s).
double seconds(Unit unit);
double maximumValue(Unit unit);

struct Interval {
    qint64 value = 15;
    Unit unit = Unit::minutes;

    // "15 minutes", "1 hour": only a value of exactly 1 is singular.
    QString displayText() const;
    // value held within 1 ... the unit's largest value; the unit is kept.
    static Interval clamped(qint64 value, Unit unit);
    // Never fails: unreadable text gives 1, numbers are clamped and truncated.
    // The number is read in the C locale and must be the whole trimmed text.
    static Interval parse(const QString &text, Unit unit);

    // 60 minutes and 1 hour are different values.
    friend bool operator==(const Interval &, const Interval &) = default;
};

inline constexpr qint64 defaultIntervalValue = 15;
inline constexpr qint64 defaultMinimumSessionMinutes = 2;
inline constexpr qint64 minimumSessionMinutesLowest = 1;
inline constexpr qint64 minimumSessionMinutesHighest = 30;

} // namespace FocusCheckInPolicy

// Preference keys of the check-in settings.
namespace CheckInDefaultsKey {
inline const QString promptEnabled = QStringLiteral("checkInPromptEnabled");
inline const QString promptMode = QStringLiteral("checkInPromptMode");
inline const QString interval = QStringLiteral("checkInInterval");
inline const QString unit = QStringLiteral("checkInUnit");
inline const QString minimumSessionMinutes = QStringLiteral("checkInMinimumSessionMinutes");
inline const QString lastPromptedSlot = QStringLiteral("checkInLastPromptedSlot");
} // namespace CheckInDefaultsKey

// The stored interval made valid: the unit from "checkInUnit" (minutes unless
// "hours" or "days"); 15 minutes when no interval is stored; otherwise the
// stored value's text parsed with that unit.
FocusCheckInPolicy::Interval loadCheckInInterval(const UserDefaults &defaults);

// The stored minimum session when it is a number (2 when missing or text),
// held within 1 ... 30.
int loadMinimumSessionMinutes(const UserDefaults &defaults);

} // namespace velmora
