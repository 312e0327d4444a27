#include "platform/BackgroundExecutor.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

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

class ThreadPoolExecutor final : public BackgroundExecutor {
public:
    void waitForDone() {
        QThreadPool::globalInstance()->waitForDone();
        m_decodePool.waitForDone();
        m_drawingPool.waitForDone();
    }

    ThreadPoolExecutor() {
        m_decodePool.setMaxThreadCount(decodeThreads);
        m_drawingPool.setMaxThreadCount(1);
    }

    void run(QObject *context, std::function<void()> work, std::function<void()> done) override {
        start(QThreadPool::globalInstance(), context, std::move(work), std::move(done));
    }

    void runCancellable(BackgroundLane lane, QObject *context, std::shared_ptr<BackgroundCancel> cancel,
                        std::function<void()> work, std::function<void(bool ran)> done) override {
        QThreadPool *pool = lane == BackgroundLane::decode    ? &m_decodePool
                            : lane == BackgroundLane::drawing ? &m_drawingPool
                                                              : QThreadPool::globalInstance();
        auto ran = std::make_shared<std::atomic<bool>>(false);
        start(
            pool, context,
            [cancel, ran, work = std::move(work)] {
                if (cancel && cancel->isCancelled())
                    return;
                ran->store(true);
                work();
            },
            [ran, done = std::move(done)] { done(ran->load()); });
    }

private:
    static void start(QThreadPool *pool, QObject *context, std::function<void()> work, std::function<void()> done) {
        // The watcher lives and dies with the context, so a result that
        // arrives after the context has gone is dropped on the main thread
        // rather than delivered to a destroyed object.
        auto *watcher = new QFutureWatcher<void>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            done();
        });
        watcher->setFuture(QtConcurrent::run(pool, std::move(work)));
    }

    QThreadPool m_decodePool;
    QThreadPool m_drawingPool;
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
