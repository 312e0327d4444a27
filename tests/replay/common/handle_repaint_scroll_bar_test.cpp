#include "replay/common/HandleRepaintScrollBar.h"

#include "PaintedRegion.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

class HandleRepaintScrollBarTest : public ::testing::Test {
protected:
    HandleRepaintScrollBarTest() {
        window.resize(40, 1200);
        bar = new HandleRepaintScrollBar(Qt::Vertical, &window);
        bar->setGeometry(10, 0, bar->sizeHint().width(), 1200);
        bar->setRange(0, 40000);
        bar->setPageStep(1100);
        window.show();
        QApplication::processEvents();
    }
    QImage onScreen() const {
        return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    }
    QWidget window;
    HandleRepaintScrollBar *bar = nullptr;
};

} // namespace

// Each step repaints a band around the old and new handle, never the bar's
// whole height, and what is on screen after many steps is what a whole
// repaint draws.
TEST_F(HandleRepaintScrollBarTest, AValueStepRepaintsAroundTheHandleAndLeavesNothingBehind) {
    const int handle = bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar);
    struct Step {
        int value;
        int longestBand;  // pixels along the bar
    };
    const Step steps[] = {
        {bar->value() + 120, 96},  // a wheel notch
        {bar->value() + 240, 96},
        {20000, 2 * 96},           // a jump: the old and the new place
        {19000, 96},
        {0, 2 * 96},
        {40000, 2 * 96},
    };
    for (const Step &step : steps) {
        PaintedRegion paints(bar);
        bar->setValue(step.value);
        QApplication::processEvents();
        ASSERT_FALSE(paints.painted.isEmpty()) << step.value;
        int rows = 0;
        for (const QRect &band : paints.painted)
            rows += band.height();
        EXPECT_LE(rows, std::max(step.longestBand, 2 * handle + 16)) << "value " << step.value;
    }
    for (int i = 0; i < 60; ++i) {
        bar->setValue(bar->value() - 97);
        QApplication::processEvents();
    }
    const QImage stepped = onScreen();
    window.repaint();
    QApplication::processEvents();
    EXPECT_EQ(stepped, onScreen());
}

// Anything but the value still repaints the whole bar.
TEST_F(HandleRepaintScrollBarTest, ARangeChangeRepaintsTheWholeBar) {
    PaintedRegion paints(bar);
    bar->setRange(0, 80000);
    QApplication::processEvents();
    EXPECT_EQ(paints.painted.boundingRect(), bar->rect());
}
