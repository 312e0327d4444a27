#include "platform/linux/LinuxSessionProbe.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(LinuxSessionProbe, CountsOnlyBlockingIdleInhibitors) {
    const QList<LoginInhibitor> inhibitors = {
        {"idle", "block"},
        {"sleep:idle:handle-lid-switch", "block"},
        {"idle", "delay"},
        {"sleep", "block"},
        {"idleness", "block"},
        {"shutdown:sleep", "delay"},
    };
    EXPECT_EQ(idleBlockingInhibitorCount(inhibitors), 2);
    EXPECT_EQ(idleBlockingInhibitorCount({}), 0);
}
