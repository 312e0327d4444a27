#include "replay/common/HorizontalScrollStepper.h"
#include "replay/common/HoverCursorModifier.h"
#include "model/AppModel.h"
#include "platform/sim/SimWorld.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace velmora;

namespace {

// A widget that counts the wheel events that reach it.
class WheelTarget : public QWidget {
public:
    using QWidget::QWidget;
    int received = 0;

protected:
    void wheelEvent(QWheelEvent *event) override {
        ++received;
        event->accept();
    }
};

class HorizontalScrollStepperTest : public ::testing::Test {
protected:
    HorizontalScrollStepperTest() {
        window.resize(400, 300);
        area = new WheelTarget(&window);
        area->setGeometry(0, 0, 200, 100);
        below = new WheelTarget(&window);
        below->setGeometry(0, 150, 200, 100);
        stepper = std::make_unique<HorizontalScrollStepper>(area, world.scheduler, [this](int s) { steps.append(s); });
        window.show();
    }
    ~HorizontalScrollStepperTest() override { showsSettingsMirror = false; }

    // An X11 wheel event: angle delta only, no phase, no pixel delta.
    bool wheel(QWidget *over, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return send(over, QPoint(), angle, Qt::NoScrollPhase, mods);
    }
    // Smooth scrolling (a touchpad): a pixel delta, with or without phases.
    bool smooth(QWidget *over, QPoint pixels, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
        return send(over, pixels, pixels * 4, phase, Qt::NoModifier);
    }
    bool send(QWidget *over, QPoint pixels, QPoint angle, Qt::ScrollPhase phase, Qt::KeyboardModifiers mods) {
        const QPointF local(10, 10);
        QWheelEvent e(local, over->mapToGlobal(local), pixels, angle, Qt::NoButton, mods, phase, false);
        const int before = static_cast<WheelTarget *>(over)->received;
        QApplication::sendEvent(over, &e);
        return static_cast<WheelTarget *>(over)->received == before; // taken by the stepper
    }

    SimWorld world;
    QWidget window;
    WheelTarget *area = nullptr;
    WheelTarget *below = nullptr;
    std::unique_ptr<HorizontalScrollStepper> stepper;
    QList<int> steps;
};

// A wheel is judged event by event: one step per event that moves sideways
// over the area, whatever its size and however fast they come; the
// horizontal buttons and Shift with the vertical wheel alike.
TEST_F(HorizontalScrollStepperTest, AWheelStepsOncePerEventWithLeftMeaningForward) {
    struct Event {
        QPoint angle;
        Qt::KeyboardModifiers mods;
        QWidget *over;
        bool taken;
        int step; // 0: none
    };
    const Event table[] = {
        {{-120, 0}, Qt::NoModifier, area, true, +1},       // button 7 (right)
        {{120, 0}, Qt::NoModifier, area, true, -1},        // button 6 (left)
        {{-480, 0}, Qt::NoModifier, area, true, +1},       // several notches in one event: still one step
        {{0, -120}, Qt::ShiftModifier, area, true, +1},    // Shift + wheel down
        {{0, 120}, Qt::ShiftModifier, area, true, -1},     // Shift + wheel up
        {{0, -120}, Qt::NoModifier, area, false, 0},       // vertical
        {{60, 60}, Qt::NoModifier, area, false, 0},        // as much vertical as horizontal
        {{-120, 0}, Qt::NoModifier, below, false, 0},      // outside the area
        {{0, -120}, Qt::ShiftModifier, below, false, 0},
    };
    for (const Event &e : table) {
        steps.clear();
        EXPECT_EQ(wheel(e.over, e.angle, e.mods), e.taken) << e.angle.x() << "," << e.angle.y();
        EXPECT_EQ(steps.size(), e.step ? 1 : 0) << e.angle.x() << "," << e.angle.y();
        EXPECT_EQ(steps.value(0), e.step) << e.angle.x() << "," << e.angle.y();
    }
    // Ten notches in a row, no pause: ten steps, no bound.
    steps.clear();
    for (int i = 0; i < 10; ++i)
        wheel(area, {-120, 0});
    EXPECT_EQ(steps.size(), 10);
    // Each judged on its own: a vertical one right after passes.
    EXPECT_FALSE(wheel(area, {0, -120}));
    // Events that start nothing leave nothing behind, not even a timer.
    EXPECT_EQ(world.scheduler.pendingCount(), 0);
}

TEST_F(HorizontalScrollStepperTest, SmoothScrollingStepsPer36PixelsAndTakesTheWholeGesture) {
    EXPECT_FALSE(smooth(area, {0, -10})) << "vertical";
    EXPECT_FALSE(smooth(below, {-10, 0})) << "outside the area";
    // A later event of the same gesture that qualifies starts it, and from
    // then on the gesture is taken whole, vertical motion included.
    EXPECT_TRUE(smooth(area, {-10, 2}));
    EXPECT_TRUE(smooth(area, {0, -30}));
    EXPECT_TRUE(smooth(below, {-20, 0}));
    EXPECT_TRUE(steps.isEmpty()) << "30 pixels so far";
    EXPECT_TRUE(smooth(area, {-6, 0}));
    EXPECT_EQ(steps, (QList<int>{+1})) << "36 pixels";
    // One step per 36 pixels of travel, what lies beyond dropped, no bound
    // per gesture.
    for (int i = 0; i < 40; ++i) {
        smooth(area, {-60, 0});
        world.scheduler.advance(0.01);
    }
    EXPECT_EQ(steps.size(), 41);
    for (int i = 0; i < 4; ++i)
        smooth(area, {9, 0});
    EXPECT_EQ(steps.last(), -1);
    EXPECT_EQ(steps.size(), 42);
    // X11 gives no phases: after 200 ms of silence a vertical scroll passes again.
    world.scheduler.advance(0.25);
    EXPECT_FALSE(smooth(area, {0, -10}));
    // A wheel event ends a smooth gesture and is judged alone.
    EXPECT_TRUE(smooth(area, {-10, 0}));
    EXPECT_FALSE(wheel(area, {0, -120}));
    EXPECT_FALSE(smooth(area, {0, -10}));
}

// X11 gives a touchpad's scrolling as fractions of a notch: one gesture,
// taken whole once it moves sideways, and ended by silence.
TEST_F(HorizontalScrollStepperTest, TouchpadFractionsOfANotchAreOneGesture) {
    EXPECT_FALSE(wheel(area, {0, -37})) << "vertical: the list scrolls";
    EXPECT_TRUE(wheel(area, {-37, 5}));
    EXPECT_TRUE(wheel(area, {3, -40})) << "its vertical motion is taken too";
    EXPECT_TRUE(steps.isEmpty()) << "under one notch of travel";
    EXPECT_TRUE(wheel(area, {-90, 0}));
    EXPECT_EQ(steps, (QList<int>{+1})) << "a notch of travel";
    world.scheduler.advance(0.25);
    EXPECT_FALSE(wheel(area, {0, -37})) << "the gesture ended";
}

TEST_F(HorizontalScrollStepperTest, EventsWithPhasesEndAtTheirEnd) {
    EXPECT_TRUE(smooth(area, {-30, 0}, Qt::ScrollBegin));
    EXPECT_TRUE(smooth(area, {-10, 0}, Qt::ScrollUpdate));
    EXPECT_EQ(steps, (QList<int>{+1}));
    EXPECT_TRUE(smooth(area, {0, 0}, Qt::ScrollEnd));
    EXPECT_TRUE(smooth(area, {-30, 0}, Qt::ScrollMomentum)) << "the coasting of a taken gesture";
    EXPECT_EQ(steps, (QList<int>{+1})) << "coasting makes no steps";
    EXPECT_FALSE(smooth(area, {0, -30}, Qt::ScrollBegin));
    EXPECT_FALSE(smooth(area, {0, -30}, Qt::ScrollMomentum));
}

TEST_F(HorizontalScrollStepperTest, SettingsLetEverythingPassAndForgetTheGesture) {
    EXPECT_TRUE(smooth(area, {-20, 0}));
    showsSettingsMirror = true;
    EXPECT_FALSE(smooth(area, {-40, 0}));
    EXPECT_FALSE(wheel(area, {-120, 0}));
    EXPECT_FALSE(stepper->isInHorizontalGesture());
    showsSettingsMirror = false;
    EXPECT_FALSE(smooth(area, {0, -10})) << "the earlier gesture was forgotten";
    EXPECT_TRUE(steps.isEmpty());
}

TEST(HoverCursorModifierTest, ShowsItsCursorWhileHoveredUnlessTheSettingsShow) {
    SimWorld world;
    AppModel model(world.platform);
    QWidget widget;
    HoverCursorModifier hover(&widget, QCursor(Qt::PointingHandCursor), model);
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &enter);
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    QApplication::sendEvent(&widget, &leave);
    EXPECT_FALSE(QApplication::overrideCursor()) << "the arrow again";

    model.setShowsSettings(true);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_FALSE(QApplication::overrideCursor());
    model.setShowsSettings(false);

    QApplication::sendEvent(&widget, &enter);
    restoreArrowCursor();
    EXPECT_FALSE(QApplication::overrideCursor());
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QApplication::sendEvent(&widget, &leave);
    ASSERT_TRUE(QApplication::overrideCursor()) << "never pops another's cursor";
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    restoreArrowCursor();
}

} // namespace
