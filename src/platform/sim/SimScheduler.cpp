#include "platform/sim/SimScheduler.h"

namespace velmora {

struct SimScheduler::Entry {
    double interval = 0;
    bool repeat = false;
    bool active = true;
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void()> fn;
};

namespace {

class SimTimerHandle final : public TimerHandle {
public:
    explicit SimTimerHandle(std::shared_ptr<SimScheduler::Entry> entry) : m_entry(std::move(entry)) {}
    ~SimTimerHandle() override { cancel(); }
    void cancel() override { m_entry->active = false; }
    bool isActive() const override { return m_entry->active; }

private:
    std::shared_ptr<SimScheduler::Entry> m_entry;
};

} // namespace

SimScheduler::~SimScheduler() = default;

std::unique_ptr<TimerHandle> SimScheduler::add(double seconds, bool repeat, QObject *context,
                                               std::function<void()> fn) {
    auto entry = std::make_shared<Entry>();
    entry->interval = std::max(0.0, seconds);
    entry->repeat = repeat;
    entry->hasContext = context != nullptr;
    entry->context = context;
    entry->fn = std::move(fn);
    m_queue.emplace(std::make_pair(m_clock.monotonicSeconds() + entry->interval, m_nextSerial++), entry);
    return std::make_unique<SimTimerHandle>(entry);
}

std::unique_ptr<TimerHandle> SimScheduler::after(double seconds, QObject *context, std::function<void()> fn) {
    return add(seconds, false, context, std::move(fn));
}

std::unique_ptr<TimerHandle> SimScheduler::every(double seconds, QObject *context, std::function<void()> fn) {
    return add(seconds, true, context, std::move(fn));
}

void SimScheduler::advance(double seconds) {
    const double target = m_clock.monotonicSeconds() + std::max(0.0, seconds);
    for (;;) {
        // Drop cancelled entries at the front.
        while (!m_queue.empty() && !m_queue.begin()->second->active)
            m_queue.erase(m_queue.begin());
        if (m_queue.empty() || m_queue.begin()->first.first > target)
            break;
        auto it = m_queue.begin();
        const double due = it->first.first;
        auto entry = it->second;
        m_queue.erase(it);
        if (due > m_clock.monotonicSeconds())
            m_clock.advance(due - m_clock.monotonicSeconds());
        if (entry->hasContext && !entry->context) {
            entry->active = false;
            continue;
        }
        if (entry->repeat)
            m_queue.emplace(std::make_pair(due + std::max(entry->interval, 1e-6), m_nextSerial++), entry);
        else
            entry->active = false;
        entry->fn();
    }
    if (target > m_clock.monotonicSeconds())
        m_clock.advance(target - m_clock.monotonicSeconds());
}

int SimScheduler::pendingCount() const {
    int n = 0;
    for (const auto &[key, entry] : m_queue)
        n += entry->active ? 1 : 0;
    return n;
}

double SimScheduler::secondsToNextTimer() const {
    for (const auto &[key, entry] : m_queue)
        if (entry->active)
            return key.first - m_clock.monotonicSeconds();
    return -1;
}

} // namespace velmora
