#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Asks background work that has not started yet not to start. Shared by the
// one who submitted the work and the executor; safe from any thread.
class BackgroundCancel {
public:
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

// Where a job runs: anywhere in the shared pool; in the decode lane, a few at
// a time, so that a burst of image decodes cannot crowd out other work; or
// in the drawing lane, one at a time, so that drawing pictures for the views
// neither waits behind decodes nor runs on every thread at once.
enum class BackgroundLane { shared, decode, drawing };

// The shared executor for work that must stay off the main thread. `work`
// runs on a worker thread; `done` then runs on the main thread, unless
// `context` (a main-thread object) is gone by then: the work still runs to
// its end, but nobody hears of it.
class BackgroundExecutor {
public:
    // Threads of the decode lane.
    static constexpr int decodeThreads = 2;

    virtual ~BackgroundExecutor() = default;
    virtual void run(QObject *context, std::function<void()> work, std::function<void()> done) = 0;

    // As run, on `lane`, and cancellable: when `cancel` is set before the
    // work starts, the work is skipped. `done` hears whether it ran, so the
    // submitter can give back what it holds either way. Work that has
    // started always runs to its end.
    virtual void runCancellable(BackgroundLane lane, QObject *context, std::shared_ptr<BackgroundCancel> cancel,
                                std::function<void()> work, std::function<void(bool ran)> done);
};

// The process's executor: Qt's global thread pool; the decode lane runs at
// most decodeThreads of its jobs at once and the drawing lane one, on the
// global pool's threads.
BackgroundExecutor &sharedBackgroundExecutor();
// Returns once every work handed to the shared executor so far has ended,
// on every lane. Work holds pointers into the platform (a capture reads the
// display) or draws with Qt, so the platform and the application wait for
// it before they go away.
void waitForBackgroundWork();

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
