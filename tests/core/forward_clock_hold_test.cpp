#include "core/ForwardClockHold.h"
#include "platform/sim/MemoryUserDefaults.h"

#include <gtest/gtest.h>
#include <memory>

using namespace velmora;

namespace {

// What happens before a reading.
enum class Restart { none, program, machine };

// One reading of the clocks, as moved since the one before.
struct Step {
    const char *what;
    double wallMoved;
    double monotonicMoved;
    bool allows;
    Restart restart = Restart::none;
};

void play(std::initializer_list<Step> steps) {
    MemoryUserDefaults defaults;
    int boots = 1;
    const auto run = [&] { return QStringLiteral("boot %1").arg(boots); };
    auto hold = std::make_unique<ForwardClockHold>(defaults, run());
    double wall = 1738314300, monotonic = 1000;
    for (const Step &s : steps) {
        if (s.restart == Restart::machine) {
            ++boots;
            monotonic = 10;
        }
        if (s.restart != Restart::none)
            hold = std::make_unique<ForwardClockHold>(defaults, run());
        wall += s.wallMoved;
        monotonic += s.monotonicMoved;
        EXPECT_EQ(hold->allowsPruning(Date(wall), monotonic), s.allows) << s.what;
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

TEST(ForwardClockHold, AHoldOutlivesARestartOfTheProgram) {
    play({
        {"first reading", 0, 0, true},
        {"set forward a day", 86400, 0, false},
        {"restarted ten minutes later", 600, 600, false, Restart::program},
        {"59 minutes after the jump", 49 * 60, 49 * 60, false},
        {"an hour after the jump", 60, 60, true},
        {"restarted again", 30, 30, true, Restart::program},
    });
}

TEST(ForwardClockHold, AJumpWhileTheProgramIsNotRunningIsHeldAfterItStarts) {
    play({
        {"first reading", 0, 0, true},
        {"quit, set forward a day, started again", 86400 + 60, 60, false, Restart::program},
        {"an hour later", 3600, 3600, true},
    });
    play({
        {"first reading", 0, 0, true},
        {"quit and started again, the clock set back", -86400 + 60, 60, true, Restart::program},
    });
}

TEST(ForwardClockHold, AfterAMachineRestartOnlyAHoldInProgressIsHeldAgain) {
    play({
        {"first reading", 0, 0, true},
        {"off for a night", 10 * 3600, 0, true, Restart::machine},
    });
    play({
        {"first reading", 0, 0, true},
        {"set forward a day", 86400, 0, false},
        {"the machine restarts at once", 60, 0, false, Restart::machine},
        {"59 minutes later", 59 * 60, 59 * 60, false},
        {"an hour later", 60, 60, true},
    });
}
