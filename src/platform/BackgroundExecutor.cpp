#include "platform/BackgroundExecutor.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <deque>

namespace velmora {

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
            QMutexLocker lock(&m_mutex);
            if (m_running == m_width) {
                m_waiting.push_back(std::move(job));
                return;
            }
            ++m_running;
        }
        QThreadPool::globalInstance()->start([this, job = std::move(job)]() mutable { drain(std::move(job)); });
    }

private:
    // Runs `job`, then the jobs that waited meanwhile, on this thread.
    void drain(std::function<void()> job) {
        while (true) {
            job();
            QMutexLocker lock(&m_mutex);
            if (m_waiting.empty()) {
                --m_running;
                return;
            }
            job = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
    }

    const int m_width;
    QMutex m_mutex;
    int m_running = 0;
    std::deque<std::function<void()>> m_waiting;
};

class ThreadPoolExecutor final : public BackgroundExecutor {
public:
    // A lane's waiting jobs are started by its running ones, which are the
    // global pool's: waiting for the pool waits for them too.
    void waitForDone() { QThreadPool::globalInstance()->waitForDone(); }

    void run(QObject *context, std::function<void()> work, std::function<void()> done) override {
        start(context, std::move(work), std::move(done),
              [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); });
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
                    QThreadPool::globalInstance()->start(std::move(job));
            });
    }

private:
    template <typename Submit>
    static void start(QObject *context, std::function<void()> work, std::function<void()> done, Submit submit) {
        // The result goes back through the application object's queue; the
        // guard, made and read on the main thread, drops it there if the
        // context has gone meanwhile. No future and watcher: their
        // destruction on the main thread waited on the worker's lock.
        QPointer<QObject> guard(context);
        const bool guarded = context != nullptr;
        submit([work = std::move(work), done = std::move(done), guard, guarded]() mutable {
            work();
            QCoreApplication *app = QCoreApplication::instance();
            if (!app)
                return; // the application has gone: nobody to tell
            QMetaObject::invokeMethod(
                app,
                [done = std::move(done), guard, guarded] {
                    if (!guarded || guard)
                        done();
                },
                Qt::QueuedConnection);
        });
    }

    Lane m_decodeLane{decodeThreads};
    Lane m_drawingLane{1};
};

} // namespace

namespace {
ThreadPoolExecutor &threadPoolExecutor() {
    static ThreadPoolExecutor executor;
    return executor;
}
} // namespace

BackgroundExecutor &sharedBackgroundExecutor() { return threadPoolExecutor(); }

void waitForBackgroundWork() { threadPoolExecutor().waitForDone(); }

} // namespace velmora
