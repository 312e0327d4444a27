#include "platform/RowBands.h"

#include "platform/FocusRing.h"

#include "PoolHandOffs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct Shape {
    const char *what;
    std::function<void(QPainter &)> draw;
    QRectF bounds;
    bool handedOffWhole; // by this Qt when drawn whole on this thread
};

const QList<Shape> &shapes() {
    static const QList<Shape> all{
        {"a tall narrow fill", [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(200, 30, 30, 140));
             p.drawRoundedRect(QRectF(20.3, 10.6, 18, 160), 8, 8);
         }, QRectF(20, 10, 19, 161), true},
        {"a capsule with a gradient", [](QPainter &p) {
             QLinearGradient g(QPointF(0, 30), QPointF(0, 70));
             g.setColorAt(0, QColor(10, 120, 200, 200));
             g.setColorAt(1, QColor(250, 200, 10, 90));
             p.setPen(Qt::NoPen);
             p.setBrush(g);
             p.drawRoundedRect(QRectF(40.25, 30.5, 300, 40), 20, 20);
         }, QRectF(40, 30, 301, 41), false},
        {"a stroked card", [](QPainter &p) {
             p.setPen(QPen(QColor(0, 0, 0, 210), 1.5));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(5.5, 5.25, 330, 180), 12, 12);
         }, QRectF(4, 4, 333, 183), true},
    };
    return all;
}

QImage canvas(double dpr) {
    QImage image(QSize(360, 200) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(240, 240, 235));
    return image;
}

} // namespace

// Drawn in bands, a shape has exactly the pixels it has drawn whole (at any
// scale, under a clip of several pieces), and no fill leaves this thread;
// drawn whole, solid shapes as small as these are split over the pool.
TEST(RowBands, SamePixelsWithoutHandingFillsToThePool) {
    for (const Shape &shape : shapes()) {
        for (const double dpr : {1.0, 2.0}) {
            for (const bool clipped : {false, true}) {
                SCOPED_TRACE(::testing::Message() << shape.what << " at " << dpr << "x" << (clipped ? ", clipped" : ""));
                auto paint = [&](QImage &image, bool banded) {
                    QPainter p(&image);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.translate(0.25, 0.5);
                    if (clipped)
                        p.setClipRegion(QRegion(0, 0, 200, 120) + QRegion(150, 90, 210, 110));
                    if (banded)
                        paintInRowBands(p, shape.bounds, [&] { shape.draw(p); });
                    else
                        shape.draw(p);
                };
                QImage whole = canvas(dpr);
                QImage banded = canvas(dpr);
                // Each case that Qt hands off shows once that the check sees it.
                if (shape.handedOffWhole && dpr == 1 && !clipped)
                    EXPECT_TRUE(handsWorkToThePool([&] { paint(whole, false); }));
                else
                    paint(whole, false);
                EXPECT_FALSE(handsWorkToThePool([&] { paint(banded, true); }));
                EXPECT_EQ(banded, whole);
            }
        }
    }
}

// The focus ring of a tall control (the day's timeline), here half faded in
// as a note field's is, is drawn without worker threads too.
TEST(RowBands, TheFocusRingOfATallControlStaysOnThisThread) {
    QImage image(QSize(72, 820), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    EXPECT_FALSE(handsWorkToThePool([&] {
        QPainter p(&image);
        paintFocusRing(p, QRectF(0.5, 0.5, 71, 819), focusRingRadius, QPalette(), false, 0.5);
    }));
}
