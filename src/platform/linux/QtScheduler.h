#pragma once

#include "platform/Scheduler.h"

namespace velmora {

// Timers on the Qt main event loop.
class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<TimerHandle> after(double seconds, QObject *context, std::function<void()> fn) override;
    std::unique_ptr<TimerHandle> every(double seconds, QObject *context, std::function<void()> fn) override;
};

} // namespace velmora
