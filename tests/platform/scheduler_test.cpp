#include "platform/sim/SimScheduler.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(SimScheduler, FiresInDeadlineOrderAndMovesTheClock) {
    SimClock clock(Date(100));
    SimScheduler scheduler(clock);
    QObject owner;
    QStringList fired;
    auto a = scheduler.after(2.0, &owner, [&] { fired << QStringLiteral("a@%1").arg(clock.now().secondsSince1970); });
    auto b = scheduler.after(1.0, &owner, [&] { fired << QStringLiteral("b@%1").arg(clock.now().secondsSince1970); });
    auto r = scheduler.every(1.5, &owner, [&] { fired << QStringLiteral("r@%1").arg(clock.now().secondsSince1970); });
    scheduler.advance(3.0);
    EXPECT_EQ(fired, (QStringList{"b@101", "r@101.5", "a@102", "r@103"}));
    EXPECT_EQ(clock.now(), Date(103));
}

TEST(SimScheduler, CancelledAndOrphanedTimersNeverRun) {
    SimClock clock;
    SimScheduler scheduler(clock);
    int runs = 0;
    auto owner = std::make_unique<QObject>();
    auto cancelled = scheduler.after(1.0, owner.get(), [&] { ++runs; });
    cancelled->cancel();
    auto orphaned = scheduler.after(1.0, owner.get(), [&] { ++runs; });
    owner.reset();
    {
        auto dropped = scheduler.every(0.5, nullptr, [&] { ++runs; });
    }
    scheduler.advance(5.0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(SimScheduler, TimerMayReplaceItselfFromItsCallback) {
    SimClock clock;
    SimScheduler scheduler(clock);
    QObject owner;
    std::unique_ptr<TimerHandle> handle;
    int runs = 0;
    std::function<void()> arm = [&] {
        handle = scheduler.after(1.0, &owner, [&] {
            ++runs;
            if (runs < 3)
                arm();
        });
    };
    arm();
    scheduler.advance(10.0);
    EXPECT_EQ(runs, 3);
}
