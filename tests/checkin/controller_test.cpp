#include "checkin/FocusCheckInController.h"

#include <gtest/gtest.h>
#include <vector>

using namespace velmora;
using Mode = FocusCheckInPolicy::Mode;
using Prompt = FocusCheckInController::Prompt;

namespace {

const Date start(1'700'000'000.0);

// A controller wired to plain fields the test sets, recording what it says.
struct Harness {
    Harness() {
        c.now = [this] { return clock; };
        c.isBlocked = [this] {
            ++blockChecks;
            return blocked;
        };
        c.workInterval = [this] { return double(interval.value) * FocusCheckInPolicy::seconds(interval.unit); };
        c.mode = [this] { return mode; };
        c.sessionTarget = [this](Date) { return target; };
        c.rememberPrompted = [this](const QString &key) { remembered.push_back(key); };
        c.interval = [this] { return interval; };
        c.onPromptChanged = [this](const std::optional<Prompt> &p) {
            // The controller's own state is already updated when told.
            EXPECT_EQ(c.prompt(), p);
            changes.push_back(p);
        };
        c.hasRecordedStill = [this](Date end, double window) {
            for (Date t : stills)
                if (t >= end.addingTimeInterval(-window) && t < end)
                    return true;
            return false;
        };
        c.fillNotes = [this](const FocusCheckInController::NoteWrite &w) { writes.push_back(w); };
        c.promptInUse = [this] { return inUse; };
        c.isEnabled = true;
    }

    void at(double seconds) { clock = start.addingTimeInterval(seconds); }
    void still(double seconds) {
        at(seconds);
        c.recordStill();
        stills.push_back(clock);
    }

    FocusCheckInController c;
    Date clock = start;
    bool blocked = false;
    bool inUse = false;
    int blockChecks = 0;
    Mode mode = Mode::timed;
    FocusCheckInPolicy::Interval interval{15, FocusCheckInPolicy::Unit::minutes};
    std::optional<FocusCheckInSessions::Target> target;
    std::vector<Date> stills;
    std::vector<QString> remembered;
    std::vector<std::optional<Prompt>> changes;
    std::vector<FocusCheckInController::NoteWrite> writes;
};

FocusCheckInSessions::Target slotTarget() {
    return {start.addingTimeInterval(-900), start.addingTimeInterval(-890), start.addingTimeInterval(-300), 590,
            QStringLiteral("1699999200-1699999100"), QStringLiteral("21:45 – 22:00")};
}

TEST(FocusCheckInController, DisabledTickTouchesNothing) {
    Harness h;
    h.c.isEnabled = false;
    h.target = slotTarget();
    h.mode = Mode::sessionEnd;
    h.c.tick();
    h.c.recordStill();
    EXPECT_EQ(h.c.lastCheckedAt(), std::nullopt);
    EXPECT_EQ(h.c.lastStillAt(), std::nullopt);
    EXPECT_EQ(h.blockChecks, 0);
    EXPECT_TRUE(h.changes.empty());
}

TEST(FocusCheckInController, WorkIsTheSumOfShortGapsBetweenStills) {
    const struct {
        std::vector<double> stills;
        double work;
    } cases[] = {
        {{0, 30, 60, 90}, 90},
        {{0, 50}, 0},
        {{0, 45}, 45},
        {{0, 30, 75, 125, 155}, 105}, // gaps 30, 45, 50, 30
        {{0, 30, 30}, 30},            // two stills at one instant add nothing
    };
    for (const auto &c : cases) {
        Harness h;
        for (double t : c.stills)
            h.still(t);
        EXPECT_DOUBLE_EQ(h.c.accumulatedWork(), c.work) << testing::PrintToString(c.stills);
        EXPECT_TRUE(h.changes.empty());
    }
}

TEST(FocusCheckInController, ATickGapOrAClockSetBackBreaksTheRun) {
    Harness h;
    h.still(0);
    h.still(30);
    h.at(-30); // the clock goes back a minute
    h.c.tick();
    EXPECT_EQ(h.c.lastStillAt(), std::nullopt);
    h.still(0);
    EXPECT_DOUBLE_EQ(h.c.accumulatedWork(), 30);

    // Ticks 46 seconds apart break the run even though the stills are close.
    Harness g;
    g.still(0);
    g.at(46);
    g.c.tick();
    g.still(20);
    EXPECT_DOUBLE_EQ(g.c.accumulatedWork(), 0);
}

TEST(FocusCheckInController, TimedPromptComesWithTheStillThatCompletesTheInterval) {
    Harness h;
    h.interval = {1, FocusCheckInPolicy::Unit::minutes};
    h.still(0);
    h.still(30);
    EXPECT_FALSE(h.c.prompt());
    h.still(60);
    ASSERT_TRUE(h.c.prompt());
    EXPECT_EQ(*h.c.prompt(), (Prompt{start.addingTimeInterval(60), "What have you done in the last 1 minute?",
                                     std::nullopt, std::nullopt}));
    EXPECT_EQ(h.c.lastStillAt(), std::nullopt);
    // The question keeps its words when the interval changes under it.
    h.interval = {2, FocusCheckInPolicy::Unit::hours};
    h.at(62);
    h.c.tick();
    EXPECT_EQ(h.c.prompt()->title, "What have you done in the last 1 minute?");
}

TEST(FocusCheckInController, ThresholdWithoutARecentStillStartsOver) {
    Harness h;
    h.interval = {1, FocusCheckInPolicy::Unit::minutes};
    h.still(0);
    h.still(30);
    h.still(60);
    h.c.reset();
    h.c.tick();
    // Work is counted, but no still is on record for the interval (as after
    // a jump of the clock).
    h.still(90);
    h.still(120);
    h.stills.clear();
    h.still(150);
    EXPECT_FALSE(h.c.prompt());
    EXPECT_DOUBLE_EQ(h.c.accumulatedWork(), 0);
}

TEST(FocusCheckInController, PromptAgesOutAtSixtySeconds) {
    for (Mode mode : {Mode::sessionEnd, Mode::timed}) {
        Harness h;
        h.mode = mode;
        h.target = slotTarget();
        h.interval = {1, FocusCheckInPolicy::Unit::minutes};
        if (mode == Mode::timed) {
            for (double t : {0, 30, 60})
                h.still(t);
        } else {
            h.at(60);
            h.c.tick();
        }
        ASSERT_TRUE(h.c.prompt());
        EXPECT_EQ(h.c.prompt()->slotKey.has_value(), mode == Mode::sessionEnd);
        h.at(119);
        h.c.tick();
        EXPECT_TRUE(h.c.prompt());
        h.at(120);
        h.c.tick();
        EXPECT_FALSE(h.c.prompt());
        EXPECT_EQ(h.changes.size(), 2u);
        EXPECT_EQ(h.changes.back(), std::nullopt);
        EXPECT_DOUBLE_EQ(h.c.accumulatedWork(), 0);
        EXPECT_EQ(h.remembered,
                  mode == Mode::sessionEnd ? std::vector<QString>{slotTarget().key} : std::vector<QString>{});
        // The aged-out tick evaluates nothing; the one after may ask again.
        EXPECT_EQ(h.c.lastCheckedAt(), start.addingTimeInterval(120));
    }
}

// The user at the prompt (the keyboard in it, or something typed) keeps it
// past its age, and no other prompt comes while a prompt is in use.
TEST(FocusCheckInController, APromptInUseDoesNotAgeOutNorMakeWayForAnother) {
    for (Mode mode : {Mode::sessionEnd, Mode::timed}) {
        SCOPED_TRACE(mode == Mode::timed ? "timed" : "session end");
        Harness h;
        h.mode = mode;
        h.interval = {1, FocusCheckInPolicy::Unit::minutes};
        h.still(0);
        h.still(30);
        h.target = slotTarget();
        h.still(60);
        ASSERT_TRUE(h.c.prompt());
        h.inUse = true;
        h.at(200);
        h.c.tick();
        EXPECT_TRUE(h.c.prompt());
        EXPECT_TRUE(h.remembered.empty());
        h.inUse = false;
        h.at(202);
        h.c.tick();
        EXPECT_FALSE(h.c.prompt()); // aged out once let go

        // A prompt on its way out still holds the keyboard: nothing new yet.
        h.inUse = true;
        for (double t : {210, 240, 270, 300})
            h.still(t);
        h.at(302);
        h.c.tick();
        EXPECT_FALSE(h.c.prompt());
        h.inUse = false;
        h.still(330);
        h.c.tick();
        EXPECT_TRUE(h.c.prompt());
    }
}

// A prompt taken away by a block hands over what was typed once it has gone:
// that is its answer. Nothing typed: the question comes back as before.
TEST(FocusCheckInController, KeptTextOfAWithdrawnPromptIsItsAnswer) {
    const auto slot = slotTarget();
    for (const QString &typed : {QStringLiteral(" Reviewed the patch "), QStringLiteral(" \n")}) {
        SCOPED_TRACE(typed.toStdString());
        const bool hasText = !typed.trimmed().isEmpty();
        Harness h;
        h.mode = Mode::sessionEnd;
        h.still(0);
        h.still(30);
        h.target = slot;
        h.at(40);
        h.c.tick();
        ASSERT_TRUE(h.c.prompt());
        const Prompt shown = *h.c.prompt();
        h.blocked = true;
        h.at(42);
        h.c.tick();
        EXPECT_FALSE(h.c.prompt());
        h.at(45);
        h.c.keepAnswer(shown, typed);
        if (hasText) {
            EXPECT_EQ(h.writes, (std::vector<FocusCheckInController::NoteWrite>{
                                    {"Reviewed the patch", start.addingTimeInterval(45), 900, slot.grainStart}}));
            EXPECT_EQ(h.remembered, std::vector<QString>{slot.key});
        } else {
            EXPECT_TRUE(h.writes.empty());
            EXPECT_TRUE(h.remembered.empty());
        }
    }
}

TEST(FocusCheckInController, BlockWithdrawsThePromptButKeepsTheWork) {
    for (Mode mode : {Mode::timed, Mode::sessionEnd}) {
        Harness h;
        h.mode = mode;
        h.interval = {1, FocusCheckInPolicy::Unit::minutes};
        for (double t : {0, 30, 60})
            h.still(t);
        h.target = slotTarget();
        h.c.tick();
        ASSERT_TRUE(h.c.prompt());
        const Prompt first = *h.c.prompt();

        h.blocked = true;
        h.at(62);
        h.c.tick();
        EXPECT_FALSE(h.c.prompt());
        EXPECT_EQ(h.changes.back(), std::nullopt);
        EXPECT_TRUE(h.remembered.empty());
        if (mode == Mode::timed)
            EXPECT_DOUBLE_EQ(h.c.accumulatedWork(), 60);

        h.blocked = false;
        h.at(64);
        h.c.tick();
        ASSERT_TRUE(h.c.prompt());
        EXPECT_EQ(h.c.prompt()->title, first.title);
        EXPECT_EQ(h.c.prompt()->slotKey, first.slotKey);
        EXPECT_EQ(h.c.prompt()->shownAt, start.addingTimeInterval(64));
    }
}

// The block's readings question the system: a tick reads them only where
// their answer can change what it does.
TEST(FocusCheckInController, ATickReadsTheBlockOnlyWhereItCanMatter) {
    {
        SCOPED_TRACE("session-end mode, nothing to ask about");
        Harness h;
        h.mode = Mode::sessionEnd;
        h.blocked = true;
        h.c.tick();
        h.at(2);
        h.c.tick();
        EXPECT_EQ(h.blockChecks, 0);
        EXPECT_EQ(h.c.lastCheckedAt(), start.addingTimeInterval(2));

        SCOPED_TRACE("a finished slot to ask about, first blocked");
        h.target = slotTarget();
        h.at(4);
        h.c.tick();
        EXPECT_EQ(h.blockChecks, 1);
        EXPECT_FALSE(h.c.prompt());
        h.blocked = false;
        h.at(6);
        h.c.tick();
        ASSERT_TRUE(h.c.prompt());
        EXPECT_EQ(h.c.prompt()->slotKey, slotTarget().key);

        SCOPED_TRACE("a prompt shown: read on every tick, to withdraw it");
        h.target.reset();
        h.at(8);
        h.c.tick();
        EXPECT_EQ(h.blockChecks, 3);
        h.blocked = true;
        h.at(10);
        h.c.tick();
        EXPECT_FALSE(h.c.prompt());
    }
    {
        SCOPED_TRACE("timed mode: a block breaks the run of stills");
        Harness h;
        h.still(0);
        const int afterStill = h.blockChecks;
        h.at(2);
        h.c.tick();
        EXPECT_EQ(h.blockChecks, afterStill + 1);
    }
}

TEST(FocusCheckInController, SubmitWritesRemembersAndResets) {
    const auto slot = slotTarget();
    const struct {
        const char *name;
        bool withPrompt;
        bool blocked;
        QString text;
        bool writes;
        bool remembers;
        bool keepsWork;
    } cases[] = {
        {"answer", true, false, "  Fixed the parser \n", true, true, false},
        {"blank answer", true, false, " \n\t", false, true, false},
        // What was typed is kept, block or not; only an empty answer waits
        // for the question to come back.
        {"blocked", true, true, "Fixed the parser", true, true, false},
        {"blocked blank answer", true, true, "  ", false, false, true},
        {"no prompt", false, false, "Fixed the parser", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.mode = Mode::sessionEnd;
        h.still(0);
        h.still(30);
        if (c.withPrompt) {
            h.target = slot;
            h.at(40);
            h.c.tick();
            ASSERT_TRUE(h.c.prompt());
        }
        const double work = h.c.accumulatedWork();
        h.blocked = c.blocked;
        h.at(50);
        h.c.submit(c.text);
        EXPECT_FALSE(h.c.prompt());
        if (c.writes) {
            ASSERT_EQ(h.writes.size(), 1u);
            EXPECT_EQ(h.writes[0], (FocusCheckInController::NoteWrite{"Fixed the parser", start.addingTimeInterval(50),
                                                                      900, slot.grainStart}));
        } else {
            EXPECT_TRUE(h.writes.empty());
        }
        EXPECT_EQ(h.remembered, c.remembers ? std::vector<QString>{slot.key} : std::vector<QString>{});
        EXPECT_EQ(h.c.accumulatedWork(), c.keepsWork ? work : 0);
        EXPECT_EQ(h.changes.size(), c.withPrompt ? 2u : 0u);
    }
}

// Closing a prompt without saving counts its slot as asked about, also when a
// block took the prompt away while the user was still at it; a prompt still
// shown is the one closed.
TEST(FocusCheckInController, DismissRemembersTheSlotOfTheClosedPrompt) {
    const auto slot = slotTarget();
    const Prompt older{start, QStringLiteral("older"), start.addingTimeInterval(-1800), QStringLiteral("older-key")};
    enum class Closed { none, shown, older };
    const struct {
        const char *name;
        bool withdrawn;
        Closed closed;
        std::vector<QString> remembered;
    } cases[] = {
        {"shown", false, Closed::none, {slot.key}},
        {"shown, an older panel closed", false, Closed::older, {slot.key}},
        {"withdrawn by a block, then closed", true, Closed::shown, {slot.key}},
        {"withdrawn, nothing closed", true, Closed::none, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.mode = Mode::sessionEnd;
        h.target = slot;
        h.at(40);
        h.c.tick();
        ASSERT_TRUE(h.c.prompt());
        const Prompt shown = *h.c.prompt();
        if (c.withdrawn) {
            h.blocked = true;
            h.at(42);
            h.c.tick();
            ASSERT_FALSE(h.c.prompt());
        }
        const std::optional<Prompt> closed = c.closed == Closed::shown ? std::optional(shown)
            : c.closed == Closed::older                                ? std::optional(older)
                                                                       : std::nullopt;
        h.c.dismiss(closed);
        EXPECT_FALSE(h.c.prompt());
        EXPECT_EQ(h.remembered, c.remembered);
        EXPECT_TRUE(h.writes.empty());
        EXPECT_EQ(h.c.lastCheckedAt(), std::nullopt);
    }
}

} // namespace
