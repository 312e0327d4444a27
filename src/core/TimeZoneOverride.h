#pragma once

#include <QTimeZone>
#include <optional>

namespace velmora {

// Scopes a time zone for the day calendar on the current thread: while an
// instance lives, appTimeZone() on this thread answers its zone. Scopes nest;
// the innermost wins and the previous one returns when it ends. Other threads
// are never affected.
class TimeZoneOverride {
public:
    explicit TimeZoneOverride(QTimeZone zone);
    ~TimeZoneOverride();

    TimeZoneOverride(const TimeZoneOverride &) = delete;
    TimeZoneOverride &operator=(const TimeZoneOverride &) = delete;

private:
    friend std::optional<QTimeZone> timeZoneOverride();

    QTimeZone m_zone;
    const TimeZoneOverride *m_outer;
};

// The zone of the innermost live scope on this thread, or none.
std::optional<QTimeZone> timeZoneOverride();

} // namespace velmora
