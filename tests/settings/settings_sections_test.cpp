#include "SettingsFixture.h"

#include "settings/CheckInIntervalEditor.h"
#include "settings/CheckInSettingsSection.h"
#include "settings/ElidedLabel.h"
#include "settings/ElidedLineEdit.h"
#include "settings/GeneralPane.h"
#include "settings/StorageCapacityBar.h"
#include "settings/StorageSettingsRow.h"
#include "settings/Stepper.h"
#include "store/StorageUsageMeasure.h"
#include "platform/sim/SimBackgroundExecutor.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace velmora;
using velmora::testing::ShellFixture;
using FocusCheckInPolicy::Interval;
using FocusCheckInPolicy::Unit;

namespace {

// ------------------------------------------------------- the interval editor

class IntervalEditorTest : public ShellFixture {};

TEST_F(IntervalEditorTest, CommitFlows) {
    struct Row {
        const char *what;
        Interval before;
        std::function<void(CheckInIntervalEditor &)> act;
        Interval after;
        QString text;
    };
    const Row rows[] = {
        {"90 and Return", {15, Unit::minutes}, [](auto &e) { e.setText("90"); e.commit(); }, {90, Unit::minutes}, "90"},
        {"2.9 truncates", {15, Unit::minutes}, [](auto &e) { e.setText("2.9"); e.commit(); }, {2, Unit::minutes}, "2"},
        {"spaces around", {15, Unit::minutes}, [](auto &e) { e.setText("  30 \n"); e.commit(); }, {30, Unit::minutes}, "30"},
        {"0", {15, Unit::minutes}, [](auto &e) { e.setText("0"); e.commit(); }, {1, Unit::minutes}, "1"},
        {"-3", {15, Unit::minutes}, [](auto &e) { e.setText("-3"); e.commit(); }, {1, Unit::minutes}, "1"},
        {"empty", {15, Unit::minutes}, [](auto &e) { e.setText(""); e.commit(); }, {1, Unit::minutes}, "1"},
        {"letters", {15, Unit::minutes}, [](auto &e) { e.setText("abc"); e.commit(); }, {1, Unit::minutes}, "1"},
        {"decimal comma", {15, Unit::minutes}, [](auto &e) { e.setText("2,9"); e.commit(); }, {1, Unit::minutes}, "1"},
        {"number and word", {15, Unit::minutes}, [](auto &e) { e.setText("15 minutes"); e.commit(); }, {1, Unit::minutes}, "1"},
        {"99999 minutes", {15, Unit::minutes}, [](auto &e) { e.setText("99999"); e.commit(); }, {10080, Unit::minutes}, "10080"},
        {"99999 hours", {15, Unit::hours}, [](auto &e) { e.setText("99999"); e.commit(); }, {168, Unit::hours}, "168"},
        {"99999 days", {15, Unit::days}, [](auto &e) { e.setText("99999"); e.commit(); }, {7, Unit::days}, "7"},
        {"decrement at 1", {1, Unit::minutes}, [](auto &e) { e.decrement(); }, {1, Unit::minutes}, "1"},
        {"increment at the limit", {10080, Unit::minutes}, [](auto &e) { e.increment(); }, {10080, Unit::minutes}, "10080"},
        {"typed 20 then increment", {15, Unit::minutes}, [](auto &e) { e.setText("20"); e.increment(); }, {21, Unit::minutes}, "21"},
        {"typed 20 then decrement", {15, Unit::minutes}, [](auto &e) { e.setText("20"); e.decrement(); }, {19, Unit::minutes}, "19"},
        {"typed 30 then Hours", {15, Unit::minutes}, [](auto &e) { e.setText("30"); e.chooseUnit(Unit::hours); }, {30, Unit::hours}, "30"},
        {"10080 minutes to days", {10080, Unit::minutes}, [](auto &e) { e.chooseUnit(Unit::days); }, {7, Unit::days}, "7"},
        {"7 days back to minutes", {7, Unit::days}, [](auto &e) { e.chooseUnit(Unit::minutes); }, {7, Unit::minutes}, "7"},
        {"90 minutes to hours", {90, Unit::minutes}, [](auto &e) { e.chooseUnit(Unit::hours); }, {90, Unit::hours}, "90"},
    };
    AppModel &m = makeModel();
    for (const Row &r : rows) {
        m.setCheckInInterval(r.before);
        CheckInIntervalEditor editor(m);
        editor.shown();
        EXPECT_EQ(editor.text(), QString::number(r.before.value)) << r.what;
        r.act(editor);
        EXPECT_EQ(m.checkInInterval(), r.after) << r.what;
        EXPECT_EQ(editor.text(), r.text) << r.what;
        EXPECT_EQ(world.defaults.integerValue("checkInInterval"), r.after.value) << r.what;
    }
}

TEST_F(IntervalEditorTest, EveryCommitStoresAndTheTextFollowsOtherChanges) {
    AppModel &m = makeModel();
    CheckInIntervalEditor editor(m);
    editor.shown();
    world.defaults.writes.clear();
    editor.commit(); // unchanged, stored anyway
    bool stored = false;
    for (const auto &write : world.defaults.writes)
        stored = stored || write.first == "checkInInterval";
    EXPECT_TRUE(stored);
    m.setCheckInInterval({3, Unit::hours}); // from elsewhere
    editor.intervalChanged();
    EXPECT_EQ(editor.text(), "3");
}

TEST(CheckInTexts, SubtitlesAndLabels) {
    EXPECT_EQ(checkInPromptSubtitle(FocusCheckInPolicy::Mode::timed, {90, Unit::minutes}),
              "Asks after 90 minutes of active work. Stays off during meetings and screen sharing.");
    EXPECT_EQ(checkInPromptSubtitle(FocusCheckInPolicy::Mode::timed, {1, Unit::hours}),
              "Asks after 1 hour of active work. Stays off during meetings and screen sharing.");
    EXPECT_TRUE(checkInPromptSubtitle(FocusCheckInPolicy::Mode::sessionEnd, {1, Unit::hours})
                    .startsWith("Asks when a working session ends (a new slot starts)."));
    EXPECT_EQ(minimumSessionText(1), "1 minute");
    EXPECT_EQ(minimumSessionText(2), "2 minutes");
    EXPECT_EQ(unitTitle(Unit::hours), "Hours");
}

// ---------------------------------------------------------- the section view

class CheckInSectionTest : public ShellFixture {};

TEST_F(CheckInSectionTest, TypedValueIsStoredOnReturnFocusLossAndHide) {
    AppModel &m = makeModel();
    m.setCheckInMode(FocusCheckInPolicy::Mode::timed);
    auto section = std::make_unique<CheckInSettingsSection>(m);
    section->show();
    QLineEdit *field = section->intervalField();
    EXPECT_EQ(field->text(), "15");
    EXPECT_TRUE(section->intervalRow()->isVisible());
    EXPECT_FALSE(section->minimumSessionRow()->isVisible());

    field->setText("90");
    section->editor().setText("90");
    Q_EMIT field->returnPressed();
    EXPECT_EQ(m.checkInInterval(), (Interval{90, Unit::minutes}));
    EXPECT_EQ(section->promptSubtitle()->text(),
              "Asks after 90 minutes of active work. Stays off during meetings and screen sharing.");

    field->setText("45");
    section->editor().setText("45");
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(field, &focusOut);
    EXPECT_EQ(m.checkInInterval().value, 45);

    section->editor().setText("50");
    section->hide(); // the settings close without Return
    EXPECT_EQ(m.checkInInterval().value, 50);

    m.setCheckInMode(FocusCheckInPolicy::Mode::sessionEnd);
    section->show();
    EXPECT_FALSE(section->intervalRow()->isVisible());
    EXPECT_TRUE(section->minimumSessionRow()->isVisible());
    EXPECT_EQ(section->minimumSessionLabel()->text(), "2 minutes");
    section->minimumSessionStepper()->decrementButton()->click();
    EXPECT_EQ(m.checkInMinimumSessionMinutes(), 1);
    EXPECT_EQ(section->minimumSessionLabel()->text(), "1 minute");
    EXPECT_FALSE(section->minimumSessionStepper()->decrementButton()->isEnabled());
}

// ------------------------------------------------------------- the General pane

class GeneralPaneTest : public ShellFixture {};

TEST(GeneralPaneRules, FolderPathShowsHomeAsTilde) {
    EXPECT_EQ(displayFolderPath("/home/ana/.local/share/Velmora", "/home/ana"), "~/.local/share/Velmora/");
    EXPECT_EQ(displayFolderPath("/home/ana/", "/home/ana"), "~/");
    EXPECT_EQ(displayFolderPath("/home/anabel/Velmora", "/home/ana"), "/home/anabel/Velmora/");
    EXPECT_EQ(displayFolderPath("/data/Velmora", "/home/ana"), "/data/Velmora/");
    EXPECT_EQ(displayFolderPath("/srv/Velmora", "/"), "/srv/Velmora/");
}

TEST_F(GeneralPaneTest, PickersWriteTheModelAndTheRetentionIgnoresAStrayWheel) {
    AppModel &m = makeModel();
    GeneralPane pane(m);
    pane.show();
    EXPECT_EQ(pane.slotGrainPicker()->currentText(), "15 minutes");
    EXPECT_EQ(pane.retentionPicker()->currentText(), "1 day");
    QStringList grainTexts, retentionTexts;
    for (int i = 0; i < pane.slotGrainPicker()->count(); ++i)
        grainTexts << pane.slotGrainPicker()->itemText(i);
    for (int i = 0; i < pane.retentionPicker()->count(); ++i)
        retentionTexts << pane.retentionPicker()->itemText(i);
    EXPECT_EQ(grainTexts, (QStringList{"5 minutes", "15 minutes", "30 minutes", "1 hour", "2 hours"}));
    EXPECT_EQ(retentionTexts,
              (QStringList{"6 hours", "12 hours", "1 day", "3 days", "7 days", "30 days", "Forever"}));
    EXPECT_EQ(pane.folderText()->text(),
              displayFolderPath(world.supportPath(), QDir::homePath()));

    // A wheel turned over the retention picker without focus changes nothing.
    QComboBox *retention = pane.retentionPicker();
    QWheelEvent wheel(QPointF(5, 5), retention->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(retention, &wheel);
    EXPECT_EQ(m.stillRetention(), StillRetention::oneDay);
    EXPECT_EQ(retention->currentText(), "1 day");

    pane.slotGrainPicker()->setCurrentIndex(3);
    Q_EMIT pane.slotGrainPicker()->activated(3);
    EXPECT_EQ(m.slotGrain(), SlotGrain::oneHour);
    Q_EMIT retention->activated(0);
    EXPECT_EQ(m.stillRetention(), StillRetention::sixHours);
    EXPECT_EQ(world.defaults.integerValue("stillRetentionHours"), 6);
}

// Too narrow for the whole path, the folder shows its start and its end;
// what is copied, and read out, is the whole path.
TEST_F(GeneralPaneTest, TheFolderPathIsCutInTheMiddle) {
    AppModel &m = makeModel();
    GeneralPane pane(m);
    pane.show();
    ElidedLineEdit *folder = pane.folderText();
    const QString path = displayFolderPath(world.supportPath(), QDir::homePath());
    ASSERT_EQ(folder->text(), path);
    folder->resize(folder->fontMetrics().horizontalAdvance(path) / 2, folder->height());
    const QString shown = folder->shownText();
    const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
    ASSERT_GT(ellipsis, 0) << shown.toStdString();
    EXPECT_TRUE(path.startsWith(shown.left(ellipsis))) << shown.toStdString();
    EXPECT_TRUE(path.endsWith(shown.mid(ellipsis + 1))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/")) << shown.toStdString();
    EXPECT_EQ(folder->text(), path);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(folder)->text(QAccessible::Value), path);
    folder->resize(folder->sizeHint());
    EXPECT_EQ(folder->shownText(), path);
}

// A screen reader names each picker of the settings by its label and reads
// its choice as the value (Qt's own combo box gives its choice as the name).
TEST_F(GeneralPaneTest, PickersAreNamedByTheirLabelsAndReadTheirChoiceAsTheValue) {
    AppModel &m = makeModel();
    GeneralPane pane(m);
    pane.show();
    QStringList names;
    for (QComboBox *box : pane.findChildren<QComboBox *>()) {
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(element, nullptr);
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(element->role(), QAccessible::ComboBox);
        EXPECT_EQ(element->text(QAccessible::Value), box->currentText());
        EXPECT_EQ(element->childCount(), 1); // the list of choices
        names << element->text(QAccessible::Name);
        EXPECT_EQ(element->child(0)->text(QAccessible::Name), names.last()) << "the list is named by the label too";
    }
    EXPECT_EQ(names.join(", ").toStdString(), "Group stills every, Keep stills, Ask, Unit");
    // The name stays the label as the choice changes.
    QAccessibleInterface *retention = QAccessible::queryAccessibleInterface(pane.retentionPicker());
    Q_EMIT pane.retentionPicker()->activated(4);
    EXPECT_EQ(retention->text(QAccessible::Name), "Keep stills");
    EXPECT_EQ(retention->text(QAccessible::Value), "7 days");
}

// A retention that stands in for a choice lost with the preferences file
// deletes nothing; the row says so, and shows no option as chosen, until the
// user picks one (the default itself counts).
TEST_F(GeneralPaneTest, RetentionRowSaysNothingIsDeletedWhileTheChoiceWaits) {
    world.defaults.set("stillRetentionAwaitingChoice", true);
    AppModel &m = makeModel();
    ASSERT_TRUE(m.stillRetentionAwaitingChoice());
    GeneralPane pane(m);
    pane.show();
    QComboBox *retention = pane.retentionPicker();
    EXPECT_EQ(retention->currentIndex(), -1);
    EXPECT_EQ(retention->currentText(), "");
    EXPECT_TRUE(pane.retentionNote()->text().startsWith("Nothing is deleted until you choose how long to keep stills"))
        << pane.retentionNote()->text().toStdString();
    EXPECT_EQ(retention->accessibleDescription(), pane.retentionNote()->text());

    const int oneDay = retention->findData(int(rawValue(StillRetention::oneDay)));
    retention->setCurrentIndex(oneDay);
    Q_EMIT retention->activated(oneDay);
    EXPECT_FALSE(m.stillRetentionAwaitingChoice());
    EXPECT_EQ(retention->currentText(), "1 day");
    EXPECT_TRUE(pane.retentionNote()->text().startsWith("Older stills are deleted"));
    EXPECT_FALSE(world.defaults.boolValue("stillRetentionAwaitingChoice").has_value());
}

// ---------------------------------------------------------------- storage

TEST(CapacityBar, Widths) {
    struct Row {
        const char *what;
        qint64 used, free, total;
        double width;
        CapacityBarWidths expected;
    };
    const qint64 GB = 1'000'000'000;
    const Row rows[] = {
        {"nothing stored", 0, 60 * GB, 100 * GB, 200, {0, 80, 120, 0}},
        {"a tenth of the disk", 10 * GB, 50 * GB, 100 * GB, 201.5, {20, 80, 100, 1.5}},
        {"a few kB: 2 pt from free", 4000, 50 * GB, 100 * GB, 201.5, {2, 100 - 8e-6, 98 + 8e-6, 1.5}},
        {"a few kB, no free: 2 pt from other", 4000, 0, 100 * GB, 201.5, {2, 198, 0, 1.5}},
        {"full volume", 10 * GB, 0, 100 * GB, 101.5, {10, 90, 0, 1.5}},
        {"ours beyond what is used", 80 * GB, 50 * GB, 100 * GB, 100, {80, 0, 20, 0}},
        {"ours beyond the total", 300 * GB, 50 * GB, 100 * GB, 100, {100, 0, 0, 0}},
        {"narrower than the gap", 10 * GB, 50 * GB, 100 * GB, 1, {0, 0, 0, 1.5}},
        {"total 0 reads as 1 byte", 5, 0, 0, 100, {100, 0, 0, 0}},
    };
    for (const Row &r : rows) {
        const CapacityBarWidths w = capacityBarWidths(r.used, r.free, r.total, r.width);
        EXPECT_NEAR(w.ours, r.expected.ours, 1e-6) << r.what;
        EXPECT_NEAR(w.other, r.expected.other, 1e-6) << r.what;
        EXPECT_NEAR(w.free, r.expected.free, 1e-6) << r.what;
        EXPECT_DOUBLE_EQ(w.gap, r.expected.gap) << r.what;
    }
}

class StorageRowTest : public ShellFixture {
protected:
    SimBackgroundExecutor executor;
};

TEST_F(StorageRowTest, ShowsCalculatingThenOnlyTheLatestMeasurement) {
    AppModel &m = makeModel();
    m.setBackgroundExecutor(&executor);
    executor.hold = true;
    StorageSettingsRow row(m);
    row.show();
    EXPECT_EQ(executor.pendingCount(), 1);
    EXPECT_FALSE(row.storage().has_value());
    EXPECT_EQ(row.accessibleName(), "Calculating storage.");
    EXPECT_EQ(row.objectName(), "settings.storage");

    m.setStillRetention(StillRetention::threeDays); // measures again
    EXPECT_EQ(executor.pendingCount(), 2);
    executor.finishPending();
    ASSERT_TRUE(row.storage().has_value()) << "the latest one is shown";
    EXPECT_TRUE(row.accessibleName().startsWith("Velmora uses ")) << row.accessibleName().toStdString();
    EXPECT_EQ(row.figures()->fullText(), compactText(*row.storage()));
    // One element, read as its sentence; the texts and the bar in it are not.
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&row);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name), row.accessibleName());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(row.findChild<StorageCapacityBar *>())->state().invisible);

    // A measurement that ends after the row left the screen is dropped.
    QFile big(world.supportPath() + "/stills/big.jpg");
    QDir().mkpath(world.supportPath() + "/stills");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(256 * 1024, 'x'));
    big.close();
    const StorageUsage before = *row.storage();
    row.remeasureStorage();
    row.hide();
    executor.finishPending();
    EXPECT_EQ(*row.storage(), before);

    row.show(); // comes back: measures anew
    executor.finishPending();
    EXPECT_GT(row.storage()->usedBytes, before.usedBytes);
}

// Narrower than its figures, the row keeps them on one line cut at the end.
TEST_F(StorageRowTest, NarrowFiguresAreCutAtTheEnd) {
    AppModel &m = makeModel();
    m.setBackgroundExecutor(&executor);
    StorageSettingsRow row(m);
    row.show();
    ASSERT_TRUE(row.storage().has_value());
    QLabel *figures = row.figures();
    const QString full = compactText(*row.storage());
    const int fullWidth = figures->fontMetrics().horizontalAdvance(full);
    // The layout may give it less than the whole text.
    EXPECT_LT(figures->minimumSizeHint().width(), fullWidth);
    EXPECT_GE(figures->sizeHint().width(), fullWidth);
    figures->resize(fullWidth / 2, figures->height());
    const QString shown = figures->text();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(full.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_FALSE(figures->wordWrap());
    figures->resize(figures->sizeHint().width(), figures->height());
    EXPECT_EQ(figures->text(), full);
}

// Given the width it asks for, a cut label shows its whole text, whatever
// fraction of a pixel the text's advance ends in.
TEST(ElidedLabelRules, AtItsSizeHintTheWholeTextShows) {
    ElidedLabel label(QString(), Qt::ElideRight);
    makeSecondaryCaption(&label);
    label.show();
    QStringList cut;
    for (int used = 0; used < 100; ++used)
        for (const char *free : {"59.17", "4.2", "812"}) {
            const QString text = QStringLiteral("%1.%2 MB used \u00B7 %3 GB free").arg(used / 10).arg(used % 10).arg(free);
            label.setFullText(text);
            label.resize(label.sizeHint().width(), label.height());
            if (label.text() != text)
                cut << label.text();
        }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
}

} // namespace
