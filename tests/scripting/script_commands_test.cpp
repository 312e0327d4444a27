#include "FakeScripting.h"

#include "scripting/ScriptCommands.h"

using namespace velmora;
using velmora::testing::ScriptingFixture;

namespace {

constexpr double kDay = 1738281600.0; // 2025-01-31 00:00 UTC
constexpr double kNine = kDay + 9 * 3600;

using ScriptCommands = ScriptingFixture;

const ScriptFailure startingUp{"Velmora is still starting up.", 1001};
const ScriptFailure setup{"Velmora is showing setup, so there is no Replay yet. Finish setup in the window first.",
                          1001};
const ScriptFailure closed{QString::fromUtf8("The Velmora window is closed. Run \u201Cshow replay\u201D first."), 1001};
const ScriptFailure reopen{"Velmora could not reopen its window. Choose Open Velmora from its menu bar item.", 1001};

TEST_F(ScriptCommands, BeforeTheModelEveryCommandIsStartingUpUnlessItsParameterIsBad) {
    EXPECT_EQ(showReplayCommand(), startingUp);
    EXPECT_EQ(showSettingsCommand(), startingUp);
    EXPECT_EQ(hideSettingsCommand(), startingUp);
    EXPECT_EQ(showBreakdownCommand(), startingUp);
    EXPECT_EQ(hideBreakdownCommand(), startingUp);
    EXPECT_EQ(showDateCommand(QVariant(qlonglong(kDay))), startingUp);
    EXPECT_EQ(showSlotCommand(QVariant(QStringLiteral("1"))), startingUp);
    EXPECT_EQ(showStillCommand(QVariant(qlonglong(1))), startingUp);
    // The parameter is judged first.
    EXPECT_EQ(showDateCommand(QVariant(QStringLiteral("soon"))),
              (ScriptFailure{"show date needs a date, such as: show date 2025-01-31", -1715}));
    EXPECT_EQ(showSlotCommand(QVariant(QStringLiteral("two"))),
              (ScriptFailure{"show slot needs a slot number, such as: show slot 1", -1715}));
    EXPECT_EQ(showStillCommand(QVariant()),
              (ScriptFailure{"show still needs a still number, such as: show still 1", -1715}));
}

TEST_F(ScriptCommands, SlotAndStillCheckSetupThenTheWindowBeforeTheNumber) {
    AppModel &m = makeModel(false);
    openReplay({2});
    EXPECT_EQ(showSlotCommand(QVariant(qlonglong(9))), setup);
    EXPECT_EQ(showStillCommand(QVariant(qlonglong(9))), setup);
    EXPECT_EQ(showBreakdownCommand(), setup);
    m.setHasCompletedOnboarding(true);
    session.reset(); // the window closed
    EXPECT_EQ(showSlotCommand(QVariant(qlonglong(9))), closed);
    EXPECT_EQ(showStillCommand(QVariant(qlonglong(9))), closed);
    EXPECT_EQ(showBreakdownCommand(), closed);
}

TEST_F(ScriptCommands, ShowSlotAcceptsOneToTheSlotCount) {
    makeModel();
    auto &replay = openReplay({3, 1, 2, 5});
    struct Case {
        QVariant number;
        std::optional<ScriptFailure> expected;
    };
    const Case refused[] = {
        {QVariant(qlonglong(0)), ScriptFailure{"There is no slot 0. This day has 4.", -1728}},
        {QVariant(qlonglong(-1)), ScriptFailure{"There is no slot -1. This day has 4.", -1728}},
        {QVariant(qlonglong(9)), ScriptFailure{"There is no slot 9. This day has 4.", -1728}},
        {QVariant(QStringLiteral(" 2")), ScriptFailure{"show slot needs a slot number, such as: show slot 1", -1715}},
        {QVariant(QStringLiteral("2.0")), ScriptFailure{"show slot needs a slot number, such as: show slot 1", -1715}},
    };
    for (const Case &c : refused)
        EXPECT_EQ(showSlotCommand(c.number), c.expected) << c.number.toString().toStdString();
    EXPECT_TRUE(replay.calls.isEmpty()) << "a failing command changes nothing";

    EXPECT_EQ(showSlotCommand(QVariant(QStringLiteral("2"))), std::nullopt);
    EXPECT_EQ(showSlotCommand(QVariant(2.7)), std::nullopt);
    EXPECT_EQ(showSlotCommand(QVariant(qlonglong(4))), std::nullopt);
    EXPECT_EQ(replay.calls, (QStringList{"jumpToSlot 1", "jumpToSlot 1", "jumpToSlot 3"}));

    auto &empty = openReplay({});
    EXPECT_EQ(showSlotCommand(QVariant(qlonglong(1))), (ScriptFailure{"There is no slot 1. This day has 0.", -1728}));
    EXPECT_TRUE(empty.calls.isEmpty());
}

TEST_F(ScriptCommands, ShowStillAcceptsOneToTheStillsOfTheSelectedSlot) {
    makeModel();
    auto &replay = openReplay({2});
    EXPECT_EQ(showStillCommand(QVariant(qlonglong(3))),
              (ScriptFailure{"There is no still 3 in this slot. It has 2.", -1728}));
    EXPECT_EQ(showStillCommand(QVariant(qlonglong(0))),
              (ScriptFailure{"There is no still 0 in this slot. It has 2.", -1728}));
    EXPECT_TRUE(replay.calls.isEmpty());
    EXPECT_EQ(showStillCommand(QVariant(qlonglong(1))), std::nullopt) << "the still already shown";
    EXPECT_TRUE(replay.calls.isEmpty());
    EXPECT_EQ(showStillCommand(QVariant(QStringLiteral("2"))), std::nullopt);
    EXPECT_EQ(replay.calls, QStringList{"setStillIndex 1"});

    auto &noSlots = openReplay({});
    EXPECT_EQ(showStillCommand(QVariant(qlonglong(1))), (ScriptFailure{"This day has no slots.", -1728}));
    EXPECT_TRUE(noSlots.calls.isEmpty());
}

TEST_F(ScriptCommands, ShowBreakdownNeedsStillsAndThenClosesTheSettingsFirst) {
    AppModel &m = makeModel();
    auto &replay = openReplay({1});
    m.openSettings();
    m.setShowsSettings(true);
    replay.noDayMix = true;
    EXPECT_EQ(showBreakdownCommand(),
              (ScriptFailure{"This day has no stills, so there is no breakdown to show.", 1001}));
    EXPECT_TRUE(m.showsSettings()) << "the settings stay as they were";
    EXPECT_FALSE(m.showsBreakdown());
    EXPECT_TRUE(windows.calls.isEmpty());

    replay.noDayMix = false;
    EXPECT_EQ(showBreakdownCommand(), std::nullopt);
    EXPECT_FALSE(m.showsSettings());
    EXPECT_TRUE(m.showsBreakdown());
    EXPECT_EQ(windows.calls, QStringList{"showReplayWindow"});

    EXPECT_EQ(hideBreakdownCommand(), std::nullopt);
    EXPECT_FALSE(m.showsBreakdown());
    EXPECT_EQ(hideBreakdownCommand(), std::nullopt) << "nothing shown: still fine";
    EXPECT_EQ(hideSettingsCommand(), std::nullopt);
}

TEST_F(ScriptCommands, ShowReplayAndSettingsFailOnlyWhenNoWindowCanBeShown) {
    AppModel &m = makeModel(false); // setup plays no part
    windows.canShow = false;
    EXPECT_EQ(showReplayCommand(), reopen);
    EXPECT_EQ(showSettingsCommand(), reopen);
    EXPECT_FALSE(m.showsSettings());
    scriptingWindows() = nullptr; // no shell at all
    EXPECT_EQ(showReplayCommand(), reopen);
    EXPECT_EQ(showSettingsCommand(), reopen);

    scriptingWindows() = &windows;
    windows.canShow = true;
    windows.calls.clear();
    EXPECT_EQ(showReplayCommand(), std::nullopt);
    EXPECT_EQ(windows.calls, QStringList{"showReplayWindow"});
    EXPECT_EQ(showSettingsCommand(), std::nullopt);
}

TEST_F(ScriptCommands, ShowDateSelectsTheDayEvenWithTheWindowClosed) {
    AppModel &m = makeModel(false);
    const Date shown = m.selectedDate();
    EXPECT_EQ(showDateCommand(QVariant(QStringLiteral("2025-01-20"))), std::nullopt);
    EXPECT_EQ(m.selectedDate(), Date(kDay - 11 * 86400));
    m.setHasCompletedOnboarding(true);
    auto &replay = openReplay({1});
    EXPECT_EQ(showDateCommand(QVariant(qlonglong(kDay - 11 * 86400 + 3600))), std::nullopt);
    EXPECT_TRUE(replay.calls.isEmpty()) << "the same day is not reloaded";
    EXPECT_EQ(showDateCommand(QVariant(qlonglong(kNine))), std::nullopt);
    EXPECT_EQ(m.selectedDate(), shown);
    EXPECT_EQ(replay.calls, QStringList{"reload"});
}

} // namespace
