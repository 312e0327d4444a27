#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The shared executor for work that must stay off the main thread. `work`
// runs on a worker thread; `done` then runs on the main thread, unless
// `context` (a main-thread object) is gone by then: the work still runs to
// its end, but nobody hears of it.
class BackgroundExecutor {
public:
    virtual ~BackgroundExecutor() = default;
    virtual void run(QObject *context, std::function<void()> work, std::function<void()> done) = 0;
};

// The process's executor: Qt's global thread pool.
BackgroundExecutor &sharedBackgroundExecutor();

// Runs `work` through `executor` and hands its value to `done`.
template <typename T>
void runInBackground(BackgroundExecutor &executor, QObject *context, std::function<T()> work,
                     std::function<void(T)> done) {
    auto result = std::make_shared<std::optional<T>>();
    executor.run(
        context, [result, work = std::move(work)] { result->emplace(work()); },
        [result, done = std::move(done)] { done(std::move(**result)); });
}

} // namespace velmora
