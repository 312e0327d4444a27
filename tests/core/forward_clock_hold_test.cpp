#include "core/ForwardClockHold.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// One reading of the clocks, as moved since the one before.
struct Step {
    const char *what;
    double wallMoved;
    double monotonicMoved;
    bool allows;
};

void play(std::initializer_list<Step> steps) {
    ForwardClockHold hold;
    double wall = 1738314300, monotonic = 1000;
    for (const Step &s : steps) {
        wall += s.wallMoved;
        monotonic += s.monotonicMoved;
        EXPECT_EQ(hold.allowsPruning(Date(wall), monotonic), s.allows) << s.what;
    }
}

} // namespace

TEST(ForwardClockHold, AJumpForwardWaitsAnHourOfRealTime) {
    play({
        {"first reading", 0, 0, true},
        {"thirty seconds", 30, 30, true},
        {"a day passes, asleep or awake", 86400, 86400, true},
        {"set forward a day", 86400, 0, false},
        {"59 minutes later", 59 * 60, 59 * 60, false},
        {"an hour later", 60, 60, true},
        {"and from then on", 30, 30, true},
    });
}

TEST(ForwardClockHold, SmallCorrectionsDriftAndSettingBackAreTakenAtOnce) {
    play({
        {"first reading", 0, 0, true},
        {"set forward within the tolerance", 100, 0, true},
        {"drift adds up past the tolerance, a step at a time", 90, 0, true},
        {"again", 90, 0, true},
        {"set back a day", -86400, 0, true},
    });
}

TEST(ForwardClockHold, ASecondJumpOrAWayBackDecidesAfresh) {
    play({
        {"first reading", 0, 0, true},
        {"set forward a day", 86400, 0, false},
        {"half an hour later", 1800, 1800, false},
        {"set forward again", 86400, 0, false},
        {"an hour after the first jump", 1800, 1800, false},
        {"an hour after the second", 1800, 1800, true},
        {"set forward once more", 7200, 0, false},
        {"set right again", -7200, 0, true},
    });
}
