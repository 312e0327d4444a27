#include "replay/notes/SlotNoteField.h"
#include "replay/ReplayWidgetFixture.h"

#include "PoolHandOffs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QTest>
#include <QVBoxLayout>

using namespace velmora;
using velmora::testing::ReplayWidgetFixture;

namespace {

// The replay window stand-in: a main window named as the replay window with
// the note fields of the 09:15 and 09:30 slots and a plain text field beside
// them; a toolbar button outside the content.
class SlotNoteFieldTest : public ReplayWidgetFixture {
public:
    SlotNoteFieldTest() {
        window.setObjectName("day-replay");
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        field = make(at(9, 30));
        other = make(at(9, 15));
        search = new QLineEdit;
        plain = new QWidget;
        plain->setFocusPolicy(Qt::ClickFocus);
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addWidget(search);
        layout->addWidget(plain);
        window.setCentralWidget(content);
        window.resize(600, 400);
    }
    SlotNoteField *make(Date slot) {
        SlotNoteField::Environment env;
        env.lastKeyDownTimestamp = [this] { return lastKeyDown; };
        env.screenReaderRunning = [this] { return screenReader; };
        env.desktopPrefs = &world.desktopPrefs;
        return new SlotNoteField(*model, *session, world.scheduler, world.clock, at(0, 0), slot, 420, env);
    }
    void showWindow() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        world.scheduler.runDue();
    }
    void typeInto(SlotNoteField *f, const QString &text) { QTest::keyClicks(f->editor(), text); }
    // Puts text in the draft without storing it (a state typing cannot reach).
    void setDraftQuietly(SlotNoteField *f, const QString &text) {
        QSignalBlocker block(f->editor());
        f->editor()->setPlainText(text);
    }
    QString storedNote(Date slot) const { return model->slotNote(at(0, 0), slot); }
    void storeNote(Date slot, const QString &text) { model->setSlotNote(text, at(0, 0), slot, true); }
    void selectSlot(Date start) {
        for (const ReplaySegment &s : session->segments())
            if (s.start == start)
                session->select(s.id);
    }

    double lastKeyDown = 0;
    bool screenReader = false;
    QMainWindow window;
    SlotNoteField *field = nullptr;
    SlotNoteField *other = nullptr;
    QLineEdit *search = nullptr;
    QWidget *plain = nullptr;
};

TEST_F(SlotNoteFieldTest, LooksAndReadsAsTheSlotsNote) {
    EXPECT_EQ(field->editor()->objectName(), "replay.slotNote");
    EXPECT_EQ(field->editor()->accessibleName(), "Note for 09:30 slot");
    EXPECT_EQ(field->editor()->placeholderText(), "Add a note…");
    EXPECT_TRUE(field->editor()->accessibleDescription().startsWith("Saved as you type."));
    EXPECT_TRUE(field->draft().isEmpty());
    EXPECT_GE(field->sizeHint().width(), 160 + 28);
    EXPECT_DOUBLE_EQ(field->backgroundOpacity(), 0.55);
    field->setContrastIncreased(true);
    EXPECT_DOUBLE_EQ(field->backgroundOpacity(), 0.88);
    EXPECT_DOUBLE_EQ(field->borderWidth(), 1.5);
}

// The capsule is repainted with every picture of the carousel under it: its
// translucent fills and border stay on this thread (Qt hands antialiased
// fills of about a hundred spans to worker threads and waits).
TEST_F(SlotNoteFieldTest, TheCapsuleIsDrawnWithoutWorkerThreads) {
    field->resize(420, 40);
    QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGray);
    EXPECT_FALSE(handsWorkToThePool([&] { field->render(&image); }));
}

// The capsule's shadow is blurred: under the capsule it fades a little at a
// time and ends within its radius past the offset (6 and 2 at rest, 10 and 4
// while focused), reaching further and darker while focused. The pointer
// over the shadow is not over the field: a press there goes on to the card.
TEST_F(SlotNoteFieldTest, TheShadowIsBlurredAndOnlyTheCapsuleTakesThePointer) {
    showWindow();
    world.scheduler.advance(1);
    ASSERT_TRUE(field->isFocused());
    ASSERT_FALSE(other->isFocused());
    struct Reach {
        SlotNoteField *field;
        double radius, y, opacity;
    };
    for (const Reach &r : {Reach{other, 6, 2, 0.25}, Reach{field, 10, 4, 0.4}}) {
        EXPECT_DOUBLE_EQ(r.field->shadowRadius(), r.radius);
        EXPECT_DOUBLE_EQ(r.field->shadowY(), r.y);
        EXPECT_DOUBLE_EQ(r.field->shadowOpacity(), r.opacity);
        QImage image(r.field->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        r.field->render(&image, {}, {}, QWidget::RenderFlags());
        const QRectF capsule = r.field->capsuleRect();
        const int x = int(capsule.center().x());
        const int bottom = int(std::ceil(capsule.bottom()));
        const auto alpha = [&](int y) { return y < image.height() ? qAlpha(image.pixel(x, y)) : 0; };
        EXPECT_GE(alpha(bottom + 1), 10) << r.radius;
        int lastSeen = bottom;
        for (int y = bottom + 2; y < image.height(); ++y) {
            EXPECT_LE(alpha(y), alpha(y - 1) + 1) << r.radius << " at " << y;
            EXPECT_LE(alpha(y - 1) - alpha(y), 25) << r.radius << " at " << y << ": a hard edge";
            if (alpha(y) > 2)
                lastSeen = y;
        }
        // Several rows of fading, ending by the radius past the offset.
        EXPECT_GE(lastSeen - bottom, int(r.radius / 2)) << r.radius;
        EXPECT_LE(lastSeen - bottom, int(r.radius + r.y)) << r.radius;
        // Nothing of it beside or above the capsule but the blur.
        EXPECT_LE(qAlpha(image.pixel(0, 0)), 2);
    }

    const QPoint onShadow(int(field->capsuleRect().center().x()), int(field->capsuleRect().bottom()) + 3);
    QMouseEvent press(QEvent::MouseButtonPress, onShadow, field->mapToGlobal(onShadow), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    field->editor()->clearFocus();
    QApplication::sendEvent(field, &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_FALSE(field->isFocused());
    QMouseEvent move(QEvent::MouseMove, onShadow, field->mapToGlobal(onShadow), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    EXPECT_FALSE(field->isHovering());
    const QPoint onCapsule = field->capsuleRect().topLeft().toPoint() + QPoint(4, 4);
    QMouseEvent moveIn(QEvent::MouseMove, onCapsule, field->mapToGlobal(onCapsule), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(field, &moveIn);
    EXPECT_TRUE(field->isHovering());
}

// The pointer entering or leaving a field's capsule, as the window system reports it.
void hover(SlotNoteField *field, bool inside) {
    const QPointF at = field->capsuleRect().topLeft() + QPointF(5, 5);
    QEnterEvent enter(at, at, at);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(field, inside ? static_cast<QEvent *>(&enter) : &leave);
}

// The capsule's look at chosen moments of an ease: exact at its ends, and
// between them — past the straight line, as an ease-out is — on the way.
struct LookAt {
    double seconds; // since the change
    double low, high; // the background opacity lies within (equal: exactly)
};

void expectEase(SimWorld &world, SlotNoteField *field, const QList<LookAt> &steps, const char *what) {
    double now = 0;
    for (const LookAt &step : steps) {
        world.scheduler.advance(step.seconds - now);
        now = step.seconds;
        if (step.low == step.high)
            EXPECT_DOUBLE_EQ(field->backgroundOpacity(), step.low) << what << " at " << step.seconds << " s";
        else {
            EXPECT_GT(field->backgroundOpacity(), step.low) << what << " at " << step.seconds << " s";
            EXPECT_LT(field->backgroundOpacity(), step.high) << what << " at " << step.seconds << " s";
        }
    }
}

TEST_F(SlotNoteFieldTest, FocusEasesOutOverAHundredAndFiftyMilliseconds) {
    showWindow();
    world.scheduler.advance(1);
    ASSERT_TRUE(field->isFocused());
    EXPECT_DOUBLE_EQ(field->backgroundOpacity(), 0.75);
    EXPECT_DOUBLE_EQ(field->borderWidth(), 1.5);
    EXPECT_DOUBLE_EQ(other->backgroundOpacity(), 0.55);

    // Selecting the 09:15 slot moves the focus to its note: one capsule eases
    // into the focused look while the other eases out of it.
    selectSlot(at(9, 15));
    ASSERT_TRUE(other->isFocused());
    expectEase(world, other, {{0, 0.55, 0.55}, {0.075, 0.65, 0.75}, {0.15, 0.75, 0.75}}, "gaining the focus");
    EXPECT_DOUBLE_EQ(other->borderOpacity(), 0.6);
    EXPECT_DOUBLE_EQ(other->shadowOpacity(), 0.4);
    EXPECT_DOUBLE_EQ(field->backgroundOpacity(), 0.55) << "the field that lost it has settled too";
    EXPECT_DOUBLE_EQ(field->borderWidth(), 1);
}

TEST_F(SlotNoteFieldTest, HoverEasesOutOverAHundredAndTwentyMillisecondsUnlessMotionIsReduced) {
    showWindow();
    world.scheduler.advance(1);
    ASSERT_FALSE(other->isFocused());
    hover(other, true);
    expectEase(world, other, {{0, 0.55, 0.55}, {0.06, 0.59, 0.63}, {0.12, 0.63, 0.63}}, "entering");
    EXPECT_DOUBLE_EQ(other->borderOpacity(), 0.28);
    hover(other, false);
    expectEase(world, other, {{0, 0.63, 0.63}, {0.06, 0.55, 0.59}, {0.12, 0.55, 0.55}}, "leaving");

    world.desktopPrefs.setReduceMotion(true);
    const int timers = world.scheduler.pendingCount();
    hover(other, true);
    EXPECT_DOUBLE_EQ(other->backgroundOpacity(), 0.63) << "at once under reduced motion";
    EXPECT_EQ(world.scheduler.pendingCount(), timers) << "no frames run for it";
}

TEST_F(SlotNoteFieldTest, IncreasedContrastOutranksFocusAndHover) {
    showWindow();
    world.scheduler.advance(1);
    hover(other, true);
    world.scheduler.advance(1);
    for (SlotNoteField *f : {field, other}) { // focused; hovered
        f->setContrastIncreased(true);
        EXPECT_DOUBLE_EQ(f->backgroundOpacity(), 0.88);
        EXPECT_DOUBLE_EQ(f->borderOpacity(), 0.9);
        EXPECT_DOUBLE_EQ(f->borderWidth(), 1.5);
    }
    EXPECT_DOUBLE_EQ(field->shadowOpacity(), 0.4) << "the shadow still follows the focus";
    EXPECT_DOUBLE_EQ(other->shadowOpacity(), 0.25);
}

TEST_F(SlotNoteFieldTest, SavesAsTheUserTypesAndWritesTheFileAfterTheLastChange) {
    showWindow();
    ASSERT_TRUE(field->isFocused()); // the selected slot's note took the focus
    const qint64 revision = model->slotNotesRevision();
    typeInto(field, "abc");
    EXPECT_EQ(storedNote(at(9, 30)), "abc");
    EXPECT_EQ(model->slotNotesRevision(), revision + 3);
    EXPECT_FALSE(notesOnDisk());
    world.scheduler.advance(0.44);
    EXPECT_FALSE(notesOnDisk());
    world.scheduler.advance(0.02);
    ASSERT_TRUE(notesOnDisk());
    EXPECT_TRUE(notesOnDisk()->toVariantMap().values().contains(QVariant("abc")));

    // Only spaces store nothing, and stay in the draft.
    typeInto(other, "   ");
    EXPECT_EQ(other->draft(), "   ");
    EXPECT_EQ(storedNote(at(9, 15)), "");

    // Replacing a note with blanks removes it, and the draft follows the store.
    field->editor()->selectAll();
    typeInto(field, " ");
    EXPECT_EQ(storedNote(at(9, 30)), "");
    EXPECT_EQ(field->draft(), "");
}

TEST_F(SlotNoteFieldTest, FollowsTheStoredNoteAndItsSlot) {
    storeNote(at(9, 30), "from a check-in");
    EXPECT_EQ(field->draft(), "from a check-in");
    storeNote(at(9, 15), "earlier");
    field->setSlot(at(0, 0), at(9, 15));
    EXPECT_EQ(field->draft(), "earlier");
    EXPECT_EQ(storedNote(at(9, 30)), "from a check-in"); // nothing written for the old slot
    EXPECT_EQ(field->editor()->accessibleName(), "Note for 09:15 slot");
}

TEST_F(SlotNoteFieldTest, TheKeyboardNeverFollowsTheFieldIntoAnotherSlotOrWhileHidden) {
    showWindow();
    ASSERT_TRUE(field->isFocused());
    typeInto(field, "half a thought");
    // A list reuses the field for the 09:15 slot while it holds the keyboard.
    field->setSlot(at(0, 0), at(9, 15));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->draft(), "");
    EXPECT_EQ(storedNote(at(9, 30)), "half a thought");
    EXPECT_EQ(storedNote(at(9, 15)), "");
    QTest::keyClicks(window.focusWidget() ? window.focusWidget() : &window, "more");
    EXPECT_EQ(storedNote(at(9, 15)), "");

    // Hidden, it takes no keyboard: not asked, not by itself after a click elsewhere.
    field->setSlot(at(0, 0), at(9, 30));
    field->hide();
    field->setFocused();
    EXPECT_FALSE(field->editor()->hasFocus());
    session->setNoteFocusRequest(at(9, 30));
    world.scheduler.advance(0.2);
    EXPECT_FALSE(field->editor()->hasFocus());
}

TEST_F(SlotNoteFieldTest, CommitTable) {
    showWindow();
    enum Cause { returnKey, escapeKey, submit, focusLoss };
    for (bool blankDraft : {true, false})
        for (bool hasStored : {false, true})
            for (Cause cause : {returnKey, escapeKey, submit, focusLoss}) {
                SCOPED_TRACE(::testing::Message() << "blank " << blankDraft << " stored " << hasStored << " cause "
                                                  << cause);
                field->editor()->setFocus();
                storeNote(at(9, 30), hasStored ? "kept" : "");
                setDraftQuietly(field, blankDraft ? "  " : "typed");
                QFile::remove(notesPath());
                if (cause == returnKey) {
                    QTest::keyClick(field->editor(), Qt::Key_Return);
                } else if (cause == escapeKey) {
                    QTest::keyClick(field->editor(), Qt::Key_Escape);
                } else if (cause == submit) {
                    field->commitDraft(SlotNoteField::Commit::submit);
                } else {
                    search->setFocus(Qt::MouseFocusReason);
                }
                const QString expectStored = blankDraft ? (hasStored ? "kept" : "") : "typed";
                EXPECT_EQ(storedNote(at(9, 30)), expectStored);
                ASSERT_TRUE(notesOnDisk()) << "written at once";
                EXPECT_EQ(notesOnDisk()->toVariantMap().values().contains(QVariant(expectStored)), !expectStored.isEmpty());
                // Only a loss of focus copies the stored note back into a blank draft.
                const QString expectDraft =
                    (cause == focusLoss && blankDraft && hasStored) ? "kept" : (blankDraft ? "  " : "typed");
                EXPECT_EQ(field->draft(), expectDraft);
                EXPECT_FALSE(field->draft().contains('\n')); // Return and Escape were used, not typed
                world.scheduler.advance(1);
            }
}

TEST_F(SlotNoteFieldTest, AMouseClickElsewhereGivesTheFocusBackAfterAMoment) {
    showWindow();
    ASSERT_TRUE(field->isFocused());
    typeInto(field, "note");
    world.scheduler.advance(1); // the last key press is long past
    plain->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(field->isFocused());
    world.scheduler.advance(0.04);
    EXPECT_FALSE(field->isFocused());
    world.scheduler.advance(0.02);
    EXPECT_TRUE(field->isFocused());
    world.scheduler.runDue();
    EXPECT_EQ(field->editor()->textCursor().position(), 4); // caret at the end
}

TEST_F(SlotNoteFieldTest, KeysAndOtherTextControlsKeepTheFocusAway) {
    showWindow();
    struct Case {
        const char *name;
        std::function<void(SlotNoteFieldTest &)> takeFocus;
    } cases[] = {
        {"tab", [](SlotNoteFieldTest &t) { t.plain->setFocus(Qt::TabFocusReason); }},
        {"key just before the click",
         [](SlotNoteFieldTest &t) {
             t.lastKeyDown = t.world.clock.monotonicSeconds() - 0.3;
             t.plain->setFocus(Qt::MouseFocusReason);
         }},
        {"key between loss and restore",
         [](SlotNoteFieldTest &t) {
             t.plain->setFocus(Qt::MouseFocusReason);
             t.world.scheduler.advance(0.01);
             t.lastKeyDown = t.world.clock.monotonicSeconds();
         }},
        {"another text field", [](SlotNoteFieldTest &t) { t.search->setFocus(Qt::MouseFocusReason); }},
        {"screen reader",
         [](SlotNoteFieldTest &t) {
             t.screenReader = true;
             t.plain->setFocus(Qt::MouseFocusReason);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lastKeyDown = 0;
        screenReader = false;
        field->setFocused();
        ASSERT_TRUE(field->isFocused());
        world.scheduler.advance(1);
        c.takeFocus(*this);
        world.scheduler.advance(0.2);
        EXPECT_FALSE(field->isFocused());
    }
}

TEST_F(SlotNoteFieldTest, FocusRequestsSlotChangesAndTheSettings) {
    showWindow();
    ASSERT_TRUE(field->isFocused());
    // Moving with ↓/↑ while typing: the request names the next slot's start.
    selectSlot(at(9, 15));
    EXPECT_TRUE(other->isFocused());
    search->setFocus(Qt::TabFocusReason);
    session->setNoteFocusRequest(at(9, 15));
    EXPECT_TRUE(other->isFocused());
    EXPECT_EQ(session->noteFocusRequest(), std::nullopt);
    selectSlot(at(9, 30));
    EXPECT_TRUE(field->isFocused());

    // The settings: field disabled, focus given up, requests dropped.
    model->setShowsSettings(true);
    EXPECT_FALSE(field->editor()->isEnabled());
    EXPECT_FALSE(field->isFocused());
    session->setNoteFocusRequest(at(9, 30));
    EXPECT_EQ(session->noteFocusRequest(), std::nullopt);
    QTest::keyClick(field->editor(), Qt::Key_A);
    EXPECT_EQ(storedNote(at(9, 30)), "");
    model->setShowsSettings(false);
    EXPECT_FALSE(field->isFocused());
    world.scheduler.advance(0.1);
    EXPECT_TRUE(field->isFocused()); // back 0.1 s after the settings closed

    // With a screen reader, a slot change does not move the focus, a request does.
    screenReader = true;
    search->setFocus(Qt::TabFocusReason);
    selectSlot(at(9, 15));
    EXPECT_FALSE(other->isFocused());
    session->setNoteFocusRequest(at(9, 15));
    EXPECT_TRUE(other->isFocused());
}

TEST_F(SlotNoteFieldTest, NoTimerOfAFieldRunsAfterItIsGone) {
    showWindow();
    ASSERT_TRUE(field->isFocused());
    world.scheduler.advance(1);
    plain->setFocus(Qt::MouseFocusReason); // a restore is due in 0.05 s
    model->setShowsBreakdown(true);
    model->setShowsBreakdown(false); // a refocus is due in 0.1 s
    delete field;
    field = nullptr;
    world.scheduler.advance(0.2);
    EXPECT_TRUE(plain->hasFocus());
}

} // namespace
