#include "platform/BackgroundExecutor.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

namespace {

class ThreadPoolExecutor final : public BackgroundExecutor {
public:
    void run(QObject *context, std::function<void()> work, std::function<void()> done) override {
        // The watcher lives and dies with the context, so a result that
        // arrives after the context has gone is dropped on the main thread
        // rather than delivered to a destroyed object.
        auto *watcher = new QFutureWatcher<void>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            done();
        });
        watcher->setFuture(QtConcurrent::run(std::move(work)));
    }
};

} // namespace

BackgroundExecutor &sharedBackgroundExecutor() {
    static ThreadPoolExecutor executor;
    return executor;
}

} // namespace velmora
