#include "platform/BackgroundExecutor.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <deque>
#include <mutex>

namespace velmora {

namespace {

// Qt's pool hands a job over under locks the thread checker cannot see (Qt
// is not built with it), so every job would be reported as racing with its
// submitter. Telling it of the hand-off leaves only the races of our own.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
char g_toWorker;
void handedOver(char &to) { __tsan_release(&to); }
void takenOver(char &to) { __tsan_acquire(&to); }
#else
[[maybe_unused]] char g_toWorker;
void handedOver(char &) {}
void takenOver(char &) {}
#endif

void startOnGlobalPool(std::function<void()> job) {
    std::function<void()> taken = [job = std::move(job)] {
        takenOver(g_toWorker);
        job();
    };
    handedOver(g_toWorker);
    QThreadPool::globalInstance()->start(std::move(taken));
}

} // namespace

void BackgroundExecutor::runCancellable(BackgroundLane, QObject *context, std::shared_ptr<BackgroundCancel> cancel,
                                        std::function<void()> work, std::function<void(bool ran)> done) {
    // Without lanes of its own an executor runs every lane on its one pool.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    run(
        context,
        [cancel, ran, work = std::move(work)] {
            if (cancel && cancel->isCancelled())
                return;
            ran->store(true);
            work();
        },
        [ran, done = std::move(done)] { done(ran->load()); });
}

namespace {

// Jobs that run on Qt's global pool, at most `width` of them at once, in the
// order they came. Qt's raster painting and image scaling split large fills
// over the global pool unless they already run on one of its threads; from
// a thread of a pool of our own, every fill of a picture became a handful of
// wake-ups of other threads.
class Lane {
public:
    explicit Lane(int width) : m_width(width) {}

    void submit(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            if (m_running == m_width) {
                m_waiting.push_back(std::move(job));
                return;
            }
            ++m_running;
        }
        startOnGlobalPool([this, job = std::move(job)]() mutable { drain(std::move(job)); });
    }

private:
    // Runs `job`, then the jobs that waited meanwhile, on this thread.
    void drain(std::function<void()> job) {
        while (true) {
            job();
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty()) {
                --m_running;
                return;
            }
            job = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
    }

    const int m_width;
    std::mutex m_mutex; // one the thread checker sees
    int m_running = 0;
    std::deque<std::function<void()>> m_waiting;
};

class ThreadPoolExecutor;
ThreadPoolExecutor &threadPoolExecutor();

class ThreadPoolExecutor final : public BackgroundExecutor {
public:
    // Results never delivered go with the application, as its queued calls
    // do, not at the process's exit.
    ThreadPoolExecutor() {
        qAddPostRoutine([] {
            std::deque<Finished> dropped;
            ThreadPoolExecutor &executor = threadPoolExecutor();
            std::lock_guard lock(executor.m_finishedMutex);
            dropped.swap(executor.m_finished);
        });
    }

    // A lane's waiting jobs are started by its running ones, which are the
    // global pool's: waiting for the pool waits for them too.
    void waitForDone() { QThreadPool::globalInstance()->waitForDone(); }

    void run(QObject *context, std::function<void()> work, std::function<void()> done) override {
        start(context, std::move(work), std::move(done),
              [](std::function<void()> job) { startOnGlobalPool(std::move(job)); });
    }

    void runCancellable(BackgroundLane lane, QObject *context, std::shared_ptr<BackgroundCancel> cancel,
                        std::function<void()> work, std::function<void(bool ran)> done) override {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        start(
            context,
            [cancel, ran, work = std::move(work)] {
                if (cancel && cancel->isCancelled())
                    return;
                ran->store(true);
                work();
            },
            [ran, done = std::move(done)] { done(ran->load()); },
            [this, lane](std::function<void()> job) {
                if (lane == BackgroundLane::decode)
                    m_decodeLane.submit(std::move(job));
                else if (lane == BackgroundLane::drawing)
                    m_drawingLane.submit(std::move(job));
                else
                    startOnGlobalPool(std::move(job));
            });
    }

    // Runs the oldest result handed back, unless its context has gone.
    void deliverFinished() {
        Finished finished;
        {
            std::lock_guard lock(m_finishedMutex);
            if (m_finished.empty())
                return;
            finished = std::move(m_finished.front());
            m_finished.pop_front();
        }
        if (!finished.guarded || finished.guard)
            finished.done();
    }

private:
    struct Finished {
        std::function<void()> done;
        QPointer<QObject> guard;
        bool guarded = false;
    };

    template <typename Submit>
    void start(QObject *context, std::function<void()> work, std::function<void()> done, Submit submit);

    std::mutex m_finishedMutex;
    std::deque<Finished> m_finished;
    Lane m_decodeLane{decodeThreads};
    Lane m_drawingLane{1};
};

ThreadPoolExecutor &threadPoolExecutor() {
    static ThreadPoolExecutor executor;
    return executor;
}

template <typename Submit>
void ThreadPoolExecutor::start(QObject *context, std::function<void()> work, std::function<void()> done,
                               Submit submit) {
    // The result goes back through the application object's queue; the
    // guard, made and read on the main thread, drops it there if the
    // context has gone meanwhile. No future and watcher: their destruction
    // on the main thread waited on the worker's lock. The results wait in a
    // list of ours, under a lock the thread checker sees, and the queued
    // call carries nothing.
    Finished finished{std::move(done), QPointer<QObject>(context), context != nullptr};
    submit([this, work = std::move(work), finished = std::move(finished)]() mutable {
        work();
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return; // the application has gone: nobody to tell
        {
            std::lock_guard lock(m_finishedMutex);
            m_finished.push_back(std::move(finished));
        }
        QMetaObject::invokeMethod(app, [] { threadPoolExecutor().deliverFinished(); }, Qt::QueuedConnection);
    });
}

} // namespace

BackgroundExecutor &sharedBackgroundExecutor() { return threadPoolExecutor(); }

void waitForBackgroundWork() { threadPoolExecutor().waitForDone(); }

} // namespace velmora
