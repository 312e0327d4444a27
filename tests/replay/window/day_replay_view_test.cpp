#include "replay/window/DayReplayView.h"
#include "FocusMarks.h"
#include "LayoutChecks.h"
#include "replay/common/ReplayMotion.h"
#include "replay/slotlist/RecapSlotRow.h"
#include "replay/slotlist/SlotListView.h"
#include "replay/notes/DayNotesPane.h"
#include "replay/notes/SlotNoteField.h"
#include "replay/timeline/DayActiveTimeline.h"
#include "replay/timeline/KindBreakdown.h"
#include "replay/timeline/TimelineGeometry.h"
#include "core/DayCalendar.h"
#include "core/TimeZoneOverride.h"
#include "model/AppModel.h"
#include "platform/sim/SimWorld.h"
#include "replay/window/CheckInSaveBanner.h"
#include "replay/session/DayReplaySession.h"
#include "replay/window/DayReplayToolbar.h"
#include "replay/window/DayTitlePicker.h"
#include "replay/window/ReplayKeyView.h"
#include "replay/window/ReplayWindowChrome.h"
#include "replay/window/TodayButton.h"
#include "replay/ReplayPrinting.h"
#include "replay/SmallStill.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QLocale>
#include <QAccessible>
#include <QMainWindow>
#include <functional>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace velmora;
using velmora::testing::recordSmallStill;

namespace {

// 2025-01-31 00:00:00 UTC; the tests run in UTC with 15-minute slots.
constexpr double kDay = 1738281600.0;
Date at(int hour, int minute, int second = 0) { return Date(kDay + hour * 3600.0 + minute * 60.0 + second); }

class DayReplayViewTest : public ::testing::Test {
protected:
    DayReplayViewTest() { world.clock.setNow(at(15, 0)); }
    ~DayReplayViewTest() override {
        window.reset();
        scriptingSession().clear();
        showsSettingsMirror = false;
    }

    AppModel &makeModel() {
        model = std::make_unique<AppModel>(world.platform);
        return *model;
    }
    // The view in a shown main window, as the shell builds it.
    DayReplayView &open() {
        if (!model)
            makeModel();
        window = std::make_unique<QMainWindow>();
        view = new DayReplayView(*model, window.get());
        window->setCentralWidget(view);
        window->resize(1180, 740);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *view;
    }

    static StillSample still(Date when, const QString &app = "Xcode") {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = when;
        s.appName = app;
        s.bundleID = QStringLiteral("org.example.") + app;
        s.setFileName(QStringLiteral("%1.jpg").arg(qint64(when.secondsSince1970)));
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        return s;
    }
    // Sixteen slots of two stills, a quarter of an hour apart from 09:00, on `day`.
    static QList<StillSample> sixteenSlots(Date day) {
        QList<StillSample> stills;
        for (int i = 0; i < 16; ++i)
            for (int second : {0, 30})
                stills.append(still(day.addingTimeInterval(9 * 3600.0 + i * 900.0 + second)));
        return stills;
    }
    void add(std::initializer_list<Date> times) {
        QList<StillSample> all = model->samples();
        for (Date t : times)
            all.append(still(t));
        model->replaceStills(all);
    }
    // Slots 09:00 (3 stills), 09:15 (2) and 09:30 (2) of today.
    void fillThreeSlots() {
        add({at(9, 0), at(9, 0, 30), at(9, 1), at(9, 15), at(9, 15, 30), at(9, 30), at(9, 30, 30)});
    }
    std::pair<qsizetype, qsizetype> selection() const {
        return {view->session().slotIndex(), view->session().stillIndex()};
    }
    QUuid segmentID(qsizetype i) const { return view->session().segments().at(i).id; }
    // Where the settings gear stays over a day of slots: 16 from the trailing
    // edge, or 16 left of the notes panel's region while it shows.
    static double gearPadding(bool notesShown) { return notesShown ? DayReplayView::notesPaneRegionWidth + 16 : 16; }
    // Every shown label reads whole, at the default and at the smallest window.
    void expectNothingClipped(const char *what) {
        for (const QSize size : {QSize(1180, 740), QSize(980, 600)}) {
            window->resize(size);
            QApplication::processEvents();
            const QStringList clipped = clippedLabels(view);
            EXPECT_TRUE(clipped.isEmpty()) << what << " at " << size.width() << "×" << size.height() << ": "
                                           << clipped.join(QStringLiteral("; ")).toStdString();
        }
        window->resize(1180, 740);
    }

    TimeZoneOverride utc{QTimeZone::utc()};
    SimWorld world;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QMainWindow> window;
    DayReplayView *view = nullptr;
};

TEST_F(DayReplayViewTest, EmptyStateExplainsTheMissingPermissionOnlyForADayWithoutSlots) {
    makeModel();
    ASSERT_EQ(model->status(), WatcherStatus::needsScreenRecording);
    open();
    EXPECT_FALSE(view->showsSlots());
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_TRUE(view->permissionExplainer()->isVisible());
    EXPECT_FALSE(view->findChild<QWidget *>("replay.emptyState.notice")->isVisible());
    expectNothingClipped("the permission explainer");

    // A day with slots shows them even while the permission is missing.
    fillThreeSlots();
    EXPECT_TRUE(view->showsSlots());
    EXPECT_FALSE(view->emptyState()->isVisible());
    EXPECT_TRUE(view->findChild<QWidget *>("replay.layout")->isVisible());

    // With the permission, a day without slots says so.
    world.screenCapture.granted = true;
    model->updateScreenRecordingStatus(true);
    view->stepDay(-1);
    EXPECT_FALSE(view->showsSlots());
    EXPECT_FALSE(view->permissionExplainer()->isVisible());
    auto *notice = view->findChild<QWidget *>("replay.emptyState.notice");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->accessibleName(), "No slots for this day");
    expectNothingClipped("the empty day");

    // A richer explainer takes the plain one's place.
    world.screenCapture.granted = false;
    model->updateScreenRecordingStatus(false);
    auto *explainer = new QWidget;
    view->setPermissionExplainer(explainer);
    EXPECT_EQ(view->permissionExplainer(), explainer);
    EXPECT_TRUE(explainer->isVisible());
}

TEST_F(DayReplayViewTest, OpensOnTheLastSlotAndLendsItsSessionToScriptingWhileShown) {
    makeModel();
    fillThreeSlots();
    open();
    EXPECT_EQ(selection(), (std::pair<qsizetype, qsizetype>{2, 0}));
    EXPECT_EQ(scriptingSession().data(), &view->session());
    EXPECT_EQ(window->objectName(), replayWindowIdentifier);
    EXPECT_EQ(view->objectName(), "replay");
    EXPECT_EQ(view->accessibleName(), "Replay");
    EXPECT_GE(view->minimumWidth(), 760);

    // Another session took the reference: closing leaves it alone.
    DayReplaySession other(world.clock.now());
    scriptingSession() = &other;
    window->close();
    EXPECT_EQ(scriptingSession().data(), &other);
    // Closing while the view's own session is lent clears it.
    window->show();
    EXPECT_EQ(scriptingSession().data(), &view->session());
    window->close();
    EXPECT_TRUE(scriptingSession().isNull());
}

TEST_F(DayReplayViewTest, ToolbarNavigatesDaysAndKnowsToday) {
    makeModel();
    fillThreeSlots();
    open();
    DayReplayToolbar *bar = view->toolbar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->parentWidget(), window.get());
    EXPECT_EQ(bar->previousDayButton()->accessibleName(), "Previous day");
    EXPECT_EQ(bar->nextDayButton()->accessibleName(), "Next day");
    EXPECT_EQ(bar->dayPicker()->accessibleName(), "Day");
    EXPECT_EQ(bar->dayPicker()->objectName(), "replay.dayPicker");
    QToolButton *today = bar->todayButton();
    EXPECT_FALSE(bar->nextDayButton()->isEnabled());
    EXPECT_FALSE(today->isEnabled());
    EXPECT_EQ(today->accessibleName(), "Today");
    EXPECT_EQ(today->toolTip(), "You're on today");
    EXPECT_EQ(today->accessibleDescription(), "Already showing today.");
    const int width = today->width();

    bar->previousDayButton()->click();
    EXPECT_EQ(model->selectedDate(), Date(kDay - 86400));
    EXPECT_TRUE(bar->nextDayButton()->isEnabled());
    EXPECT_TRUE(today->isEnabled());
    EXPECT_EQ(today->accessibleName(), "Go to today");
    EXPECT_EQ(today->toolTip(), "Go to today");
    EXPECT_EQ(today->width(), width) << "the Today button keeps its width";
    // The picker offers the selected (empty) day and today, newest first.
    EXPECT_EQ(bar->dayPicker()->count(), 2);
    EXPECT_EQ(bar->dayPicker()->currentIndex(), 1);

    // Choosing a day in the picker selects it.
    bar->dayPicker()->setCurrentIndex(0);
    Q_EMIT bar->dayPicker()->activated(0);
    EXPECT_EQ(model->selectedDate(), Date(kDay));

    bar->previousDayButton()->click();
    bar->previousDayButton()->click();
    today->click();
    EXPECT_EQ(model->selectedDate(), Date(kDay));
    EXPECT_EQ(selection(), (std::pair<qsizetype, qsizetype>{2, 0}));
}

// The Today button eases in and out between its two texts over 0.15 s, its
// colour with them; under reduced motion the change is at once.
TEST_F(DayReplayViewTest, TheTodayButtonEasesInAndOutBetweenItsTexts) {
    makeModel();
    fillThreeSlots();
    open();
    TodayButton *today = view->toolbar()->todayButton();
    const QColor secondary = today->palette().color(QPalette::Active, QPalette::PlaceholderText);
    const QColor accent = today->palette().color(QPalette::Active, QPalette::Link);
    ASSERT_NE(secondary, accent);
    EXPECT_EQ(today->todayShown(), 1);
    EXPECT_EQ(today->textColor(), secondary);

    view->stepDay(-1);
    EXPECT_EQ(today->todayShown(), 1) << "nothing jumps at the start";
    // Slowly at first and slowly to rest: a third and two thirds of the way
    // in time (frames come every 1/60 s), less than a third and more than two
    // thirds of the way there; done at 0.15 s.
    const struct {
        double after, low, high;
    } steps[] = {{0.051, 0.74, 0.80}, {0.05, 0.20, 0.26}, {0.059, 0, 0}};
    for (const auto &step : steps) {
        world.scheduler.advance(step.after);
        EXPECT_GE(today->todayShown(), step.low);
        EXPECT_LE(today->todayShown(), step.high);
    }
    EXPECT_EQ(today->textColor(), accent);

    world.desktopPrefs.setReduceMotion(true);
    view->goToToday();
    EXPECT_EQ(today->todayShown(), 1);
    EXPECT_EQ(today->textColor(), secondary);
}

TEST_F(DayReplayViewTest, EveryControlAScreenReaderMeetsHasAName) {
    makeModel();
    fillThreeSlots();
    open();
    // The controls a screen reader meets walking the window, on screen or
    // not (a toolbar's overflow button is there before anything overflows).
    const QList<QAccessible::Role> controls{QAccessible::Button,   QAccessible::CheckBox,  QAccessible::RadioButton,
                                            QAccessible::ComboBox, QAccessible::Slider,    QAccessible::SpinBox,
                                            QAccessible::EditableText, QAccessible::ButtonMenu, QAccessible::ScrollBar};
    QStringList unnamed;
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *node) {
        if (node->state().invisible)
            return;
        if (controls.contains(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << (node->object() ? node->object()->objectName() : QStringLiteral("?"));
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                visit(child);
    };
    visit(QAccessible::queryAccessibleInterface(window.get()));
    EXPECT_EQ(unnamed.join(QStringLiteral(", ")).toStdString(), "");
}

// Where the keyboard is: a slot's note as "slot N", anything else by its name.
static QString keyboardPlace(DayReplayView *view) {
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    const QList<ReplaySegment> &segments = view->session().segments();
    for (qsizetype i = 0; i < segments.size(); ++i)
        if (RecapSlotRow *row = view->slotListView()->row(segments[i].id); row && row->isAncestorOf(focus))
            return QStringLiteral("slot %1").arg(i);
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w->objectName();
    return QStringLiteral("?");
}

TEST_F(DayReplayViewTest, TabGoesThroughTheWindowInReadingOrderEnteringTheListAtTheSlotInView) {
    makeModel();
    fillThreeSlots();
    open();
    world.scheduler.advance(1); // the list settles on the last slot
    const auto walk = [&](Qt::Key key, int steps) {
        QStringList places;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            world.scheduler.advance(1);
            places << keyboardPlace(view);
            // The keyboard is never in a slot other than the one in view.
            if (places.last().startsWith(QStringLiteral("slot ")) && view->mostVisibleSegmentID())
                EXPECT_EQ(places.last(), QStringLiteral("slot %1").arg(view->session().slotIndex()));
        }
        return places.join(QStringLiteral(", ")).toStdString();
    };
    view->toolbar()->previousDayButton()->setFocus();
    // On today "Next day" and "Today" are disabled and skipped; the list is
    // entered at the slot in view and left from its last slot.
    EXPECT_EQ(walk(Qt::Key_Tab, 7), "replay.dayPicker, replay.notesToggle, replay.timeline, replay.breakdownChip, "
                                    "slot 2, notes.close, replay.previousDay");
    // Backwards, slot by slot, the list following.
    EXPECT_EQ(walk(Qt::Key_Backtab, 5), "notes.close, slot 2, slot 1, slot 0, replay.breakdownChip");
    // The slot in view is now the first: Tab enters there.
    EXPECT_EQ(walk(Qt::Key_Tab, 3), "slot 0, slot 1, slot 2");
}

// The control that shows the keyboard's mark: a note's capsule for its
// editor, else the focused widget itself.
static QWidget *markedControl(QWidget *focus) {
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (auto *note = qobject_cast<SlotNoteField *>(w))
            return note;
    return focus;
}

class FocusMarkTable : public DayReplayViewTest, public ::testing::WithParamInterface<bool> {};

// Each control Tab reaches, painted by us or by the style (flat toolbar
// buttons, the day picker, the notes toggle, the timeline strip, the chip, a
// note's capsule, the pane's buttons), shows a ring in the highlight colour
// while it has the keyboard and none once the keyboard moved on; with the
// desktop's increased contrast as well, where the capsule's own focused look
// is the same as its resting one.
TEST_P(FocusMarkTable, EveryControlTabReachesShowsAFocusMarkOnlyWhileItHasTheKeyboard) {
    world.desktopPrefs.setIncreasedContrast(GetParam());
    makeModel();
    fillThreeSlots();
    model->setSlotNote(QStringLiteral("first"), Date(kDay), at(9, 0), true);
    open();
    world.scheduler.advance(1);
    view->toolbar()->previousDayButton()->setFocus(Qt::TabFocusReason);
    world.scheduler.advance(1);
    QStringList seen;
    QWidget *previous = nullptr;
    for (int i = 0; i < 10; ++i) {
        QWidget *control = markedControl(QApplication::focusWidget());
        const QString place = keyboardPlace(view);
        const int ring = control->width() + control->height(); // a quarter of the ring's pixels
        EXPECT_GE(highlightPixels(control), ring) << place.toStdString() << " shows no focus mark";
        if (previous)
            EXPECT_LT(highlightPixels(previous) * 4, previous->width() + previous->height())
                << seen.last().toStdString() << " keeps its mark after the keyboard left";
        seen << place;
        previous = control;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        world.scheduler.advance(1);
    }
    // The walk went through every kind of control.
    for (const char *name : {"replay.previousDay", "replay.dayPicker", "replay.notesToggle", "replay.timeline",
                             "replay.breakdownChip", "slot 2", "notes.slotLink", "notes.close"})
        EXPECT_TRUE(seen.contains(QLatin1String(name))) << name << " not reached: " << seen.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(DayReplayView, FocusMarkTable, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "IncreasedContrast" : "StandardContrast");
                         });

class ButtonKeyTable : public DayReplayViewTest, public ::testing::WithParamInterface<Qt::Key> {};

// The buttons Tab reaches act on Space, Return and Enter as on a click.
TEST_P(ButtonKeyTable, ButtonsTakeTheKeyAsAClick) {
    makeModel();
    fillThreeSlots();
    open();
    world.scheduler.advance(1);
    const auto press = [&](QWidget *button) {
        ASSERT_TRUE(button);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, GetParam());
        world.scheduler.advance(1);
    };
    DayReplayToolbar *bar = view->toolbar();
    QWidget *notesToggle = bar->widgetForAction(bar->notesToggle());
    press(notesToggle);
    EXPECT_FALSE(view->showNotesPane()) << "notes toggle";
    press(notesToggle);
    EXPECT_TRUE(view->showNotesPane()) << "notes toggle";
    press(window->findChild<QToolButton *>(QStringLiteral("notes.close")));
    EXPECT_FALSE(view->showNotesPane()) << "the pane's close button";
    press(view->timeline()->legend());
    EXPECT_TRUE(model->showsBreakdown()) << "the chip";
    model->setShowsBreakdown(false);
    press(bar->previousDayButton());
    EXPECT_EQ(model->selectedDate(), Date(kDay - 86400)) << "previous day";
    press(bar->todayButton());
    EXPECT_EQ(model->selectedDate(), Date(kDay)) << "today";
}

INSTANTIATE_TEST_SUITE_P(DayReplayView, ButtonKeyTable, ::testing::Values(Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter),
                         [](const ::testing::TestParamInfo<Qt::Key> &info) {
                             return QKeySequence(info.param).toString().toStdString();
                         });

TEST_F(DayReplayViewTest, NotesToggleIsRememberedAndMovesTheSettingsGear) {
    makeModel();
    fillThreeSlots();
    open();
    EXPECT_TRUE(view->showNotesPane());
    EXPECT_EQ(view->settingsGearTrailingPadding(), gearPadding(true));
    QAction *toggle = view->toolbar()->notesToggle();
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0));
    EXPECT_EQ(toggle->text(), "Hide notes");
    // Read with the pane's state as its value.
    QWidget *button = view->toolbar()->widgetForAction(toggle);
    const auto spoken = [&] {
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(button);
        return element ? element->text(QAccessible::Value) : QString();
    };
    EXPECT_EQ(spoken(), "Shown");
    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(view->showNotesPane());
    EXPECT_EQ(toggle->text(), "Show notes");
    EXPECT_EQ(toggle->toolTip(), "Show notes (Ctrl+Alt+0)");
    EXPECT_EQ(spoken(), "Hidden");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "Show notes");
    EXPECT_EQ(world.defaults.boolValue("showNotesPane"), false);
    world.scheduler.advance(1);
    EXPECT_EQ(view->settingsGearTrailingPadding(), gearPadding(false));

    // A new window reads the stored setting.
    open();
    EXPECT_FALSE(view->showNotesPane());
    view->toggleNotesPane();
    world.scheduler.advance(1);
    EXPECT_EQ(view->settingsGearTrailingPadding(), gearPadding(true));
    // The notes pane region shows only with a pane in it and while toggled on.
    auto *pane = new QWidget;
    view->setRegionWidget(DayReplayView::Region::notesPane, pane);
    EXPECT_TRUE(pane->isVisible());
    view->toggleNotesPane();
    world.scheduler.advance(1);
    EXPECT_FALSE(pane->isVisible());
    view->toggleNotesPane();
    world.scheduler.advance(1);
    // A day without slots keeps the gear in the corner.
    view->stepDay(-1);
    EXPECT_EQ(view->settingsGearTrailingPadding(), 16);
}

// The toggle's name says what a press does; it carries no checked state
// that could say the opposite ("Hide notes", checked, while they show).
TEST_F(DayReplayViewTest, TheNotesTogglesNameAndStateAgreeWithWhatShows) {
    makeModel();
    fillThreeSlots();
    open();
    QWidget *button = view->toolbar()->widgetForAction(view->toolbar()->notesToggle());
    ASSERT_NE(button, nullptr);
    for (bool shown : {true, false, true}) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(view->showNotesPane(), shown);
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(element->text(QAccessible::Name), shown ? "Hide notes" : "Show notes");
        EXPECT_FALSE(element->state().checkable);
        EXPECT_FALSE(element->state().checked);
        element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        world.scheduler.advance(1);
    }
}

TEST_F(DayReplayViewTest, TheNotesPaneSlidesAndFadesInTheReplaySpringAndTheGearMovesAlong) {
    makeModel();
    fillThreeSlots();
    open();
    QWidget *region = view->regionContainer(DayReplayView::Region::notesPane);
    view->setRegionWidget(DayReplayView::Region::notesPane, new QWidget);
    ASSERT_TRUE(region->isVisible());
    EXPECT_EQ(region->width(), DayReplayView::notesPaneRegionWidth);
    // The pane's opacity as drawn: an effect only while it fades.
    const auto opacity = [&] {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(region->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    EXPECT_EQ(region->graphicsEffect(), nullptr);

    // Closing: the region narrows and fades, the gear follows, then all settle.
    view->setShowNotesPane(false);
    EXPECT_EQ(region->width(), DayReplayView::notesPaneRegionWidth) << "nothing jumps at the start";
    world.scheduler.advance(0.06);
    const int partWay = region->maximumWidth();
    EXPECT_GT(partWay, 0);
    EXPECT_LT(partWay, DayReplayView::notesPaneRegionWidth);
    EXPECT_GT(opacity(), 0);
    EXPECT_LT(opacity(), 1);
    EXPECT_GT(view->settingsGearTrailingPadding(), gearPadding(false));
    EXPECT_LT(view->settingsGearTrailingPadding(), gearPadding(true));
    EXPECT_TRUE(region->isVisible());
    world.scheduler.advance(replaySpringDurationMs() / 1000.0);
    EXPECT_FALSE(region->isVisible());
    EXPECT_EQ(view->notesPaneReveal(), 0);
    EXPECT_EQ(view->settingsGearTrailingPadding(), gearPadding(false));

    // Opening the same way back.
    view->setShowNotesPane(true);
    EXPECT_TRUE(region->isVisible() || view->notesPaneReveal() == 0);
    world.scheduler.advance(0.06);
    EXPECT_TRUE(region->isVisible());
    EXPECT_GT(region->maximumWidth(), 0);
    EXPECT_LT(region->maximumWidth(), DayReplayView::notesPaneRegionWidth);
    EXPECT_GT(opacity(), 0);
    EXPECT_LT(opacity(), 1);
    world.scheduler.advance(1);
    EXPECT_EQ(region->maximumWidth(), DayReplayView::notesPaneRegionWidth);
    EXPECT_EQ(region->graphicsEffect(), nullptr) << "drawn plainly once shown";
    EXPECT_EQ(view->settingsGearTrailingPadding(), gearPadding(true));

    // Under reduced motion it does not slide: it fades out at its full
    // width, then goes; and fades in at its full width.
    world.desktopPrefs.setReduceMotion(true);
    for (const bool shown : {false, true}) {
        view->setShowNotesPane(shown);
        EXPECT_TRUE(region->isVisible()) << shown;
        world.scheduler.advance(0.06);
        EXPECT_TRUE(region->isVisible()) << shown;
        EXPECT_EQ(region->maximumWidth(), DayReplayView::notesPaneRegionWidth) << shown;
        EXPECT_GT(opacity(), 0) << shown;
        EXPECT_LT(opacity(), 1) << shown;
        world.scheduler.advance(1);
        EXPECT_EQ(region->isVisible(), shown);
        EXPECT_EQ(view->settingsGearTrailingPadding(), gearPadding(shown)) << shown;
    }
}

TEST_F(DayReplayViewTest, SaveBannerShowsForEightSecondsFromItsLatestText) {
    makeModel();
    fillThreeSlots();
    open();
    CheckInSaveBanner *banner = view->saveBanner();
    EXPECT_FALSE(banner->isVisible());

    model->setCheckInSaveBanner(QStringLiteral("Saved to 09:00 – 09:15"));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), "Saved to 09:00 – 09:15");
    EXPECT_EQ(banner->objectName(), "replay.checkInSaveBanner");
    EXPECT_EQ(banner->y(), 10);
    world.scheduler.advance(5);
    // The same text again does not extend the time.
    model->setCheckInSaveBanner(QStringLiteral("Saved to 09:00 – 09:15"));
    world.scheduler.advance(2.9);
    EXPECT_TRUE(model->checkInSaveBanner().has_value());
    world.scheduler.advance(0.2);
    EXPECT_FALSE(model->checkInSaveBanner().has_value());
    EXPECT_FALSE(banner->isVisible());

    // A newer text within the 8 seconds shows for a full 8 seconds of its own.
    model->setCheckInSaveBanner(QStringLiteral("A"));
    world.scheduler.advance(5);
    model->setCheckInSaveBanner(QStringLiteral("B"));
    world.scheduler.advance(5);
    EXPECT_EQ(model->checkInSaveBanner(), QStringLiteral("B")) << "the older wait never clears a newer text";
    world.scheduler.advance(3.1);
    EXPECT_FALSE(model->checkInSaveBanner().has_value());

    // A tap dismisses it.
    model->setCheckInSaveBanner(QStringLiteral("C"));
    QTest::mouseClick(banner, Qt::LeftButton);
    EXPECT_FALSE(model->checkInSaveBanner().has_value());

    // Closing the window while it shows clears it.
    model->setCheckInSaveBanner(QStringLiteral("D"));
    window->close();
    EXPECT_FALSE(model->checkInSaveBanner().has_value());
}

TEST_F(DayReplayViewTest, TheOpenBreakdownShowsTheDayAsItIsNow) {
    makeModel();
    fillThreeSlots(); // seven stills of Xcode today
    {
        QList<StillSample> all = model->samples();
        all.append(still(at(9, 0).addingTimeInterval(-86400), "Safari"));
        model->replaceStills(all);
    }
    open();
    KindLegend *chip = view->timeline()->legend();
    ASSERT_TRUE(chip->isVisible());
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(model->showsBreakdown());
    const QPointer<KindBreakdown> popup = chip->popup();
    ASSERT_TRUE(popup && popup->isVisible());
    const auto rows = [&] {
        QStringList names;
        for (const QWidget *row : popup->findChildren<QWidget *>(QRegularExpression("^breakdown\\.row\\.")))
            names << row->accessibleName();
        return names;
    };
    EXPECT_EQ(rows(), (QStringList{"Coding, 100%, 7 stills, about 3 minutes 30 seconds",
                                   "Total, 7 stills, about 3 minutes 30 seconds"}));

    // A still recorded into the shown day.
    recordSmallStill(*model, world, at(9, 31, 30), "Slack");
    QApplication::processEvents();
    EXPECT_EQ(rows(), (QStringList{"Coding, 88%, 7 stills, about 3 minutes 30 seconds",
                                   "Communication, 13%, 1 still, about 30 seconds",
                                   "Total, 8 stills, about 4 minutes"}));

    // The day switched from the toolbar, then as the Day menu and scripts do.
    view->toolbar()->previousDayButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(rows(), (QStringList{"Web, 100%, 1 still, about 30 seconds",
                                   "Total, 1 still, about 30 seconds"}));
    model->selectDay(Date(kDay));
    QApplication::processEvents();
    EXPECT_EQ(rows().size(), 3);
    ASSERT_TRUE(popup && popup->isVisible());
    EXPECT_EQ(chip->popup(), popup.data());

    // A day without stills has nothing to break down: the popup closes.
    model->selectDay(Date(kDay - 2 * 86400));
    QApplication::processEvents();
    EXPECT_FALSE(model->showsBreakdown());
    EXPECT_EQ(chip->popup(), nullptr);
    EXPECT_FALSE(popup && popup->isVisible());
}

TEST_F(DayReplayViewTest, TheSaveBannerNamesEachSlotByItsStartAndGrain) {
    makeModel();
    fillThreeSlots();
    open();
    const QList<ReplaySegment> segments = view->session().segments();
    ASSERT_EQ(segments.size(), 3);
    ASSERT_EQ(segments[0].timeLabel, "09:00 – 09:01"); // the row shows its stills' span

    // The banner names the whole slot, whatever span its stills cover.
    model->setSlotNote(QStringLiteral("answer"), at(9, 0), at(9, 0, 45), true);
    model->showCheckInSaveBanner({at(9, 0, 45)});
    EXPECT_EQ(model->checkInSaveBanner(), "Saved to 09:00 – 09:15");
    model->showCheckInSaveBanner({at(9, 15, 10), at(9, 0, 45), at(11, 0)});
    EXPECT_EQ(model->checkInSaveBanner(), "Saved to 3 slots: 09:15 – 09:30, 09:00 – 09:15, 11:00 – 11:15");
}

TEST_F(DayReplayViewTest, DateChangeKeepsTheSelectionWithinTheDayAndResetsItForAnother) {
    makeModel();
    fillThreeSlots();
    add({at(9, 0)}); // yesterday's stills
    {
        QList<StillSample> all = model->samples();
        all.append(still(Date(kDay - 86400 + 10 * 3600)));
        all.append(still(Date(kDay - 86400 + 11 * 3600)));
        model->replaceStills(all);
    }
    open();
    view->session().select(segmentID(0));
    view->session().setStillIndex(1);
    // Midday of the same day: the selection stays.
    view->handleSelectedDateChange(at(12, 0));
    EXPECT_EQ(selection(), (std::pair<qsizetype, qsizetype>{0, 1}));
    // Another day: its last slot, first still.
    model->selectDay(Date(kDay - 86400));
    EXPECT_EQ(view->session().day(), Date(kDay - 86400));
    EXPECT_EQ(selection(), (std::pair<qsizetype, qsizetype>{1, 0}));
}

TEST_F(DayReplayViewTest, ReloadsWhenAStillIsRecordedAndAnotherPrunedInOneChange) {
    makeModel();
    fillThreeSlots();
    open();
    ASSERT_EQ(view->session().segments().size(), 3);
    // The oldest slot's stills go and a new slot's still comes: the number of
    // stills stays the same.
    QList<StillSample> all = model->samples();
    const qsizetype count = all.size();
    all.erase(all.begin(), all.begin() + 3);
    all.append({still(at(9, 45)), still(at(9, 45, 30)), still(at(9, 46))});
    ASSERT_EQ(all.size(), count);
    model->replaceStills(all);
    ASSERT_EQ(view->session().segments().size(), 3);
    EXPECT_EQ(view->session().segments().first().start, at(9, 15));
    EXPECT_EQ(view->session().segments().last().start, at(9, 45));

    // A note change reloads as well (the note-only slot appears).
    model->setSlotNote(QStringLiteral("Planning"), Date(kDay), at(11, 0), true);
    EXPECT_EQ(view->session().segments().last().start, at(11, 0));
}

namespace {

// The layout requests and paints the window's widgets get.
class WindowEvents : public QObject {
public:
    WindowEvents() { qApp->installEventFilter(this); }
    ~WindowEvents() override { qApp->removeEventFilter(this); }
    QList<QPointer<QWidget>> laidOut;
    QList<QPointer<QWidget>> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            if (event->type() == QEvent::LayoutRequest)
                laidOut.append(widget);
            else if (event->type() == QEvent::Paint)
                painted.append(widget);
        }
        return false;
    }
};

} // namespace

// A still recorded into the slot on screen lays out nothing outside that
// slot's row and leaves the toolbar as it is drawn; the day menu still
// follows a change of the days it offers.
TEST_F(DayReplayViewTest, ARecordedStillLaysOutOnlyItsRowAndLeavesTheToolbarAlone) {
    makeModel();
    fillThreeSlots();
    open();
    world.scheduler.advance(1);
    // Until the shown window has nothing left to lay out or draw.
    for (int pass = 0; pass < 20; ++pass) {
        WindowEvents settling;
        QApplication::processEvents();
        if (settling.laidOut.isEmpty() && settling.painted.isEmpty())
            break;
    }
    const DayTitlePicker *picker = view->toolbar()->dayPicker();
    ASSERT_EQ(picker->count(), 1);
    const qint64 titleBuilds = picker->titleBuilds();
    RecapSlotRow *lastRow = view->slotListView()->row(segmentID(2));
    ASSERT_NE(lastRow, nullptr);

    {
        WindowEvents events;
        recordSmallStill(*model, world, at(9, 31, 30), "Xcode");
        QApplication::processEvents();
        ASSERT_EQ(view->session().segments().at(2).stills.size(), 3);
        for (const QPointer<QWidget> &widget : std::as_const(events.laidOut)) {
            if (widget)
                EXPECT_TRUE(widget == lastRow || lastRow->isAncestorOf(widget))
                    << "laid out: " << widget->metaObject()->className() << " "
                    << widget->objectName().toStdString();
        }
        for (const QPointer<QWidget> &widget : std::as_const(events.painted)) {
            if (widget)
                EXPECT_FALSE(widget == view->toolbar() || view->toolbar()->isAncestorOf(widget))
                    << "painted: " << widget->objectName().toStdString();
        }
    }
    EXPECT_EQ(picker->count(), 1);
    EXPECT_EQ(picker->titleBuilds(), titleBuilds) << "the same days are not titled again";

    // A still of another day brings that day into the menu.
    add({Date(kDay - 86400 + 3600)});
    ASSERT_EQ(picker->count(), 2);
    EXPECT_GT(picker->titleBuilds(), titleBuilds);
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(Date(picker->itemData(1).toDouble()), Date(kDay - 86400));
}

// While the window is minimised, or hidden after it was shown, a still
// recorded keeps the session current but lays out nothing; the window shows
// it when it comes back, as it would have had it stayed open. A jump asked
// for meanwhile scrolls nothing until then, and then shows its slot.
class PutAwayWindowTest : public DayReplayViewTest, public ::testing::WithParamInterface<bool> {
protected:
    bool minimises() const { return GetParam(); }
    void putAway() {
        if (minimises())
            window->showMinimized();
        else
            window->hide();
        QApplication::processEvents();
    }
    void bringBack() {
        if (minimises())
            window->showNormal();
        else
            window->show();
        QApplication::processEvents();
    }
};

TEST_P(PutAwayWindowTest, AStillRecordedMeanwhileIsLaidOutWhenTheWindowComesBack) {
    makeModel();
    fillThreeSlots();
    open();
    world.scheduler.advance(1);
    QApplication::processEvents();
    SlotListView *list = view->slotListView();
    TimelineStrip *strip = view->timeline()->strip();
    auto *notes = qobject_cast<DayNotesPane *>(view->regionWidget(DayReplayView::Region::notesPane));
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(strip->model(), view->session().timeline());
    const DayTimelineModel drawn = strip->model();
    const qint64 timelineBuilds = view->session().timelineBuilds();

    putAway();
    {
        WindowEvents events;
        recordSmallStill(*model, world, at(9, 45), "Xcode");
        recordSmallStill(*model, world, at(9, 45, 30), "Mail");
        model->setSlotNote(QStringLiteral("Review"), Date(kDay), at(9, 45), true);
        world.scheduler.advance(1);
        QApplication::processEvents();
        // The session follows the model: a fourth slot, selected.
        ASSERT_EQ(view->session().segments().size(), 4);
        EXPECT_EQ(view->session().slotIndex(), 3);
        EXPECT_EQ(view->session().segments().at(3).stills.size(), 2);
        // The window does not, nor is its timeline built.
        EXPECT_TRUE(list->rowRect(segmentID(3)).isNull());
        EXPECT_EQ(list->row(segmentID(3)), nullptr);
        EXPECT_EQ(strip->model(), drawn);
        EXPECT_TRUE(notes->notes().isEmpty());
        EXPECT_EQ(view->session().timelineBuilds(), timelineBuilds);
        for (const QPointer<QWidget> &widget : std::as_const(events.laidOut))
            if (widget && (widget == view || view->isAncestorOf(widget)))
                ADD_FAILURE() << "laid out: " << widget->metaObject()->className() << " "
                              << widget->objectName().toStdString();
    }
    // Read (as scripting does), the timeline is the one of the last still.
    world.clock.setNow(at(15, 0));
    EXPECT_EQ(view->session().timeline(),
              DayTimelineModel::build(Date(kDay), view->session().segments(), at(9, 45, 30)));
    EXPECT_EQ(view->session().timelineBuilds(), timelineBuilds + 1);

    bringBack();
    EXPECT_EQ(strip->model(), view->session().timeline());
    ASSERT_EQ(notes->notes().size(), 1);
    EXPECT_EQ(notes->notes().first().text, "Review");
    EXPECT_EQ(view->session().slotIndex(), 3);
    const QRect last = list->rowRect(segmentID(3));
    EXPECT_FALSE(last.isNull());
    RecapSlotRow *row = list->row(segmentID(3));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->input().segment, view->session().segments().at(3));
    EXPECT_TRUE(row->input().selected);
    // The list ends at the new slot, which is the slot in view.
    EXPECT_EQ(list->verticalScrollBar()->value(), last.bottom() + 1 - list->viewport()->height());
    EXPECT_EQ(view->mostVisibleSegmentID(), segmentID(3));

    putAway();
    const int offset = list->verticalScrollBar()->value();
    view->session().jumpToSlot(0);
    world.scheduler.advance(1);
    QApplication::processEvents();
    EXPECT_EQ(view->session().slotIndex(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), offset);
    bringBack();
    const QRect first = list->rowRect(segmentID(0));
    const int shown = list->verticalScrollBar()->value();
    EXPECT_NE(shown, offset);
    EXPECT_LE(shown, first.top());
    EXPECT_GE(shown + list->viewport()->height(), first.bottom() + 1);
}

INSTANTIATE_TEST_SUITE_P(MinimisedOrHidden, PutAwayWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Minimised" : "Hidden");
                         });

// Sideways scrolling over a slot's stills as X11 delivers it: angle deltas
// only, no pixels, no phases. A wheel steps once per notch; a touchpad's
// fractions of a notch step by the travel of the swipe, and a
// high-resolution wheel's notch, given in eighths, steps once.
TEST_F(DayReplayViewTest, ATouchpadSwipeStepsByItsTravelAndAWheelByItsNotches) {
    makeModel();
    QList<StillSample> stills;
    for (int i = 0; i < 12; ++i)
        stills.append(still(at(9, 0, 20 * i)));
    model->replaceStills(stills);
    open();
    world.scheduler.advance(1);
    RecapSlotRow *row = view->slotListView()->row(segmentID(0));
    ASSERT_NE(row, nullptr);
    auto *area = row->findChild<QWidget *>(QStringLiteral("replay.stillCarousel"));
    ASSERT_NE(area, nullptr);
    const auto swipe = [&](const QList<QPoint> &angles, Qt::KeyboardModifiers mods) {
        const QPointF local(area->width() / 2.0, area->height() / 2.0);
        for (const QPoint &angle : angles) {
            QWheelEvent e(local, area->mapToGlobal(local), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase,
                          false);
            QApplication::sendEvent(area, &e);
            world.scheduler.advance(0.01);
        }
    };
    QList<QPoint> touchpad; // 80 px of travel
    for (int i = 0; i < 20; ++i)
        touchpad.append({-24 - 4 * (i % 5), 0});
    const struct {
        const char *what;
        QList<QPoint> angles;
        Qt::KeyboardModifiers mods;
        qsizetype steps;
    } cases[] = {
        {"touchpad swipe", touchpad, Qt::NoModifier, 2},
        {"high-resolution wheel notch", QList<QPoint>(8, {-15, 0}), Qt::NoModifier, 1},
        {"high-resolution vertical notch with Shift", QList<QPoint>(8, {0, -15}), Qt::ShiftModifier, 1},
        {"three wheel notches", QList<QPoint>(3, {-120, 0}), Qt::NoModifier, 3},
    };
    for (const auto &c : cases) {
        view->session().setStillIndex(0);
        swipe(c.angles, c.mods);
        world.scheduler.advance(1); // the gesture ends
        EXPECT_EQ(view->session().stillIndex(), c.steps) << c.what;
    }
}

// --- The note after a jump ---

// Puts the keyboard in a slot's note with a click on it.
static void clickNote(RecapSlotRow *row) {
    ASSERT_NE(row, nullptr);
    auto *note = row->findChild<SlotNoteField *>();
    ASSERT_NE(note, nullptr);
    QTest::mouseClick(note, Qt::LeftButton, {}, note->capsuleRect().center().toPoint());
}

// Letters typed where the keyboard is, as the user types them.
static void type(QWidget *window, const QString &text) {
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClicks(focus ? focus : window, text);
}

// After a jump far from the slot being written in, by any route, the
// jumped-to slot's note takes what the user types next.
TEST_F(DayReplayViewTest, AfterAJumpFarAwayTheSlotsNoteTakesWhatIsTyped) {
    makeModel();
    model->replaceStills(sixteenSlots(Date(kDay)) + sixteenSlots(Date(kDay - 86400)));
    const Date first = at(9, 0);
    model->setSlotNote(QStringLiteral("Standup"), Date(kDay), first, true);
    const struct {
        const char *route;
        std::function<void()> jump;
        Date slot;
    } routes[] = {
        {"timeline click", [this] {
             TimelineStrip *strip = view->timeline()->strip();
             for (int y = 0; y < strip->height(); ++y)
                 if (timeline_geometry::slotAt(strip->model(), y, strip->height()) == segmentID(0)) {
                     QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, y));
                     return;
                 }
             ADD_FAILURE() << "the first slot is not on the timeline";
         }, first},
        {"notes pane link", [this] {
             auto *link = view->findChild<QPushButton *>(QStringLiteral("notes.slotLink"));
             ASSERT_NE(link, nullptr);
             QTest::mouseClick(link, Qt::LeftButton);
         }, first},
        {"scripted show slot", [this] { view->session().jumpToSlot(0); }, first},
        // Saved while another day shows: that day's slot is shown.
        {"check-in", [this] {
             view->stepDay(-1);
             world.scheduler.advance(1);
             model->showCheckInSaveBanner({at(12, 45)});
         }, at(12, 45)},
    };
    for (const auto &r : routes) {
        SCOPED_TRACE(r.route);
        model->selectDay(Date(kDay));
        open();
        world.scheduler.advance(1);
        EXPECT_EQ(keyboardPlace(view), "slot 15") << "as the window opens";
        clickNote(view->slotListView()->row(segmentID(15)));
        ASSERT_EQ(keyboardPlace(view), "slot 15");
        r.jump();
        world.scheduler.advance(1);
        QApplication::processEvents();
        const QString before = model->slotNote(Date(kDay), r.slot);
        const QString typed = QStringLiteral("After the %1").arg(QLatin1String(r.route));
        type(window.get(), typed);
        EXPECT_EQ(model->slotNote(Date(kDay), r.slot).toStdString(), (before + typed).toStdString());
    }
}

// A request that a slot's note take the keyboard waits for that slot's
// field to come on screen, also while a hidden row still holds the slot;
// with a screen reader running only the request gives the note the keyboard.
TEST_F(DayReplayViewTest, ANoteFocusRequestWaitsForItsSlotToComeOnScreen) {
    world.desktopPrefs.setScreenReaderRunning(true);
    makeModel();
    model->replaceStills(sixteenSlots(Date(kDay)));
    open();
    world.scheduler.advance(1);
    SlotListView *list = view->slotListView();
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    ASSERT_EQ(list->row(segmentID(15)), nullptr) << "the last slot's row is out of view";
    const QList<RecapSlotRow *> hidden = list->findChildren<RecapSlotRow *>();
    ASSERT_TRUE(std::any_of(hidden.begin(), hidden.end(), [&](RecapSlotRow *row) {
        return row->isHidden() && row->segmentID() == segmentID(15);
    })) << "a hidden row kept for reuse still holds it";

    view->session().setNoteFocusRequest(at(12, 45));
    EXPECT_EQ(view->session().noteFocusRequest(), at(12, 45));
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_EQ(view->session().noteFocusRequest(), std::nullopt);
    type(window.get(), QStringLiteral("Review"));
    EXPECT_EQ(model->slotNote(Date(kDay), at(12, 45)).toStdString(), "Review");
}

// A slot opened while the window was minimised takes the keyboard when the
// window is back, as it does in an open window.
TEST_F(DayReplayViewTest, ASlotOpenedWhileMinimisedTakesTheKeyboardWhenTheWindowIsBack) {
    makeModel();
    model->replaceStills(sixteenSlots(Date(kDay)));
    open();
    world.scheduler.advance(1);
    clickNote(view->slotListView()->row(segmentID(15)));
    ASSERT_EQ(keyboardPlace(view), "slot 15");
    window->showMinimized();
    QApplication::processEvents();
    recordSmallStill(*model, world, at(13, 0), "Xcode");
    world.scheduler.advance(1);
    window->showNormal();
    window->activateWindow();
    QApplication::processEvents();
    world.scheduler.advance(1);
    type(window.get(), QStringLiteral("Later"));
    EXPECT_EQ(model->slotNote(Date(kDay), at(13, 0)).toStdString(), "Later");
    EXPECT_EQ(model->slotNote(Date(kDay), at(12, 45)).toStdString(), "");
}

// --- A new day ---

// Another day with as many slots but a taller list (breaks between them)
// shows its last slot, and so does the way back.
TEST_F(DayReplayViewTest, ANewDayWithAsManySlotsButATallerListShowsItsLastSlot) {
    makeModel();
    QList<StillSample> stills;
    for (int i = 0; i < 4; ++i) {
        // Today: four slots without a break; yesterday: four hours apart.
        for (int minute : {0, 4, 8, 12})
            stills.append(still(at(9, 15 * i + minute)));
        stills.append(still(Date(kDay - 86400 + (9 + 2 * i) * 3600.0)));
    }
    model->replaceStills(stills);
    open();
    world.scheduler.advance(1);
    SlotListView *list = view->slotListView();
    ASSERT_TRUE(list->breakRows().isEmpty());
    for (int by : {-1, +1}) {
        view->stepDay(by);
        QApplication::processEvents();
        world.scheduler.advance(1);
        ASSERT_EQ(view->session().segments().size(), 4);
        EXPECT_EQ(list->breakRows().size(), by < 0 ? 3 : 0);
        const QRect last = list->rowRect(segmentID(3));
        EXPECT_EQ(list->verticalScrollBar()->value(), last.bottom() + 1 - list->viewport()->height()) << by;
        EXPECT_EQ(view->mostVisibleSegmentID(), segmentID(3)) << by;
    }
}

TEST_F(DayReplayViewTest, MoveSlotStartsFromTheSlotInViewAndConsumesMovesPastTheEnds) {
    makeModel();
    EXPECT_FALSE(open().moveSlot(1)) << "no slots";
    fillThreeSlots();
    EXPECT_FALSE(view->moveSlot(0));
    EXPECT_TRUE(view->moveSlot(1)) << "past the last slot: consumed";
    EXPECT_EQ(selection().first, 2);
    EXPECT_TRUE(view->moveSlot(-1));
    EXPECT_EQ(selection().first, 1);
    EXPECT_EQ(view->mostVisibleSegmentID(), segmentID(1));
    EXPECT_EQ(view->slotScrollRequest(), segmentID(1));
    EXPECT_TRUE(view->isSuppressingMostVisible());
    // A second quick move starts from the requested slot.
    view->setMostVisibleSegmentID(segmentID(2));
    EXPECT_TRUE(view->moveSlot(-1));
    EXPECT_EQ(selection().first, 0);
    world.scheduler.advance(0.6);
    EXPECT_FALSE(view->isSuppressingMostVisible());
    // A jump to the slot already requested asks for the scroll again.
    int requests = 0;
    QObject::connect(view, &DayReplayView::slotScrollRequestChanged, [&] { ++requests; });
    view->followSlotJump(segmentID(0));
    EXPECT_EQ(requests, 2);
    // The session's jumps are followed.
    view->session().jumpToSlot(2);
    EXPECT_EQ(view->mostVisibleSegmentID(), segmentID(2));
}

// --- Keys ---

struct KeyRow {
    const char *name;
    int key;
    Qt::KeyboardModifiers mods;
    bool editing;      // a note field has the focus
    bool settings;     // the settings show
    bool confirming;   // a delete confirmation is pending
    // Expected:
    std::pair<qsizetype, qsizetype> selection;
    bool asksToDelete;
    bool reachesText;  // the note field acted on the key
    int dayMenu;       // times the Day menu's previous-day item fired
};

class ReplayKeyTable : public DayReplayViewTest, public ::testing::WithParamInterface<KeyRow> {};

constexpr auto none = Qt::NoModifier;
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto alt = Qt::AltModifier;

TEST_P(ReplayKeyTable, Key) {
    const KeyRow &row = GetParam();
    makeModel();
    fillThreeSlots();
    open();
    // The Day menu's items, as the shell's menus hold them.
    QAction previousDay(window.get());
    previousDay.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    window->addAction(&previousDay);
    int dayMenu = 0;
    QObject::connect(&previousDay, &QAction::triggered, [&] { ++dayMenu; });
    QAction nextDay(window.get());
    nextDay.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    window->addAction(&nextDay);

    // A note field stands in for the slot row's.
    auto *note = new QLineEdit(QStringLiteral("note text"));
    view->setRegionWidget(DayReplayView::Region::slotList, note);
    QWidget *target = view;
    if (row.editing) {
        note->setFocus();
        note->setCursorPosition(4);
        target = note;
    } else {
        view->setFocus();
    }
    if (row.confirming) {
        QTest::keyClick(target, Qt::Key_Delete, Qt::AltModifier);
        ASSERT_EQ(view->pendingDelete().size(), 1);
    }
    if (row.settings)
        model->setShowsSettings(true);
    const QString text = note->text();
    const int cursor = note->cursorPosition();
    const qsizetype pending = view->pendingDelete().size();

    QTest::keyClick(target, Qt::Key(row.key), row.mods);

    EXPECT_EQ(selection(), row.selection);
    EXPECT_EQ(view->pendingDelete().size() > pending, row.asksToDelete);
    EXPECT_EQ(note->text() != text || note->cursorPosition() != cursor || note->hasSelectedText(), row.reachesText);
    EXPECT_EQ(dayMenu, row.dayMenu);
    if (row.asksToDelete) {
        ASSERT_TRUE(view->deleteConfirmation());
        EXPECT_EQ(view->deleteConfirmation()->windowModality(), Qt::WindowModal);
    }
    if (view->deleteConfirmation())
        view->cancelDelete();
    model->setShowsSettings(false);
}

using P = std::pair<qsizetype, qsizetype>;
INSTANTIATE_TEST_SUITE_P(
    DayReplayView, ReplayKeyTable,
    ::testing::Values(
        // key, mods, editing, settings, confirming -> selection, asks, text, day menu
        KeyRow{"RightSteps", Qt::Key_Right, none, false, false, false, P{2, 1}, false, false, 0},
        KeyRow{"LeftWraps", Qt::Key_Left, none, false, false, false, P{2, 1}, false, false, 0},
        KeyRow{"ShiftRightIgnored", Qt::Key_Right, shift, false, false, false, P{2, 0}, false, false, 0},
        KeyRow{"CtrlLeftGoesToTheDayMenu", Qt::Key_Left, ctrl, false, false, false, P{2, 0}, false, false, 1},
        KeyRow{"UpMovesASlot", Qt::Key_Up, none, false, false, false, P{1, 0}, false, false, 0},
        KeyRow{"DownPastTheLastIsConsumed", Qt::Key_Down, none, false, false, false, P{2, 0}, false, false, 0},
        KeyRow{"AltUpIgnored", Qt::Key_Up, alt, false, false, false, P{2, 0}, false, false, 0},
        KeyRow{"BackspaceAsks", Qt::Key_Backspace, none, false, false, false, P{2, 0}, true, false, 0},
        KeyRow{"DeleteAsks", Qt::Key_Delete, none, false, false, false, P{2, 0}, true, false, 0},
        KeyRow{"AltDeleteAsks", Qt::Key_Delete, alt, false, false, false, P{2, 0}, true, false, 0},
        KeyRow{"CtrlBackspaceIgnored", Qt::Key_Backspace, ctrl, false, false, false, P{2, 0}, false, false, 0},
        KeyRow{"ShiftDeleteIgnored", Qt::Key_Delete, shift, false, false, false, P{2, 0}, false, false, 0},
        KeyRow{"AltBackspaceIgnored", Qt::Key_Backspace, alt, false, false, false, P{2, 0}, false, false, 0},
        KeyRow{"EditingRightStepsTheStill", Qt::Key_Right, none, true, false, false, P{2, 1}, false, false, 0},
        KeyRow{"EditingUpMovesASlot", Qt::Key_Up, none, true, false, false, P{1, 0}, false, false, 0},
        KeyRow{"EditingShiftRightSelectsText", Qt::Key_Right, shift, true, false, false, P{2, 0}, false, true, 0},
        KeyRow{"EditingBackspaceEditsTheNote", Qt::Key_Backspace, none, true, false, false, P{2, 0}, false, true, 0},
        // The desktops' own text-editing keys edit the note; only the delete-
        // still key asks from a note.
        KeyRow{"EditingDeleteEditsTheNote", Qt::Key_Delete, none, true, false, false, P{2, 0}, false, true, 0},
        KeyRow{"EditingCtrlBackspaceDeletesAWord", Qt::Key_Backspace, ctrl, true, false, false, P{2, 0}, false, true, 0},
        KeyRow{"EditingCtrlDeleteDeletesAWord", Qt::Key_Delete, ctrl, true, false, false, P{2, 0}, false, true, 0},
        KeyRow{"EditingShiftDeleteIsNotAsked", Qt::Key_Delete, shift, true, false, false, P{2, 0}, false, false, 0},
        KeyRow{"EditingAltDeleteAsks", Qt::Key_Delete, alt, true, false, false, P{2, 0}, true, false, 0},
        KeyRow{"EditingCtrlLeftGoesToTheDayMenu", Qt::Key_Left, ctrl, true, false, false, P{2, 0}, false, false, 1},
        KeyRow{"EditingLetterTypes", Qt::Key_A, none, true, false, false, P{2, 0}, false, true, 0},
        KeyRow{"SettingsRightIgnored", Qt::Key_Right, none, false, true, false, P{2, 0}, false, false, 0},
        KeyRow{"SettingsEditingRightMovesTheCaret", Qt::Key_Right, none, true, true, false, P{2, 0}, false, true, 0},
        KeyRow{"SettingsDeleteIgnored", Qt::Key_Delete, none, false, true, false, P{2, 0}, false, false, 0},
        KeyRow{"ConfirmingRightIgnored", Qt::Key_Right, none, false, false, true, P{2, 0}, false, false, 0},
        KeyRow{"ConfirmingUpIgnored", Qt::Key_Up, none, false, false, true, P{2, 0}, false, false, 0}),
    [](const ::testing::TestParamInfo<KeyRow> &info) { return std::string(info.param.name); });

TEST_F(DayReplayViewTest, EditingUpAsksTheNewSlotsNoteToTakeTheFocus) {
    makeModel();
    fillThreeSlots();
    open();
    auto *note = new QPlainTextEdit(QStringLiteral("note"));
    view->setRegionWidget(DayReplayView::Region::notesPane, note);
    // The last slot in view, as the list settles on it.
    view->followSlotJump(segmentID(2));
    world.scheduler.advance(1);
    note->setFocus();
    QTest::keyClick(note, Qt::Key_Up);
    EXPECT_EQ(selection().first, 1);
    // The new slot's row takes the request at once when its note field is
    // there; otherwise the request waits for it.
    if (const auto request = view->session().noteFocusRequest()) {
        EXPECT_EQ(*request, at(9, 15));
    } else {
        RecapSlotRow *row = view->slotListView()->row(segmentID(1));
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isAncestorOf(QApplication::focusWidget()));
    }
    EXPECT_EQ(note->toPlainText(), "note");
}

TEST_F(DayReplayViewTest, KeysActOnTheSlotInViewAndSkipOtherWindowsAndTheToolbar) {
    makeModel();
    fillThreeSlots();
    open();
    view->setFocus();
    // Scrolled to the first slot: → selects it (first still), then steps.
    view->setMostVisibleSegmentID(segmentID(0));
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(selection(), (P{0, 1}));

    // The toolbar keeps its keys.
    view->toolbar()->dayPicker()->setFocus();
    QTest::keyClick(view->toolbar()->dayPicker(), Qt::Key_Right);
    EXPECT_EQ(selection(), (P{0, 1}));

    // Another window's keys pass and leave the key time alone.
    world.clock.advance(5);
    QWidget other;
    auto *field = new QLineEdit(&other);
    other.show();
    field->setFocus();
    const double before = ReplayKeyView::lastKeyDownTimestamp();
    QTest::keyClick(field, Qt::Key_Right);
    EXPECT_EQ(ReplayKeyView::lastKeyDownTimestamp(), before);
    EXPECT_EQ(selection(), (P{0, 1}));
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_EQ(ReplayKeyView::lastKeyDownTimestamp(), world.clock.monotonicSeconds());

    // Opening the settings removes the key monitor.
    model->setShowsSettings(true);
    EXPECT_EQ(view->keyMonitor(), nullptr);
    EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
    model->setShowsSettings(false);
    EXPECT_NE(view->keyMonitor(), nullptr);
}

// --- Deleting stills ---

TEST_F(DayReplayViewTest, DeletingTheFirstOfThreeShowsTheFormerSecondInItsPlace) {
    makeModel();
    fillThreeSlots();
    open();
    // The first slot scrolled into view: the keys act on it.
    view->followSlotJump(segmentID(0));
    world.scheduler.advance(1);
    const QUuid second = view->session().segments().at(0).stills.at(1).id;
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QMessageBox *box = view->deleteConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Delete this still?");
    EXPECT_EQ(box->informativeText(), "The screenshot from 09:00 is removed from this computer. This can't be undone.");
    EXPECT_EQ(box->defaultButton()->text(), "Delete");
    EXPECT_EQ(box->button(QMessageBox::Cancel), box->escapeButton());
    EXPECT_GE(box->width(), DayReplayView::deleteConfirmationWidth) << "not cramped: the title reads whole";
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->windowTitle()) * 2);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(view->pendingDelete().isEmpty());
    EXPECT_EQ(model->samples().size(), 6);
    EXPECT_EQ(selection(), (P{0, 0}));
    EXPECT_EQ(view->session().currentStill()->id, second);
}

TEST_F(DayReplayViewTest, DeletingTheLastOfThreeShowsTheNewLast) {
    makeModel();
    fillThreeSlots();
    open();
    view->followSlotJump(segmentID(0));
    world.scheduler.advance(1);
    view->session().setStillIndex(2);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backspace);
    ASSERT_TRUE(view->deleteConfirmation());
    view->deleteConfirmation()->findChild<QPushButton *>("replay.deleteConfirmation.delete")->click();
    EXPECT_EQ(selection(), (P{0, 1}));
    EXPECT_EQ(view->session().segments().at(0).stills.size(), 2);
}

TEST_F(DayReplayViewTest, CancellingKeepsTheStill) {
    makeModel();
    fillThreeSlots();
    open();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_TRUE(view->deleteConfirmation());
    QTest::keyClick(view->deleteConfirmation(), Qt::Key_Escape);
    EXPECT_TRUE(view->pendingDelete().isEmpty());
    EXPECT_EQ(model->samples().size(), 7);
}

TEST_F(DayReplayViewTest, DeletingTheOnlyStillOfASlotFollowsTheReload) {
    makeModel();
    add({at(9, 0), at(9, 0, 30), at(9, 15)});
    open();
    ASSERT_EQ(selection(), (P{1, 0}));
    view->confirmDelete({*view->session().currentStill()});
    ASSERT_EQ(view->session().segments().size(), 1);
    EXPECT_EQ(selection(), (P{0, 0}));
}

TEST_F(DayReplayViewTest, RestoredStillIndexStaysInsideASlotThatReplacedAVanishedOne) {
    makeModel();
    add({at(9, 0), at(9, 15), at(9, 15, 30), at(9, 16)});
    open();
    ASSERT_EQ(selection(), (P{1, 0}));
    view->session().setStillIndex(1);
    // While the confirmation showed, the slot's other stills went (pruned).
    QList<ReplayStill> shown{*view->session().currentStill()};
    QList<StillSample> kept;
    for (const StillSample &s : model->samples())
        if (s.capturedAt == at(9, 0) || s.id == shown.first().id)
            kept.append(s);
    model->replaceStills(kept);
    view->deletePending(shown, 1, 3);
    ASSERT_EQ(view->session().segments().size(), 1);
    EXPECT_EQ(selection(), (P{0, 0})) << "index 1 would point past the only still";
    EXPECT_TRUE(view->session().currentStill().has_value());
}

TEST_F(DayReplayViewTest, DeleteTextsCoverSeveralStills) {
    EXPECT_EQ(DayReplayView::deleteTitle(1), "Delete this still?");
    EXPECT_EQ(DayReplayView::deleteTitle(3), "Delete 3 stills?");
    EXPECT_FALSE(DayReplayView::deleteMessage({}).has_value());
    ReplayStill quarterPast;
    quarterPast.capturedAt = at(11, 15, 0);
    ReplayStill evening;
    evening.capturedAt = at(18, 23, 47);
    const struct {
        QList<ReplayStill> stills;
        QString message;
    } cases[] = {
        // The short time style: no seconds.
        {{quarterPast}, "The screenshot from 11:15 is removed from this computer. This can't be undone."},
        {{evening}, "The screenshot from 18:23 is removed from this computer. This can't be undone."},
        {{ReplayStill{}, ReplayStill{}}, "2 screenshots are removed from this computer. This can't be undone."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DayReplayView::deleteMessage(c.stills), c.message);
    // In the locale's short time style, its AM/PM marker included.
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(DayReplayView::deleteMessage({evening}),
              "The screenshot from 6:23 PM is removed from this computer. This can't be undone.");
    QLocale::setDefault(saved);
}

TEST_F(DayReplayViewTest, WindowIsFrontedOnceAndNamed) {
    makeModel();
    open();
    auto *chrome = view->findChild<ReplayWindowChrome *>();
    ASSERT_TRUE(chrome);
    EXPECT_TRUE(chrome->didOrderFront());
    window->setObjectName("renamed");
    chrome->update();
    EXPECT_EQ(window->objectName(), replayWindowIdentifier);
}

} // namespace
