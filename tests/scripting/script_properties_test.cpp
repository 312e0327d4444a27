#include "FakeScripting.h"

#include "scripting/ScriptingProperties.h"
#include "scripting/ScriptSlot.h"
#include "core/TimeTexts.h"

using namespace velmora;
using velmora::testing::ScriptingFixture;

namespace {

// 2025-01-31 in UTC (the test zone).
constexpr double kDay = 1738281600.0;
constexpr double kNine = kDay + 9 * 3600;

using ScriptProperties = ScriptingFixture;

TEST_F(ScriptProperties, WithoutAModelEveryReadIsNeutral) {
    EXPECT_TRUE(scriptSlots().isEmpty());
    EXPECT_EQ(scriptSelectedDate(Date(1234.5)), Date(1234.5));
    EXPECT_FALSE(scriptPaused());
    EXPECT_EQ(scriptWatcherStatus(), "Unknown");
    EXPECT_FALSE(scriptSettingsShowing());
    EXPECT_FALSE(scriptBreakdownShowing());
    EXPECT_FALSE(scriptSetupShowing());
    EXPECT_FALSE(scriptReplayVisible());
    EXPECT_EQ(scriptSlotIndex(), 0);
    EXPECT_EQ(scriptStillIndex(), 0);
    EXPECT_FALSE(scriptFocusedSlot());
    // Writes without a model do nothing and report nothing.
    setScriptPaused(true);
    setScriptSelectedDate(Date(kDay));
    // A session without a model is not enough either.
    openReplay({2});
    windows.visible = true;
    scriptingWindows() = &windows;
    EXPECT_EQ(scriptSlotIndex(), 0);
    EXPECT_FALSE(scriptReplayVisible());
}

TEST_F(ScriptProperties, DuringSetupTheIndexesReadZeroAndSetupShows) {
    makeModel(false);
    openReplay({2, 3});
    EXPECT_TRUE(scriptSetupShowing());
    EXPECT_EQ(scriptSlotIndex(), 0);
    EXPECT_EQ(scriptStillIndex(), 0);
    EXPECT_FALSE(scriptFocusedSlot());
    EXPECT_FALSE(scriptReplayVisible());
    EXPECT_EQ(scriptWatcherStatus(), "Needs Screen Recording");
}

TEST_F(ScriptProperties, WithTheWindowClosedSlotsStillListButNothingIsSelected) {
    AppModel &m = makeModel();
    m.replaceStills({still(kNine + 60, "Xcode"), still(kNine + 120, "Safari"), still(kNine + 3600, "Xcode")});
    EXPECT_EQ(scriptSlots().size(), 2);
    EXPECT_EQ(scriptSlotIndex(), 0);
    EXPECT_EQ(scriptStillIndex(), 0);
    EXPECT_FALSE(scriptFocusedSlot());
    EXPECT_FALSE(scriptReplayVisible());
}

TEST_F(ScriptProperties, AnOpenReplayGivesOneBasedIndexesAndTheFocusedSlot) {
    AppModel &m = makeModel();
    m.replaceStills({still(kNine + 60, "Xcode"), still(kNine + 120, "Safari"), still(kNine + 3600, "Xcode")});
    auto &replay = openReplay({2, 1});
    replay.selectedSlot = 1;
    replay.shownStill = 0;
    EXPECT_EQ(scriptSlotIndex(), 2);
    EXPECT_EQ(scriptStillIndex(), 1);
    ASSERT_TRUE(scriptFocusedSlot());
    EXPECT_EQ(scriptFocusedSlot()->index(), 2);
    EXPECT_TRUE(scriptReplayVisible());
    windows.visible = false; // minimised or hidden
    EXPECT_FALSE(scriptReplayVisible());

    replay.shownStill = 5; // past the slot's stills: no current still
    EXPECT_EQ(scriptStillIndex(), 0);
    replay.selectedSlot = 7; // no current slot
    EXPECT_EQ(scriptSlotIndex(), 0);
    EXPECT_EQ(scriptStillIndex(), 0);
    EXPECT_FALSE(scriptFocusedSlot());
}

TEST_F(ScriptProperties, SlotsCountTheStillsFoundAndMixTheirKinds) {
    AppModel &m = makeModel();
    QList<StillSample> stills;
    for (int i = 0; i < 7; ++i)
        stills << still(kNine + 30 * i, "Xcode");
    stills << still(kNine + 300, "ChatGPT");
    stills << still(kNine + 3600, "Safari");
    m.replaceStills(stills);
    const QList<ScriptSlot> slots = scriptSlots();
    ASSERT_EQ(slots.size(), 2);
    EXPECT_EQ(slots.at(0).index(), 1);
    EXPECT_EQ(slots.at(0).position, 0);
    EXPECT_EQ(slots.at(0).stillCount, 8);
    EXPECT_EQ(slots.at(0).kindMixText(), "coding 88%, ai 13%");
    EXPECT_EQ(slots.at(0).timeRange(), QString::fromUtf8("09:00 \u2013 ") + timeLabel(slots.at(0).end()));
    EXPECT_EQ(slots.at(0).id(), slots.at(0).id().toUpper());
    EXPECT_EQ(slots.at(1).stillCount, 1);
    EXPECT_EQ(slots.at(1).kindMixText(), "browsing 100%");

    // Once the stills are gone, a slot kept by its note has none.
    m.setSlotNote("kept", Date(kDay), Date(kNine), true);
    m.replaceStills({});
    const QList<ScriptSlot> kept = scriptSlots();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.at(0).stillCount, 0);
    EXPECT_EQ(kept.at(0).kindMixText(), "");
}

TEST_F(ScriptProperties, WritingPausedTogglesOnlyOnADifferenceAndNeverWithoutPermission) {
    AppModel &m = makeModel();
    setScriptPaused(true); // needs Screen Recording: the model ignores it
    EXPECT_FALSE(m.isPaused());
    m.updateScreenRecordingStatus(true);
    setScriptPaused(false);
    EXPECT_FALSE(m.isPaused());
    setScriptPaused(true);
    EXPECT_TRUE(m.isPaused());
    EXPECT_EQ(scriptWatcherStatus(), "Paused");
    setScriptPaused(true);
    EXPECT_TRUE(m.isPaused());
}

TEST_F(ScriptProperties, WritingTheDateReloadsAnOpenReplayOnlyForAnotherDay) {
    AppModel &m = makeModel();
    auto &replay = openReplay({1});
    const Date shown = m.selectedDate();
    setScriptSelectedDate(shown.addingTimeInterval(5 * 3600));
    EXPECT_EQ(m.selectedDate(), shown);
    EXPECT_TRUE(replay.calls.isEmpty());
    setScriptSelectedDate(shown.addingTimeInterval(-86400 + 60));
    EXPECT_EQ(m.selectedDate(), shown.addingTimeInterval(-86400));
    EXPECT_EQ(replay.calls, QStringList{"reload"});
    EXPECT_EQ(scriptSelectedDate(Date(0)), shown.addingTimeInterval(-86400));
}

} // namespace
