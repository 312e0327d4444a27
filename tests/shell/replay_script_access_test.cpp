#include "ShellFixture.h"

#include "replay/session/DayReplaySession.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptingProperties.h"
#include "shell/ReplayScriptAccess.h"

using namespace velmora;

namespace {

constexpr double kNine = 1738281600.0 + 9 * 3600; // 2025-01-31 09:00 UTC

StillSample still(double at, const QString &app) {
    StillSample s;
    s.id = QUuid::createUuid();
    s.capturedAt = Date(at);
    s.appName = app;
    s.setFileName(QStringLiteral("still.jpg"));
    return s;
}

// The script commands on a real replay session, published as the Day Replay
// window publishes it.
class ReplayScriptAccessTest : public velmora::testing::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        AppModel &m = makeModel();
        m.setHasCompletedOnboarding(true);
        m.replaceStills({still(kNine + 60, "Xcode"), still(kNine + 120, "Xcode"), still(kNine + 1000, "Firefox"),
                      still(kNine + 3600, "Xcode")});
        scriptingModel() = &m;
        access = std::make_unique<ReplayScriptAccess>(m);
        scriptingReplayLookup() = [this] { return access->ifOpen(); };
    }
    void TearDown() override {
        scriptingReplayLookup() = {};
        ShellFixture::TearDown();
    }
    DayReplaySession &open() {
        session = std::make_unique<DayReplaySession>(world.clock.now());
        session->reload(*model, true);
        scriptingSession() = session.get();
        return *session;
    }

    std::unique_ptr<ReplayScriptAccess> access;
    std::unique_ptr<DayReplaySession> session;
};

TEST_F(ReplayScriptAccessTest, SlotAndStillCommandsMoveTheSessionsSelection) {
    EXPECT_EQ(showSlotCommand(QVariant(QStringLiteral("2"))),
              (ScriptFailure{QString::fromUtf8("The Velmora window is closed. Run \u201Cshow replay\u201D first."), 1001}));
    DayReplaySession &replay = open();
    ASSERT_EQ(replay.segments().size(), 3);
    EXPECT_EQ(scriptSlotIndex(), 3) << "a reload starts on the last slot";

    EXPECT_EQ(showSlotCommand(QVariant(QStringLiteral("1"))), std::nullopt);
    EXPECT_EQ(replay.slotIndex(), 0);
    ASSERT_TRUE(replay.slotJump());
    EXPECT_EQ(replay.slotJump()->serial, 1);
    EXPECT_EQ(scriptSlotIndex(), 1);
    EXPECT_EQ(scriptFocusedSlot()->stillCount, 2);

    EXPECT_EQ(showStillCommand(QVariant(qlonglong(2))), std::nullopt);
    EXPECT_EQ(replay.stillIndex(), 1);
    EXPECT_EQ(scriptStillIndex(), 2);
    EXPECT_EQ(showStillCommand(QVariant(qlonglong(3))),
              (ScriptFailure{"There is no still 3 in this slot. It has 2.", -1728}));
    EXPECT_EQ(showSlotCommand(QVariant(qlonglong(4))), (ScriptFailure{"There is no slot 4. This day has 3.", -1728}));
    EXPECT_EQ(replay.slotIndex(), 0);

    EXPECT_EQ(showBreakdownCommand(), std::nullopt);
    EXPECT_TRUE(model->showsBreakdown());

    // Another day: the open session is reloaded, selection reset.
    EXPECT_EQ(showDateCommand(QVariant(QStringLiteral("2025-01-30"))), std::nullopt);
    EXPECT_TRUE(replay.segments().isEmpty());
    EXPECT_EQ(scriptSlotIndex(), 0);
    EXPECT_EQ(showStillCommand(QVariant(qlonglong(1))), (ScriptFailure{"This day has no slots.", -1728}));
    EXPECT_EQ(showBreakdownCommand(),
              (ScriptFailure{"This day has no stills, so there is no breakdown to show.", 1001}));

    session.reset(); // the window closed: scripting sees no session
    EXPECT_EQ(scriptSlotIndex(), 0);
}

} // namespace
