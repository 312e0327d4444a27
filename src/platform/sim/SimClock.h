#pragma once

#include "platform/Clock.h"

namespace velmora {

// A clock the test sets. Wall time can jump (clock changes); monotonic time
// only moves forward through advance().
class SimClock final : public Clock {
public:
    explicit SimClock(Date start = Date(1'750'000'000.0)) : m_now(start) {}

    Date now() const override { return m_now; }
    double monotonicSeconds() const override { return m_monotonic; }
    // One run of the machine: a restart of the program keeps it.
    QString monotonicRun() const override { return QStringLiteral("sim"); }

    // Moves wall and monotonic time forward together.
    void advance(double seconds) {
        m_now = m_now.addingTimeInterval(seconds);
        m_monotonic += seconds;
    }
    // Sets the wall clock only (a user or NTP clock change).
    void setNow(Date date) { m_now = date; }

private:
    Date m_now;
    double m_monotonic = 1000.0;
};

} // namespace velmora
