#pragma once

#include "platform/Scheduler.h"
#include "platform/sim/SimClock.h"

#include <map>
#include <memory>

namespace velmora {

// Timers that fire only when the test advances time. advance() moves the
// SimClock and runs due timers in deadline order (ties in creation order).
class SimScheduler final : public Scheduler {
public:
    explicit SimScheduler(SimClock &clock) : m_clock(clock) {}
    ~SimScheduler() override;

    std::unique_ptr<TimerHandle> after(double seconds, QObject *context, std::function<void()> fn) override;
    std::unique_ptr<TimerHandle> every(double seconds, QObject *context, std::function<void()> fn) override;

    void advance(double seconds);
    // Runs timers due now without moving time.
    void runDue() { advance(0); }
    int pendingCount() const;
    // Seconds until the next timer fires, or -1 when none is pending.
    double secondsToNextTimer() const;

    struct Entry;

private:
    std::unique_ptr<TimerHandle> add(double seconds, bool repeat, QObject *context, std::function<void()> fn);

    SimClock &m_clock;
    quint64 m_nextSerial = 0;
    std::map<std::pair<double, quint64>, std::shared_ptr<Entry>> m_queue;
};

} // namespace velmora
