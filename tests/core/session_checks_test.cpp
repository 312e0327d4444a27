#include "core/SessionChecks.h"
#include "platform/sim/SimSessionProbe.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(SessionChecks, ScreenLockedFromLockAndConsole) {
    struct Case {
        std::optional<bool> locked;
        std::optional<bool> onConsole;
        bool expected;
    };
    const Case cases[] = {
        {false, true, false},
        {true, true, true},
        {true, std::nullopt, true},
        {false, false, true},           // switched to another user
        {std::nullopt, false, true},
        {std::nullopt, true, false},
        {std::nullopt, std::nullopt, false}, // nothing readable: not locked
        {false, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SimSessionProbe probe;
        probe.locked = c.locked;
        probe.onConsole = c.onConsole;
        EXPECT_EQ(isScreenLocked(probe), c.expected)
            << "locked " << (c.locked ? int(*c.locked) : -1) << " onConsole " << (c.onConsole ? int(*c.onConsole) : -1);
    }
}

TEST(SessionChecks, DisplaySleepAndInhibitorsReadUnreadableAsFalse) {
    struct Case {
        std::optional<int> inhibitors;
        bool prevented;
    };
    for (const Case &c : {Case{0, false}, Case{1, true}, Case{3, true}, Case{-1, false}, Case{std::nullopt, false}}) {
        SimSessionProbe probe;
        probe.inhibitorCount = c.inhibitors;
        EXPECT_EQ(isDisplaySleepPrevented(probe), c.prevented) << (c.inhibitors ? *c.inhibitors : -99);
    }
    for (auto [asleep, expected] : {std::pair{std::optional<bool>(true), true}, {std::optional<bool>(false), false},
                                    {std::optional<bool>(), false}}) {
        SimSessionProbe probe;
        probe.displayAsleep = asleep;
        EXPECT_EQ(isMainDisplayAsleep(probe), expected);
    }
}
