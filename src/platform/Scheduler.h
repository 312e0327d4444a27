#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace velmora {

// A handle to a scheduled timer; cancelling or destroying the handle stops it.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Main-thread timers. Every wait, debounce, retry and poll goes through here so
// tests can advance time without sleeping. Callbacks are bound to a context
// object and never run once it is destroyed.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `fn` once after `seconds` (monotonic).
    virtual std::unique_ptr<TimerHandle> after(double seconds, QObject *context, std::function<void()> fn) = 0;
    // Runs `fn` every `seconds` until the handle is cancelled or destroyed.
    virtual std::unique_ptr<TimerHandle> every(double seconds, QObject *context, std::function<void()> fn) = 0;
};

} // namespace velmora
