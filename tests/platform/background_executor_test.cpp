#include "platform/BackgroundExecutor.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

// The decode and drawing lanes run their jobs on Qt's global pool, so Qt's
// fills and scaling inside them stay on the job's thread; each lane runs no
// more than its width of jobs at once, reaches that width, runs every job,
// skips the cancelled ones, and reports each on the main thread.
TEST(BackgroundExecutor, LanesRunOnTheGlobalPoolNoWiderThanTheirWidth) {
    struct Case {
        BackgroundLane lane;
        int width;
    } cases[] = {{BackgroundLane::decode, BackgroundExecutor::decodeThreads}, {BackgroundLane::drawing, 1}};
    BackgroundExecutor &executor = sharedBackgroundExecutor();
    QObject context;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.lane));
        constexpr int jobs = 7;
        std::atomic<int> running{0}, widest{0}, onGlobalPool{0};
        // The first jobs wait until the lane is full, so a lane that let
        // one more in would be seen doing so.
        QSemaphore full;
        std::vector<int> ranReported, skippedReported;
        auto cancelled = std::make_shared<BackgroundCancel>();
        cancelled->cancel();
        for (int i = 0; i < jobs; ++i) {
            const bool cancel = i == 3;
            executor.runCancellable(
                c.lane, &context, cancel ? cancelled : nullptr,
                [&, i] {
                    if (QThreadPool::globalInstance()->contains(QThread::currentThread()))
                        ++onGlobalPool;
                    const int now = ++running;
                    widest = std::max(widest.load(), now);
                    if (now == c.width)
                        full.release(c.width);
                    if (i < c.width)
                        EXPECT_TRUE(full.tryAcquire(1, 10'000));
                    --running;
                },
                [&, i](bool ran) {
                    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                    (ran ? ranReported : skippedReported).push_back(i);
                });
        }
        waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(widest.load(), c.width);
        EXPECT_EQ(onGlobalPool.load(), jobs - 1);
        std::sort(ranReported.begin(), ranReported.end());
        EXPECT_EQ(ranReported, (std::vector<int>{0, 1, 2, 4, 5, 6}));
        EXPECT_EQ(skippedReported, std::vector<int>{3});
    }
}

// The result reaches the main thread while its context lives (or when there
// is none) and is dropped once the context has gone; the work runs to its end
// either way.
TEST(BackgroundExecutor, AResultWhoseContextHasGoneIsDropped) {
    BackgroundExecutor &executor = sharedBackgroundExecutor();
    auto gone = std::make_unique<QObject>();
    QObject kept;
    QSemaphore release;
    std::atomic<int> worked{0};
    std::vector<std::string> heard;
    for (const auto &[name, context] : {std::pair<std::string, QObject *>{"gone", gone.get()},
                                        {"kept", &kept}, {"none", nullptr}})
        executor.run(
            context,
            [&] {
                EXPECT_TRUE(release.tryAcquire(1, 10'000));
                ++worked;
            },
            [&heard, name = name] { heard.push_back(name); });
    gone.reset();
    release.release(3);
    waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(worked.load(), 3);
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"kept", "none"}));
}
