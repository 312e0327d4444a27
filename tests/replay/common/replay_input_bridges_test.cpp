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
    bool wheel(QWidget *over, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
        const QPointF local(10, 10);
        QWheelEvent e(local, over->mapToGlobal(local), QPoint(), angle, Qt::NoButton, Qt::NoModifier, phase, false);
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

TEST_F(HorizontalScrollStepperTest, OneNotchStepsOncePerEventWithLeftMeaningForward) {
    EXPECT_TRUE(wheel(area, {-120, 0}));
    EXPECT_EQ(steps, (QList<int>{+1}));
    world.scheduler.advance(0.3);
    EXPECT_TRUE(wheel(area, {120, 0}));
    EXPECT_EQ(steps, (QList<int>{+1, -1}));
}

TEST_F(HorizontalScrollStepperTest, VerticalOrOutsideGesturesPassUntilOneQualifies) {
    EXPECT_FALSE(wheel(area, {0, -120})) << "vertical";
    EXPECT_FALSE(wheel(area, {60, 60})) << "as much vertical as horizontal";
    EXPECT_FALSE(wheel(below, {-120, 0})) << "outside the area";
    EXPECT_TRUE(steps.isEmpty());
    // Every row's stepper sees every wheel event: those that start nothing
    // leave nothing behind, not even a timer.
    EXPECT_EQ(world.scheduler.pendingCount(), 0);
    // A later event of the same gesture that qualifies starts it, and from
    // then on the gesture is taken whole, vertical motion included.
    EXPECT_TRUE(wheel(area, {-120, 10}));
    EXPECT_TRUE(wheel(area, {0, -120}));
    EXPECT_EQ(steps, (QList<int>{+1}));
    // After 200 ms of silence a vertical scroll passes again.
    world.scheduler.advance(0.25);
    EXPECT_FALSE(wheel(area, {0, -120}));
}

TEST_F(HorizontalScrollStepperTest, SmallDeltasAddUpAndOneSwipeGivesABoundedNumberOfSteps) {
    // A touchpad's small deltas, 50 ms apart: one step per 120.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(wheel(area, {-40, 0}));
        world.scheduler.advance(0.05);
    }
    EXPECT_EQ(steps, (QList<int>{+1}));
    // A long swipe of one gesture stops at the bound.
    for (int i = 0; i < 40; ++i) {
        wheel(area, {-60, 0});
        world.scheduler.advance(0.05);
    }
    EXPECT_EQ(steps.size(), HorizontalScrollStepper::maxStepsPerGesture);
    // The next swipe, after a pause, steps again.
    world.scheduler.advance(0.25);
    wheel(area, {-120, 0});
    EXPECT_EQ(steps.size(), HorizontalScrollStepper::maxStepsPerGesture + 1);
}

TEST_F(HorizontalScrollStepperTest, EventsWithPhasesEndAtTheirEnd) {
    EXPECT_TRUE(wheel(area, {-100, 0}, Qt::ScrollBegin));
    EXPECT_TRUE(wheel(area, {-30, 0}, Qt::ScrollUpdate));
    EXPECT_EQ(steps, (QList<int>{+1}));
    EXPECT_TRUE(wheel(area, {0, 0}, Qt::ScrollEnd));
    EXPECT_TRUE(wheel(area, {-30, 0}, Qt::ScrollMomentum)) << "the coasting of a taken gesture";
    EXPECT_FALSE(wheel(area, {0, -30}, Qt::ScrollBegin));
    EXPECT_FALSE(wheel(area, {0, -30}, Qt::ScrollMomentum));
}

TEST_F(HorizontalScrollStepperTest, SettingsLetEverythingPassAndForgetTheGesture) {
    EXPECT_TRUE(wheel(area, {-60, 0}));
    showsSettingsMirror = true;
    EXPECT_FALSE(wheel(area, {-120, 0}));
    EXPECT_FALSE(stepper->isInHorizontalGesture());
    showsSettingsMirror = false;
    EXPECT_FALSE(wheel(area, {0, -120})) << "the earlier gesture was forgotten";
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
