#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <functional>

// Whether `paint`, run on this thread, hands work to Qt's global thread pool
// (the raster engine splits large fills over it and waits). Every thread of
// the pool is kept busy meanwhile, so work handed to it would wait: the busy
// threads give up after a few seconds, the work runs, and the answer is yes.
inline bool handsWorkToThePool(const std::function<void()> &paint) {
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->waitForDone();
    const int threads = pool->maxThreadCount();
    QSemaphore busy;
    QSemaphore done;
    std::atomic<int> gaveUp{0};
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            busy.release();
            if (!done.tryAcquire(1, 2000))
                ++gaveUp;
        });
    busy.acquire(threads);
    paint();
    done.release(threads);
    pool->waitForDone();
    return gaveUp > 0;
}
