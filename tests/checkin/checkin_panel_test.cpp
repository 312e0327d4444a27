#include "checkin/CheckInChromeButton.h"
#include "checkin/CheckInPanel.h"
#include "checkin/CheckInPresentation.h"
#include "checkin/CheckInPromptView.h"
#include "checkin/CheckInTextField.h"
#include "checkin/CheckInTokenReveal.h"
#include "checkin/PanelCheckInPresenter.h"
#include "platform/sim/SimWorld.h"
#include "PaintedRegion.h"
#include "core/DesktopPalette.h"
#include "core/TextContrast.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using Phase = CheckInPresentation::Phase;

namespace {

FocusCheckInController::Prompt prompt(const QString &title) {
    return {Date(1'700'000'000.0), title, std::nullopt, std::nullopt};
}

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(CheckInPresentation, NotifiesOnlyOnChangesExceptTheFieldProvider) {
    CheckInPresentation p(QStringLiteral("Q"), false);
    EXPECT_EQ(p.phase(), Phase::pill);
    EXPECT_EQ(p.fieldHeight(), 20);
    EXPECT_FALSE(p.visible());
    QSignalSpy text(&p, &CheckInPresentation::textChanged), title(&p, &CheckInPresentation::titleChanged),
        phase(&p, &CheckInPresentation::phaseChanged), height(&p, &CheckInPresentation::fieldHeightChanged),
        visible(&p, &CheckInPresentation::visibleChanged), reduce(&p, &CheckInPresentation::reduceMotionChanged),
        has(&p, &CheckInPresentation::hasFieldChanged), provider(&p, &CheckInPresentation::fieldStringChanged);
    p.setText(QString());
    p.setTitle(QStringLiteral("Q"));
    p.setPhase(Phase::pill);
    p.setFieldHeight(20);
    p.setVisible(false);
    p.setReduceMotion(false);
    p.setHasField(false);
    for (QSignalSpy *spy : {&text, &title, &phase, &height, &visible, &reduce, &has})
        EXPECT_EQ(spy->count(), 0);
    p.setFieldString([] { return QStringLiteral("live"); });
    p.setFieldString([] { return QStringLiteral("live"); });
    EXPECT_EQ(provider.count(), 2);

    p.setText(QStringLiteral("stored"));
    EXPECT_EQ(p.currentText(), "stored"); // the field has not bound itself yet
    p.setHasField(true);
    EXPECT_EQ(p.currentText(), "live");
    EXPECT_EQ(text.count(), 1);

    EXPECT_EQ(CheckInPresentation(QStringLiteral("Q"), true).phase(), Phase::input);
}

TEST(CheckInPanelPresenter, PanelSizes) {
    struct Case {
        double visibleWidth, titleWidth;
        QSize size;
    };
    const Case cases[] = {
        {1440, 300, {480, 196}}, {1440, 520, {600, 196}}, {1440, 519.2, {600, 196}},
        {400, 900, {368, 196}},  {400, 100, {368, 196}},  {20, 300, {1, 196}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelCheckInPresenter::panelSize(c.titleWidth, c.visibleWidth), c.size)
            << c.visibleWidth << " / " << c.titleWidth;
}

TEST(CheckInPanelPresenter, HitBoxesPerPhaseFromTheBottom) {
    const QSize bounds(480, 196);
    EXPECT_EQ(PanelCheckInPresenter::hitBox(Phase::pill, 20, bounds), QRect(204, 152, 72, 44));
    EXPECT_EQ(PanelCheckInPresenter::hitBox(Phase::question, 20, bounds), QRect(0, 140, 480, 56));
    EXPECT_EQ(PanelCheckInPresenter::hitBox(Phase::input, 20, bounds), QRect(0, 100, 480, 96));
    EXPECT_EQ(PanelCheckInPresenter::hitBox(Phase::input, 120, bounds), QRect(0, 0, 480, 196));
    EXPECT_EQ(PanelCheckInPresenter::hitBox(Phase::input, 38, bounds), QRect(0, 82, 480, 114));
}

TEST(CheckInTokenReveal, WordsAppearOnTheSchedulerAndFinishOnce) {
    SimWorld world;
    int finished = 0;
    auto reveal = std::make_unique<CheckInTokenReveal>(world.clock, world.scheduler, QStringLiteral("What  did\tyou work on"),
                                                       false, [&] { ++finished; });
    EXPECT_EQ(reveal->words(), (QStringList{"What", "did", "you", "work", "on"}));
    EXPECT_EQ(reveal->shownText(), "What did you work on");
    // Word k shows 0.075 * (k - 1) s after the start.
    const int expected[] = {1, 2, 3, 4, 5};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(reveal->visibleTokens(), expected[k]) << "at " << k * 0.075;
        world.scheduler.advance(0.075);
    }
    // Finished about 0.695 s after the start.
    world.scheduler.advance(0.319);
    EXPECT_EQ(finished, 0);
    world.scheduler.advance(0.002);
    EXPECT_EQ(finished, 1);
    world.scheduler.advance(5);
    EXPECT_EQ(finished, 1);
}

TEST(CheckInTokenReveal, TitleChangeRestartsAndCancelNeverFinishes) {
    SimWorld world;
    int finished = 0;
    auto reveal = std::make_unique<CheckInTokenReveal>(world.clock, world.scheduler, QStringLiteral("one two three"), false,
                                                       [&] { ++finished; });
    world.scheduler.advance(0.16);
    EXPECT_EQ(reveal->visibleTokens(), 3);
    reveal->setTitle(QStringLiteral("one two three")); // the same title: nothing
    EXPECT_EQ(reveal->visibleTokens(), 3);
    reveal->setTitle(QStringLiteral("four five"));
    EXPECT_EQ(reveal->visibleTokens(), 1);
    world.scheduler.advance(0.075);
    EXPECT_EQ(reveal->visibleTokens(), 2);
    world.scheduler.advance(0.3);
    EXPECT_EQ(finished, 0);
    world.scheduler.advance(0.1);
    EXPECT_EQ(finished, 1); // only the second run finished

    auto cancelled = std::make_unique<CheckInTokenReveal>(world.clock, world.scheduler, QStringLiteral("a b"), false,
                                                          [&] { ++finished; });
    world.scheduler.advance(0.1);
    cancelled.reset();
    world.scheduler.advance(5);
    EXPECT_EQ(finished, 1);

    auto blank = std::make_unique<CheckInTokenReveal>(world.clock, world.scheduler, QStringLiteral(" \t "), false,
                                                      [&] { ++finished; });
    EXPECT_TRUE(blank->words().isEmpty());
    world.scheduler.advance(0.31);
    EXPECT_EQ(finished, 1);
    world.scheduler.advance(0.02);
    EXPECT_EQ(finished, 2);

    auto reduced = std::make_unique<CheckInTokenReveal>(world.clock, world.scheduler, QStringLiteral("a b c"), true,
                                                        [&] { ++finished; });
    EXPECT_EQ(reduced->visibleTokens(), 3);
    world.scheduler.runDue();
    EXPECT_EQ(finished, 3);
}

struct NoteFieldRig {
    NoteFieldRig() {
        field = new CheckInTextField(world.scheduler, &host);
        field->setGeometry(0, 0, 300, 20);
        field->currentHeight = [this] { return height; };
        field->onHeight = [this](double h) {
            height = h;
            heights.append(h);
        };
        field->onSubmit = [this](const QString &text) { submitted.append(text); };
        host.resize(320, 200);
        host.show();
    }
    SimWorld world;
    QWidget host;
    CheckInTextField *field;
    double height = 20;
    QList<double> heights;
    QStringList submitted;
};

TEST(CheckInTextField, GrowsFrom20To120WithItsText) {
    NoteFieldRig t;
    EXPECT_EQ(t.field->targetHeight(), 20);
    t.field->measure();
    EXPECT_TRUE(t.heights.isEmpty()); // 20 already

    QTest::keyClicks(t.field, QStringLiteral("line"));
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(t.field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(t.field, QStringLiteral("third"));
    const double three = std::ceil(t.field->contentHeight());
    EXPECT_GT(three, 20);
    EXPECT_LT(three, 120);
    EXPECT_EQ(t.height, three);
    EXPECT_FALSE(t.field->allowsKnob());

    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(t.field, Qt::Key_Return, Qt::AltModifier);
        QTest::keyClicks(t.field, QStringLiteral("more"));
    }
    EXPECT_GT(t.field->contentHeight(), 120);
    EXPECT_EQ(t.height, 120);
    t.field->setFixedHeight(120);
    t.field->measure();
    EXPECT_TRUE(t.field->allowsKnob());

    // The knob shows on wheel input and goes 0.9 s after the last one.
    QWheelEvent wheel(QPointF(10, 10), t.field->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.field->viewport(), &wheel);
    EXPECT_TRUE(t.field->knobRevealed());
    t.world.scheduler.advance(0.89);
    EXPECT_TRUE(t.field->knobRevealed());
    t.world.scheduler.advance(0.02);
    EXPECT_FALSE(t.field->knobRevealed());

    t.field->selectAll();
    QTest::keyClick(t.field, Qt::Key_Delete);
    EXPECT_EQ(t.height, 20);
    t.field->setFixedHeight(20);
    t.field->measure();
    EXPECT_FALSE(t.field->allowsKnob());
    EXPECT_EQ(t.heights.last(), 20);
    EXPECT_TRUE(t.submitted.isEmpty());
}

// The card lets a little of the desktop through; the placeholder reads at
// 4.5:1 on it whatever lies behind, in the light scheme and the dark, and
// follows a change of scheme.
TEST(CheckInTextField, ThePlaceholderReadsOnTheCardOverAnyDesktop) {
    NoteFieldRig t;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const struct Case {
        const char *what;
        QPalette palette;
    } cases[] = {
        {"light", readablePalette(fusion->standardPalette())},
        {"dark", readablePalette(darkSchemePalette())},
        {"light again", readablePalette(fusion->standardPalette())},
    };
    for (const Case &c : cases) {
        t.host.setPalette(c.palette);
        QColor material = c.palette.color(QPalette::Window);
        material.setAlphaF(CheckInPromptView::materialOpacity);
        const QColor placeholder = t.field->palette().color(QPalette::PlaceholderText);
        for (const QColor desktop : {QColor(Qt::black), QColor(Qt::white)}) {
            const QColor card = composited(material, desktop);
            EXPECT_GE(contrastRatio(composited(placeholder, card), card), minimumTextContrast)
                << c.what << " over " << desktop.name().toStdString() << ": " << placeholder.name().toStdString();
        }
        // Still fainter than the text it stands in for.
        const QColor window = c.palette.color(QPalette::Window);
        EXPECT_LT(contrastRatio(composited(placeholder, window), window),
                  contrastRatio(c.palette.color(QPalette::Text), window)) << c.what;
    }
}

TEST(CheckInTextField, ReturnSubmitsModifiedReturnBreaksTheLine) {
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool submits;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, true},
        {"Meta+Return", Qt::Key_Return, Qt::MetaModifier, true},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, false},
        {"Alt+Return", Qt::Key_Return, Qt::AltModifier, false},
        {"Shift+Alt+Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier, false},
    };
    for (const Case &c : cases) {
        NoteFieldRig t;
        t.field->setPlainText(QStringLiteral(" note "));
        t.field->moveCursor(QTextCursor::End);
        QTest::keyClick(t.field, Qt::Key(c.key), c.modifiers);
        if (c.submits) {
            EXPECT_EQ(t.submitted, QStringList{" note "}) << c.name;
            EXPECT_EQ(t.field->toPlainText(), " note ") << c.name;
        } else {
            EXPECT_TRUE(t.submitted.isEmpty()) << c.name;
            EXPECT_EQ(t.field->toPlainText(), " note \n") << c.name;
        }
    }
}

// Alt with a letter or a digit types nothing into the answer; AltGr (not
// Alt) still types.
TEST(CheckInTextField, AltLettersTypeNothing) {
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString typed;
    };
    const Case cases[] = {
        {"Alt+D", Qt::Key_D, Qt::AltModifier, ""},
        {"Alt+Shift+D", Qt::Key_D, Qt::AltModifier | Qt::ShiftModifier, ""},
        {"Alt+1", Qt::Key_1, Qt::AltModifier, ""},
        {"AltGr+D", Qt::Key_D, Qt::GroupSwitchModifier, "d"},
    };
    for (const Case &c : cases) {
        NoteFieldRig t;
        QTest::keyClick(t.field, c.key, c.modifiers);
        EXPECT_EQ(t.field->toPlainText(), c.typed) << c.name;
    }
}

TEST(CheckInTextField, ReturnDuringCompositionGoesToTheInputMethod) {
    NoteFieldRig t;
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QApplication::sendEvent(t.field, &compose);
    EXPECT_TRUE(t.field->isComposing());
    QTest::keyClick(t.field, Qt::Key_Return);
    EXPECT_TRUE(t.submitted.isEmpty());
    EXPECT_EQ(t.field->toPlainText(), "");

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("か"));
    QApplication::sendEvent(t.field, &commit);
    EXPECT_FALSE(t.field->isComposing());
    QTest::keyClick(t.field, Qt::Key_Return);
    EXPECT_EQ(t.submitted, QStringList{QStringLiteral("か")});
}

TEST(CheckInTextField, OutsideTextReachesTheFieldOnlyWhileNotEditing) {
    NoteFieldRig t;
    t.field->syncText(QStringLiteral("from outside"));
    EXPECT_EQ(t.field->toPlainText(), "from outside");
    QApplication::setActiveWindow(&t.host);
    t.field->setFocus();
    ASSERT_TRUE(t.field->hasFocus());
    t.field->syncText(QStringLiteral("later"));
    EXPECT_EQ(t.field->toPlainText(), "from outside");
}

TEST(CheckInChromeButton, FiresOnceOnPressNotOnRelease) {
    int fired = 0;
    QWidget host;
    auto *button = new CheckInChromeButton(QStringLiteral("checkin.save"), CheckInChromeButton::Glyph::arrowUpCircle,
                                           30, [&] { ++fired; }, &host);
    host.resize(100, 100);
    host.show();
    EXPECT_EQ(button->objectName(), "checkin.save");
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(fired, 1);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(fired, 1);
    QTest::mousePress(&host, Qt::LeftButton, {}, QPoint(80, 80)); // beside it
    EXPECT_EQ(fired, 1);
    // The keyboard and accessibility way (press, release) fires once too.
    button->click();
    EXPECT_EQ(fired, 2);

    CheckInChromeButton bare;
    EXPECT_TRUE(bare.chromeId().isEmpty());
    bare.fire(); // does nothing, and does not crash
}

// A presenter over the simulated desktop, with the answers it passes on.
struct PresenterRig {
    PresenterRig() : presenter(world.clock, world.scheduler, world.displays, [this] { return reduceMotion; }) {}
    void showPrompt(const QString &title = QStringLiteral("What did you work on?")) {
        presenter.show(
            prompt(title), [this](const QString &text) { saved.append(text); }, [this] { ++dismissed; });
    }
    CheckInPromptView *view() const { return presenter.panel()->findChild<CheckInPromptView *>(); }
    CheckInTextField *field() const { return presenter.panel()->findChild<CheckInTextField *>(); }
    // Runs the entrance and the reveal through to the note field.
    void enterInput() {
        world.scheduler.advance(0.24);
        world.scheduler.advance(3);
    }

    SimWorld world;
    bool reduceMotion = false;
    PanelCheckInPresenter presenter;
    QStringList saved;
    int dismissed = 0;
};

TEST(CheckInPanelPresenter, PlacedAboveTheBottomOfTheFreeAreaOfTheMainScreen) {
    PresenterRig t;
    t.world.displays.screenList = {{QRectF(0, 0, 1440, 900)}, {QRectF(1440, 0, 1920, 1080)}};
    t.world.displays.work = QRectF(0, 25, 3360, 845); // a panel on top, a dock below
    t.showPrompt();
    CheckInPanel *panel = t.presenter.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(480, 870 - 20 - 196, 480, 196));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "Check-in");
    EXPECT_EQ(panel->objectName(), "checkin.panel");
    EXPECT_EQ(panel->accessibleName(), "What did you work on?");
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));

    // Without a work area the whole frame counts.
    t.world.displays.work.reset();
    t.showPrompt();
    EXPECT_EQ(t.presenter.panel()->geometry(), QRect(480, 900 - 20 - 196, 480, 196));

    // Without a screen nothing is shown and the last prompt's objects stay.
    CheckInPresentation *before = t.presenter.presentation();
    t.world.displays.screenList.clear();
    t.showPrompt(QStringLiteral("Other"));
    EXPECT_EQ(t.presenter.presentation(), before);
}

TEST(CheckInPanelPresenter, EntranceRevealAndInputPhases) {
    PresenterRig t;
    t.showPrompt(QStringLiteral("one two three four five"));
    CheckInPresentation *p = t.presenter.presentation();
    EXPECT_EQ(p->phase(), Phase::pill);
    EXPECT_FALSE(p->visible());
    EXPECT_EQ(t.presenter.container()->currentHitBox(), QRect(204, 152, 72, 44));
    // Nothing shows before the entrance makes it visible; then the window's
    // shape is the pill's own outline inside the hit box.
    EXPECT_EQ(t.presenter.panel()->mask().boundingRect().size(), QSize(1, 1));
    t.world.scheduler.runDue();
    EXPECT_TRUE(p->visible());
    EXPECT_EQ(t.presenter.panel()->mask().boundingRect(), t.view()->barRect());
    EXPECT_TRUE(QRect(204, 152, 72, 44).contains(t.view()->barRect()));
    t.world.scheduler.advance(0.239);
    EXPECT_EQ(p->phase(), Phase::pill);
    t.world.scheduler.advance(0.001);
    EXPECT_EQ(p->phase(), Phase::question);
    EXPECT_EQ(t.presenter.container()->currentHitBox(), QRect(0, 140, 480, 56));
    ASSERT_NE(t.view()->tokenReveal(), nullptr);
    EXPECT_EQ(t.view()->tokenReveal()->visibleTokens(), 1);
    t.world.scheduler.advance(0.694);
    EXPECT_EQ(p->phase(), Phase::question);
    t.world.scheduler.advance(0.002);
    EXPECT_EQ(p->phase(), Phase::input);
    EXPECT_EQ(t.presenter.container()->currentHitBox(), QRect(0, 100, 480, 96));
    ASSERT_NE(t.field(), nullptr);
    EXPECT_EQ(t.field()->placeholderText(), "Add a short note…");
    EXPECT_EQ(t.field()->accessibleName(), "one two three four five");
    EXPECT_TRUE(p->hasField());
    // The card fits inside the hit box, and the window's shape is the card.
    EXPECT_TRUE(t.presenter.container()->currentHitBox().contains(t.view()->barRect()));
    EXPECT_EQ(t.presenter.panel()->mask().boundingRect(), t.view()->barRect());
    auto *dismiss = t.presenter.panel()->findChild<CheckInChromeButton *>(QStringLiteral("checkin.dismiss"));
    auto *save = t.presenter.panel()->findChild<CheckInChromeButton *>(QStringLiteral("checkin.save"));
    ASSERT_TRUE(dismiss && save);
    EXPECT_EQ(dismiss->accessibleName(), "Dismiss check-in");
    EXPECT_EQ(save->accessibleName(), "Save note");
}

TEST(CheckInPanelPresenter, ReduceMotionShowsTheFieldAtOnce) {
    PresenterRig t;
    t.reduceMotion = true;
    t.showPrompt();
    EXPECT_EQ(t.presenter.presentation()->phase(), Phase::input);
    t.world.scheduler.runDue();
    EXPECT_TRUE(t.presenter.presentation()->visible());
    EXPECT_NE(t.field(), nullptr);
}

TEST(CheckInPanelPresenter, SetTitleOnlyOnAVisiblePromptAndKeepsTheWidth) {
    PresenterRig t;
    t.presenter.setTitle(QStringLiteral("nothing shown")); // no prompt ever: nothing
    t.showPrompt(QStringLiteral("a b c"));
    t.presenter.setTitle(QStringLiteral("not yet visible"));
    EXPECT_EQ(t.presenter.presentation()->title(), "a b c");
    t.world.scheduler.advance(0.3);
    ASSERT_EQ(t.presenter.presentation()->phase(), Phase::question);
    t.world.scheduler.advance(0.1);
    const int width = t.presenter.panel()->width();
    t.presenter.setTitle(QStringLiteral("a much longer question than before about your last hour of work, really"));
    EXPECT_EQ(t.presenter.panel()->accessibleName(), t.presenter.presentation()->title());
    EXPECT_EQ(t.view()->accessibleName(), t.presenter.presentation()->title());
    EXPECT_EQ(t.view()->tokenReveal()->visibleTokens(), 1); // restarted
    EXPECT_EQ(t.presenter.panel()->width(), width);
    t.presenter.hide();
    t.presenter.setTitle(QStringLiteral("after hide"));
    EXPECT_NE(t.presenter.presentation()->title(), "after hide");
}

TEST(CheckInPanelPresenter, HideOrdersOutAfterTheFadeAndShowCancelsIt) {
    PresenterRig t;
    t.showPrompt();
    t.enterInput();
    QPointer<CheckInPanel> first = t.presenter.panel();
    t.presenter.hide();
    EXPECT_FALSE(t.presenter.presentation()->visible());
    EXPECT_TRUE(first->isVisible());
    t.world.scheduler.advance(0.179);
    EXPECT_TRUE(first->isVisible());
    t.world.scheduler.advance(0.002);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(t.presenter.panel(), first.data()); // kept until the next show

    t.presenter.show(prompt(QStringLiteral("next")), {}, {});
    QPointer<CheckInPanel> second = t.presenter.panel();
    t.world.scheduler.advance(1);
    t.presenter.hide();
    t.world.scheduler.advance(0.1);
    t.showPrompt(QStringLiteral("third"));
    EXPECT_FALSE(second && second->isVisible()); // ordered out at once by show
    EXPECT_EQ(t.presenter.presentation()->phase(), Phase::pill);
    t.world.scheduler.advance(0.2);
    EXPECT_TRUE(t.presenter.panel()->isVisible()); // the cancelled hide touched nothing
}

TEST(CheckInPanelPresenter, EscapeDismissesSaveAndReturnSaveTheLiveText) {
    PresenterRig t;
    t.showPrompt();
    t.world.scheduler.runDue();
    QTest::keyClick(t.presenter.panel(), Qt::Key_Escape);
    EXPECT_EQ(t.dismissed, 1);

    t.enterInput();
    CheckInTextField *field = t.field();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral(" typed"));
    QTest::keyClick(field, Qt::Key_Escape); // the field leaves Escape to the panel
    EXPECT_EQ(t.dismissed, 2);
    t.presenter.panel()->findChild<CheckInChromeButton *>(QStringLiteral("checkin.save"))->fire();
    EXPECT_EQ(t.saved, QStringList{" typed"});
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(t.saved, (QStringList{" typed", " typed"}));
    EXPECT_EQ(t.presenter.presentation()->text(), " typed");
}

TEST(CheckInPanelPresenter, ClicksOnTheCardFocusTheFieldOutsideTheHitBoxNothing) {
    PresenterRig t;
    t.showPrompt();
    CheckInContainerView *container = t.presenter.container();
    t.world.scheduler.runDue();
    EXPECT_EQ(container->cursorKind(QPoint(240, 180)), CheckInContainerView::CursorKind::arrow); // pill
    EXPECT_FALSE(container->clickToFocus(QPoint(240, 180)));
    t.enterInput();
    CheckInTextField *field = t.field();
    field->setPlainText(QStringLiteral("abc"));
    field->moveCursor(QTextCursor::Start);
    const QRect box = container->currentHitBox();
    EXPECT_EQ(container->cursorKind(QPoint(240, 10)), CheckInContainerView::CursorKind::arrow); // above the card
    EXPECT_FALSE(container->clickToFocus(QPoint(240, 10)));
    const QPoint margin(8, box.bottom() - 8); // the card's edge beside the field
    EXPECT_EQ(container->cursorKind(margin), CheckInContainerView::CursorKind::iBeam);
    auto *save = t.presenter.panel()->findChild<CheckInChromeButton *>(QStringLiteral("checkin.save"));
    const QPoint onSave = save->mapTo(container, save->rect().center());
    EXPECT_EQ(container->cursorKind(onSave), CheckInContainerView::CursorKind::pointingHand);

    QTest::mousePress(container, Qt::LeftButton, {}, margin);
    EXPECT_TRUE(t.presenter.panel()->acceptsFocus());
    EXPECT_FALSE(t.presenter.panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus &&
                 t.presenter.panel()->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(field->textCursor().position(), 3); // the caret after the last character

    // A press on the save control through the container fires it once.
    QTest::mousePress(container, Qt::LeftButton, {}, onSave);
    EXPECT_EQ(t.saved, QStringList{"abc"});
}

TEST(CheckInPanelPresenter, TheOldPanelOutlivesTheKeyHandlerThatReplacedIt) {
    PresenterRig t;
    QPointer<CheckInPanel> first;
    bool aliveInHandler = false;
    t.presenter.show(
        prompt(QStringLiteral("first")),
        [&](const QString &) {
            // Saving leads straight to the next prompt, inside the field's
            // own Return handler.
            t.presenter.show(prompt(QStringLiteral("second")), {}, {});
            aliveInHandler = !first.isNull();
        },
        {});
    first = t.presenter.panel();
    t.enterInput();
    QTest::keyClick(t.field(), Qt::Key_Return);
    EXPECT_TRUE(aliveInHandler);
    EXPECT_FALSE(first.isNull()); // released only once the event is over
    EXPECT_FALSE(first->isVisible());
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(t.presenter.presentation()->title(), "second");
}

#include "checkin/FakeCheckInModel.h"
#include "checkin/FocusCheckInService.h"

TEST(CheckInPanelEndToEnd, SessionEndPromptAnsweredInThePanel) {
    SimWorld world;
    world.clock.setNow(Date::fromQDateTime(QDateTime::fromString(QStringLiteral("2023-11-14T09:20:00Z"), Qt::ISODate)));
    FakeCheckInModel model;
    const Date nine = Date::fromQDateTime(QDateTime::fromString(QStringLiteral("2023-11-14T09:00:00Z"), Qt::ISODate));
    for (Date t = nine; t <= nine.addingTimeInterval(14 * 60 + 30); t = t.addingTimeInterval(30))
        model.addStill(t);
    auto owned = std::make_unique<PanelCheckInPresenter>(world.platform);
    PanelCheckInPresenter *presenter = owned.get();
    FocusCheckInService service(&model, world.platform, std::move(owned));

    service.setEnabled(true);
    world.scheduler.advance(2); // the session has ended: the prompt shows
    ASSERT_NE(presenter->panel(), nullptr);
    EXPECT_TRUE(presenter->panel()->isVisible());
    EXPECT_EQ(presenter->panel()->accessibleName(), "What have you done in the last session (09:00 – 09:15)?");
    world.scheduler.advance(0.24);
    world.scheduler.advance(3); // the question has been revealed
    auto *field = presenter->panel()->findChild<CheckInTextField *>();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Reviewed the patch "));
    QTest::keyClick(field, Qt::Key_Return);

    EXPECT_EQ(model.noteWrites, (QList<FakeCheckInModel::NoteWrite>{{"Reviewed the patch", nine, true}}));
    EXPECT_EQ(model.banners, (QList<QList<Date>>{{nine}}));
    EXPECT_EQ(world.defaults.stringValue(CheckInDefaultsKey::lastPromptedSlot),
              QStringLiteral("1699920000-1699952400"));
    EXPECT_FALSE(service.controller().prompt());
    world.scheduler.advance(0.2);
    EXPECT_FALSE(presenter->panel()->isVisible());
    flushDeletes();
}

// The user answering a check-in on the simulated desktop, key by key. Keys go
// where the keyboard is, as on X: to the focused widget of the active window,
// and to the terminal behind once that window has gone.
struct TypingRig {
    TypingRig() {
        world.clock.setNow(nine.addingTimeInterval(20 * 60));
        for (Date t = nine; t <= nine.addingTimeInterval(14 * 60 + 30); t = t.addingTimeInterval(30))
            model.addStill(t);
        auto owned = std::make_unique<PanelCheckInPresenter>(world.platform);
        presenter = owned.get();
        service = std::make_unique<FocusCheckInService>(&model, world.platform, std::move(owned));
        terminal.setObjectName(QStringLiteral("terminal"));
        terminal.show();
        QApplication::setActiveWindow(&terminal);
        terminal.setFocus();
    }
    ~TypingRig() { flushDeletes(); }

    QWidget *keyboard() {
        QCoreApplication::processEvents();
        QWidget *active = QApplication::activeWindow();
        if (!active || !active->isVisible()) {
            QApplication::setActiveWindow(&terminal);
            active = &terminal;
        }
        return active->focusWidget() ? active->focusWidget() : active;
    }
    void type(const QString &text, double gap) {
        for (const QChar c : text) {
            QTest::keyClicks(keyboard(), QString(c));
            world.scheduler.advance(gap);
        }
    }
    // The prompt comes; `after` seconds later the user clicks its card.
    void clickIntoPromptAfter(double after) {
        service->setEnabled(true);
        world.scheduler.advance(2);
        ASSERT_TRUE(presenter->panel() && presenter->panel()->isVisible());
        world.scheduler.advance(after);
        ASSERT_NE(presenter->panel()->findChild<CheckInTextField *>(), nullptr);
        CheckInContainerView *container = presenter->container();
        QTest::mousePress(container, Qt::LeftButton, {}, QPoint(8, container->currentHitBox().bottom() - 8));
        ASSERT_EQ(keyboard(), presenter->panel()->findChild<CheckInTextField *>());
    }

    const Date nine = Date::fromQDateTime(QDateTime::fromString(QStringLiteral("2023-11-14T09:00:00Z"), Qt::ISODate));
    SimWorld world;
    FakeCheckInModel model;
    PanelCheckInPresenter *presenter = nullptr;
    std::unique_ptr<FocusCheckInService> service;
    QLineEdit terminal;
};

// A meeting starts (the camera comes on) in the middle of the answer: the
// prompt waits for the typing to pause, keeps every key, and its text
// becomes the answer; only then does the keyboard go back.
TEST(CheckInPanelEndToEnd, AMeetingStartingMidAnswerKeepsEveryKeyAndTheAnswer) {
    TypingRig t;
    t.clickIntoPromptAfter(4);
    t.type(QStringLiteral("Reviewed the "), 0.15);
    t.world.media.video = QList<SimVideoDevice>{{QStringLiteral("camera"), true}};
    t.type(QStringLiteral("patch with Ana, then"), 0.15);
    t.type(QStringLiteral(" the tests"), 0.4);
    EXPECT_TRUE(t.presenter->panel()->isVisible()); // the typing goes on
    t.world.scheduler.advance(PanelCheckInPresenter::typingPause + CheckInPresentation::fadeSeconds + 0.1);

    EXPECT_EQ(t.terminal.text(), "");
    EXPECT_EQ(t.model.noteWrites,
              (QList<FakeCheckInModel::NoteWrite>{{"Reviewed the patch with Ana, then the tests", t.nine, true}}));
    EXPECT_FALSE(t.presenter->panel()->isVisible());
    EXPECT_FALSE(t.service->controller().prompt());
    EXPECT_EQ(t.keyboard(), &t.terminal);
    // Answered: the meeting's end does not bring the question back.
    t.world.media.video = QList<SimVideoDevice>{};
    t.world.scheduler.advance(10);
    EXPECT_FALSE(t.service->controller().prompt());
}

// An answer typed slowly goes on past the prompt's minute: the prompt stays
// while it holds the keyboard, and Return saves the whole text.
TEST(CheckInPanelEndToEnd, ASlowAnswerOutlastsThePromptsMinute) {
    TypingRig t;
    t.clickIntoPromptAfter(50);
    t.type(QStringLiteral("Parser: two bugs fixed"), 1.0);
    QTest::keyClick(t.keyboard(), Qt::Key_Return);
    t.world.scheduler.advance(1);
    EXPECT_EQ(t.terminal.text(), "");
    EXPECT_EQ(t.model.noteWrites, (QList<FakeCheckInModel::NoteWrite>{{"Parser: two bugs fixed", t.nine, true}}));
    EXPECT_FALSE(t.presenter->panel()->isVisible());
}

// Something typed and left there: the minute does not take it away; once the
// user has gone (idle), the prompt goes and what was typed is the answer.
TEST(CheckInPanelEndToEnd, TextLeftInThePromptIsKeptWhenTheUserLeaves) {
    TypingRig t;
    t.clickIntoPromptAfter(2);
    t.type(QStringLiteral("Half a tho"), 0.2);
    QApplication::setActiveWindow(&t.terminal); // the user clicks elsewhere
    t.world.scheduler.advance(120);
    ASSERT_TRUE(t.service->controller().prompt());
    EXPECT_TRUE(t.model.noteWrites.isEmpty());
    t.world.session.idleSeconds = 1300;
    t.world.scheduler.advance(2 + CheckInPresentation::fadeSeconds);
    EXPECT_FALSE(t.presenter->panel()->isVisible());
    EXPECT_EQ(t.model.noteWrites, (QList<FakeCheckInModel::NoteWrite>{{"Half a tho", t.nine, true}}));
}

// A block takes the prompt away while the user types into it, and the user
// then dismisses it: its question does not come back after the block.
TEST(CheckInPanelEndToEnd, DismissingAPromptABlockWithdrewKeepsItsQuestionAway) {
    TypingRig t;
    t.clickIntoPromptAfter(4);
    t.type(QStringLiteral("Reviewed the "), 0.15);
    t.world.media.video = QList<SimVideoDevice>{{QStringLiteral("camera"), true}};
    t.type(QStringLiteral("patch with Ana"), 0.15);
    ASSERT_FALSE(t.service->controller().prompt()); // withdrawn
    ASSERT_TRUE(t.presenter->panel()->isVisible()); // kept while typed into
    QTest::keyClick(t.keyboard(), Qt::Key_Escape);
    t.world.scheduler.advance(CheckInPresentation::fadeSeconds + 0.1);
    EXPECT_FALSE(t.presenter->panel()->isVisible());
    EXPECT_TRUE(t.model.noteWrites.isEmpty());
    EXPECT_EQ(t.world.defaults.stringValue(CheckInDefaultsKey::lastPromptedSlot),
              QStringLiteral("1699920000-1699952400"));
    t.world.media.video = QList<SimVideoDevice>{};
    t.world.scheduler.advance(10);
    EXPECT_FALSE(t.service->controller().prompt());
}

// The window manager closes the panel (Alt+F4, a taskbar's close): the prompt
// ends as dismissed, with what was typed as its answer, and holds nothing
// that would keep the next question away.
TEST(CheckInPanelEndToEnd, APanelClosedByTheWindowManagerEndsItsPrompt) {
    for (const QString &typed : {QStringLiteral("Half a tho"), QString()}) {
        SCOPED_TRACE(typed.toStdString());
        TypingRig t;
        t.clickIntoPromptAfter(4);
        t.type(typed, 0.2);
        t.presenter->panel()->close();
        t.world.scheduler.advance(2);
        EXPECT_FALSE(t.service->controller().prompt());
        EXPECT_FALSE(t.presenter->holdsInput());
        EXPECT_FALSE(t.presenter->panel()->isVisible());
        const QList<FakeCheckInModel::NoteWrite> answer{{typed, t.nine, true}};
        EXPECT_EQ(t.model.noteWrites, typed.isEmpty() ? QList<FakeCheckInModel::NoteWrite>() : answer);
        EXPECT_EQ(t.world.defaults.stringValue(CheckInDefaultsKey::lastPromptedSlot),
                  QStringLiteral("1699920000-1699952400"));
    }
}

// The prompt in motion, on the simulated scheduler. Tolerances allow for the
// frame the value was last drawn at (every 1/60 s).
namespace {

// The time an animation started `seconds` ago was last drawn at: frames
// come every 1/60 s from its start.
double lastFrame(double seconds) { return std::floor(seconds * 60 + 1e-6) / 60; }
double springAt(double response, double damping, double seconds) {
    return springPosition(response, damping, lastFrame(seconds));
}
double fadeAt(double seconds, double duration) {
    return easeOutCurve().valueForProgress(std::min(1.0, lastFrame(seconds) / duration));
}
} // namespace

TEST(CheckInPromptMotion, TheCurvesAreTheCheckInsOwn) {
    // The ease-out (0, 0, 0.58, 1): ahead of a straight line, at 1 at the end.
    EXPECT_NEAR(easeOutCurve().valueForProgress(0.5), 0.69, 0.01);
    EXPECT_EQ(easeOutCurve().valueForProgress(1), 1);
    EXPECT_EQ(int(CheckInPresentation::fadeSeconds * 1000), 180);
    // The spring: response 0.3 s, damping fraction 0.92, settled within 0.4 s.
    for (const double t : {0.05, 0.1, 0.2})
        EXPECT_NEAR(CheckInSpring::position(t), springPosition(0.3, 0.92, t), 1e-9);
    EXPECT_LT(CheckInSpring::settleSeconds(), 0.4);
    EXPECT_EQ(CheckInSpring::position(0.4), 1);
}

TEST(CheckInTokenReveal, EachWordComesInOnItsOwnSpringFromBlurredAndLow) {
    SimWorld world;
    auto reveal = std::make_unique<CheckInTokenReveal>(world.clock, world.scheduler, QStringLiteral("one two three"),
                                                       false, [] {});
    using Look = CheckInTokenReveal::WordLook;
    auto expectLook = [&](int word, double opacity, double blur, double offset, const char *when) {
        const Look look = reveal->wordLook(word);
        EXPECT_NEAR(look.opacity, opacity, 0.04) << "word " << word << " " << when;
        EXPECT_NEAR(look.blur, blur, 0.25) << "word " << word << " " << when;
        EXPECT_NEAR(look.offset, offset, 0.12) << "word " << word << " " << when;
    };
    expectLook(0, 0, 6, 3, "at the start");
    expectLook(1, 0, 6, 3, "at the start");

    world.scheduler.advance(0.05);
    const double first = springAt(0.22, 0.96, 0.05);
    expectLook(0, first, 6 * (1 - first), 3 * (1 - first), "at 0.05 s");
    expectLook(1, 0, 6, 3, "at 0.05 s");

    world.scheduler.advance(0.05); // 0.1 s: the second word 0.025 s into its spring
    const double second = springAt(0.22, 0.96, 0.025);
    expectLook(1, second, 6 * (1 - second), 3 * (1 - second), "at 0.1 s");
    EXPECT_GT(reveal->wordLook(0).opacity, reveal->wordLook(1).opacity);

    world.scheduler.advance(1);
    for (int word = 0; word < 3; ++word)
        expectLook(word, 1, 0, 0, "settled");

    // A new title starts every word over.
    reveal->setTitle(QStringLiteral("four five"));
    expectLook(0, 0, 6, 3, "after a new title");
    expectLook(1, 0, 6, 3, "after a new title");

    // Under reduce motion every word shows plainly at once.
    auto reduced = std::make_unique<CheckInTokenReveal>(world.clock, world.scheduler, QStringLiteral("a b"), true,
                                                        [] {});
    for (int word = 0; word < 2; ++word) {
        const Look look = reduced->wordLook(word);
        EXPECT_EQ(look.opacity, 1);
        EXPECT_EQ(look.blur, 0);
        EXPECT_EQ(look.offset, 0);
    }
}

TEST(CheckInTokenReveal, AFrameRepaintsOnlyTheMovingWordsAndEachBlurIsMadeOnce) {
    SimWorld world;
    const QString title = QStringLiteral("one two three four five six seven eight nine ten");
    auto reveal = std::make_unique<CheckInTokenReveal>(world.clock, world.scheduler, title, false, [] {});
    reveal->resize(reveal->sizeHint());
    reveal->show();
    QApplication::processEvents();
    const int words = int(reveal->words().size());
    const double settle = CheckInTokenReveal::WordSpring::durationMs() / 1000.0;
    ASSERT_LT(settle, (words - 1) * CheckInTokenReveal::wordStep); // the first settles before the last starts

    // Frame by frame until the first word has settled and the last moves.
    double at = 0;
    while (at < (words - 1) * CheckInTokenReveal::wordStep + 0.02) {
        world.scheduler.advance(1.0 / 60);
        at += 1.0 / 60;
        QApplication::processEvents();
    }
    ASSERT_EQ(reveal->visibleTokens(), words);
    ASSERT_EQ(reveal->wordLook(0).opacity, 1);
    ASSERT_LT(reveal->wordLook(words - 1).opacity, 1);
    PaintedRegion paints(reveal.get());
    world.scheduler.advance(1.0 / 60);
    QApplication::processEvents();
    const int middle = reveal->height() / 2;
    EXPECT_TRUE(paints.painted.contains(QPoint(reveal->width() - 2, middle)));
    EXPECT_FALSE(paints.painted.contains(QPoint(1, middle)));

    // Each word is blurred once per blur step on its way in, however many
    // frames show it, and a settled line draws no blur at all.
    while (reveal->wordLook(words - 1).blur > 0) {
        world.scheduler.advance(1.0 / 60);
        QApplication::processEvents();
    }
    const int made = reveal->blurredWordsMade();
    EXPECT_GT(made, 0);
    EXPECT_LE(made, words * int(CheckInTokenReveal::hiddenBlur));
    reveal->update();
    QApplication::processEvents();
    EXPECT_EQ(reveal->blurredWordsMade(), made);
}

TEST(CheckInPromptMotion, ComesInOnTheSpringGoesOutOverTheFade) {
    struct Case {
        const char *name;
        bool reduceMotion;
        bool compositor;
    };
    const Case cases[] = {
        {"spring, compositor", false, true},
        {"reduce motion, compositor", true, true},
        {"spring, no compositor", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PresenterRig t;
        t.reduceMotion = c.reduceMotion;
        t.world.displays.compositor = c.compositor;
        t.showPrompt();
        CheckInPromptView *view = t.view();
        CheckInPanel *panel = t.presenter.panel();
        EXPECT_EQ(view->opacity(), 0);
        EXPECT_DOUBLE_EQ(view->scale(), c.reduceMotion ? 1.0 : 0.96);

        t.world.scheduler.runDue(); // the entrance makes it visible
        t.world.scheduler.advance(0.1);
        const double in = c.reduceMotion ? fadeAt(0.1, 0.18) : springAt(0.3, 0.92, 0.1);
        EXPECT_NEAR(view->presence(), in, 0.02);
        if (c.compositor) {
            EXPECT_NEAR(view->opacity(), std::min(in, 1.0), 0.02);
            EXPECT_NEAR(panel->windowOpacity(), std::min(in, 1.0), 0.02);
        } else {
            // Nothing can blend the panel: it is whole at once, and only its
            // size inside the outline moves.
            EXPECT_EQ(view->opacity(), 1);
            EXPECT_EQ(panel->windowOpacity(), 1);
        }
        EXPECT_NEAR(view->scale(), c.reduceMotion ? 1.0 : 0.96 + 0.04 * in, 0.003);
        // The window's shape is the bar as drawn, shrunk with it.
        EXPECT_EQ(panel->mask().boundingRect(), view->barRect());

        t.enterInput();
        EXPECT_EQ(view->opacity(), 1);
        EXPECT_DOUBLE_EQ(view->scale(), 1.0);

        t.presenter.hide();
        t.world.scheduler.advance(0.1);
        const double out = 1 - fadeAt(0.1, 0.18);
        if (c.compositor) {
            EXPECT_NEAR(view->opacity(), out, 0.02);
            EXPECT_NEAR(panel->windowOpacity(), out, 0.02);
        } else {
            EXPECT_EQ(view->opacity(), 0);
            EXPECT_EQ(panel->mask().boundingRect().size(), QSize(1, 1)) << "nothing left on screen";
        }
        EXPECT_NEAR(view->scale(), c.reduceMotion ? 1.0 : 0.96 + 0.04 * out, 0.003);
        t.world.scheduler.advance(0.1);
        EXPECT_EQ(view->opacity(), 0);
        EXPECT_FALSE(panel->isVisible());
    }
}

// From the moment it starts to fade the panel lets every click through to
// the window below, while what it draws still fades.
TEST(CheckInPromptMotion, AFadingPanelTakesNoClicks) {
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "compositor" : "no compositor");
        PresenterRig t;
        t.world.displays.compositor = compositor;
        t.showPrompt();
        t.enterInput();
        CheckInPanel *panel = t.presenter.panel();
        ASSERT_TRUE(panel->windowHandle());
        EXPECT_FALSE(panel->windowHandle()->flags() & Qt::WindowTransparentForInput);
        t.presenter.hide();
        for (int frame = 0; frame < 10; ++frame) {
            t.world.scheduler.advance(1.0 / 60);
            EXPECT_TRUE(panel->windowHandle()->flags() & Qt::WindowTransparentForInput) << frame;
            EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents)) << frame;
        }
        if (compositor) {
            EXPECT_GT(t.view()->opacity(), 0);
            EXPECT_EQ(panel->mask().boundingRect(), t.view()->barRect()); // still drawn
        }
    }
}

TEST(CheckInPromptMotion, PhasesMorphTheBarAndTheNoteRowRises) {
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "spring");
        PresenterRig t;
        t.reduceMotion = reduceMotion;
        t.showPrompt(QStringLiteral("one two"));
        t.world.scheduler.runDue();
        CheckInPromptView *view = t.view();
        if (!reduceMotion) {
            t.world.scheduler.advance(0.2);
            const QRect pill = view->barRect();
            t.world.scheduler.advance(0.04);
            ASSERT_EQ(t.presenter.presentation()->phase(), Phase::question);
            // The morph starts from the pill's outline and grows to the card.
            EXPECT_LE(view->barRect().width(), pill.width() + 2);
            t.world.scheduler.advance(0.1);
            const double p = springAt(0.3, 0.92, 0.1);
            const int cardWidth = view->width() - 2 * CheckInPromptView::outerPadding;
            EXPECT_NEAR(view->barRect().width(), pill.width() + (cardWidth - pill.width()) * p, 10);
            EXPECT_EQ(t.presenter.panel()->mask().boundingRect(), view->barRect());
            t.world.scheduler.advance(0.3); // settled, the reveal not yet done
            ASSERT_EQ(t.presenter.presentation()->phase(), Phase::question);
            EXPECT_EQ(view->barRect(), view->card()->geometry());
        }
        // On to the note field.
        t.world.scheduler.advance(3);
        ASSERT_EQ(t.presenter.presentation()->phase(), Phase::input);
        if (!reduceMotion) {
            // The reveal finished some frames ago; go back to a fresh phase
            // change to see the row come in.
            t.showPrompt(QStringLiteral("x"));
            t.world.scheduler.runDue();
            t.world.scheduler.advance(0.24);
            t.world.scheduler.advance(0.075 + 0.32 + 0.001);
            ASSERT_EQ(t.presenter.presentation()->phase(), Phase::input);
            view = t.view();
            EXPECT_NEAR(view->rowOpacity(), 0, 0.05);
            EXPECT_NEAR(view->rowOffset(), 3, 0.15);
            t.world.scheduler.advance(0.1);
            const double p = springAt(0.3, 0.92, 0.1);
            EXPECT_NEAR(view->rowOpacity(), p, 0.05);
            EXPECT_NEAR(view->rowOffset(), 3 * (1 - p), 0.15);
        } else {
            // Under reduce motion the field is there from the start: a fresh
            // prompt shows the row whole, and no morph ever runs.
            EXPECT_EQ(view->morphProgress(), 1);
            EXPECT_EQ(view->rowOffset(), 0);
            EXPECT_EQ(view->rowOpacity(), 1);
        }
        t.world.scheduler.advance(1);
        EXPECT_EQ(view->rowOpacity(), 1);
        EXPECT_EQ(view->rowOffset(), 0);
    }
}

TEST(CheckInPromptMotion, TheNoteFieldsHeightEasesOut) {
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "ease-out");
        PresenterRig t;
        t.reduceMotion = reduceMotion;
        t.showPrompt();
        t.enterInput();
        CheckInPromptView *view = t.view();
        // Three lines: the field asks for more height.
        t.field()->setPlainText(QStringLiteral("one\ntwo\nthree"));
        const double target = t.presenter.presentation()->fieldHeight();
        ASSERT_GT(target, 30);
        if (reduceMotion) {
            EXPECT_EQ(view->shownFieldHeight(), target);
        } else {
            EXPECT_NEAR(view->shownFieldHeight(), 20, 0.5);
            t.world.scheduler.advance(0.06);
            EXPECT_NEAR(view->shownFieldHeight(), 20 + (target - 20) * fadeAt(0.06, 0.12), 1);
            EXPECT_EQ(t.field()->height(), int(std::lround(view->shownFieldHeight())));
        }
        t.world.scheduler.advance(0.1);
        EXPECT_EQ(view->shownFieldHeight(), target);
        EXPECT_EQ(t.field()->height(), int(std::lround(target)));
        // The card grew with it, inside the hit box.
        EXPECT_TRUE(t.presenter.container()->currentHitBox().contains(view->barRect()));
    }
}

TEST(CheckInPromptMotion, InterruptedMotionsEndWhereTheyShould) {
    // Hidden during its entrance: the fade starts from where the spring was,
    // the entrance never reaches the question.
    PresenterRig t;
    t.world.displays.compositor = true;
    t.showPrompt();
    t.world.scheduler.runDue();
    t.world.scheduler.advance(0.05);
    CheckInPromptView *view = t.view();
    const double reached = view->presence();
    EXPECT_GT(reached, 0.1);
    t.presenter.hide();
    t.world.scheduler.advance(0.02);
    EXPECT_LT(view->presence(), reached);
    EXPECT_GT(view->presence(), 0);
    t.world.scheduler.advance(1);
    EXPECT_EQ(view->opacity(), 0);
    EXPECT_EQ(t.presenter.presentation()->phase(), Phase::pill);
    EXPECT_FALSE(t.presenter.panel()->isVisible());

    // A new title during the reveal starts its words over, and the prompt
    // still reaches the note field once.
    PresenterRig u;
    u.showPrompt(QStringLiteral("first question here"));
    u.world.scheduler.runDue();
    u.world.scheduler.advance(0.24 + 0.1);
    ASSERT_EQ(u.presenter.presentation()->phase(), Phase::question);
    u.presenter.setTitle(QStringLiteral("second"));
    CheckInTokenReveal *reveal = u.view()->tokenReveal();
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->visibleTokens(), 1);
    EXPECT_NEAR(reveal->wordLook(0).opacity, 0, 0.01);
    u.world.scheduler.advance(0.075 + 0.32 + 0.01);
    EXPECT_EQ(u.presenter.presentation()->phase(), Phase::input);
    u.world.scheduler.advance(1);
    EXPECT_EQ(u.view()->morphProgress(), 1);
}
