#include "replay/timeline/DayActiveTimeline.h"
#include "replay/timeline/KindBreakdown.h"
#include "replay/common/ReplayMotion.h"
#include "replay/timeline/TimelineGeometry.h"

#include "PaintedRegion.h"
#include "PoolHandOffs.h"
#include "platform/BackgroundExecutor.h"
#include "replay/ReplayDayFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPaintEvent>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QPaintEngine>
#include <QPainterPath>
#include <QtMath>
#include <memory>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;
namespace tg = velmora::timeline_geometry;

namespace {

DayTimelineModel::Active active(Date start, Date end, QString kind = QStringLiteral("coding")) {
    DayTimelineModel::Active a;
    a.segmentID = QUuid::createUuid();
    a.start = start;
    a.end = end;
    a.dominant = kind;
    a.gradient = DayTimelineModel::gradient({{kind, start, end}}, start, end);
    a.runs = {{kind, start, end}};
    return a;
}

DayTimelineModel window(Date start, Date end) {
    DayTimelineModel m;
    m.dayStart = start;
    m.dayEnd = end;
    return m;
}

} // namespace

TEST(TimelineGeometry, HourMarks) {
    TimeZoneOverride utc{QTimeZone::utc()};
    const auto marks = tg::hourMarks(window(at(9, 0), at(11, 0)), 200);
    ASSERT_EQ(marks.size(), 3);
    EXPECT_DOUBLE_EQ(marks[0].y, 0);
    EXPECT_DOUBLE_EQ(marks[1].y, 100);
    EXPECT_DOUBLE_EQ(marks[2].y, 200);
    EXPECT_EQ(marks[0].label, "9am");
    EXPECT_EQ(marks[2].label, "11am");

    const auto later = tg::hourMarks(window(at(9, 20), at(11, 20)), 120);
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].at, at(10, 0));
    EXPECT_DOUBLE_EQ(later[0].y, 40);
    EXPECT_EQ(later[1].label, "11am");
}

TEST(TimelineGeometry, MinimumSizes) {
    DayTimelineModel m = window(at(9, 0), at(11, 0));
    // Two hours over 120 points: one point a minute.
    const DayTimelineModel::Active tiny = active(at(9, 30), at(9, 31, 30));
    m.actives = {tiny};
    m.spans = {{at(9, 30), at(9, 31), tiny.gradient}};
    m.breaks = {{at(10, 0), at(10, 0, 20)}, {at(10, 10), at(10, 20)}};

    const auto light = tg::highlight(m, tiny.segmentID, 120, 40);
    ASSERT_TRUE(light);
    EXPECT_DOUBLE_EQ(light->rect.height(), 4);
    EXPECT_DOUBLE_EQ(light->rect.top(), 30);
    EXPECT_DOUBLE_EQ(light->rect.width(), 14);
    EXPECT_DOUBLE_EQ(light->rect.center().x(), 40);

    const auto bars = tg::spanBars(m, 120, 40);
    ASSERT_EQ(bars.size(), 1);
    EXPECT_DOUBLE_EQ(bars[0].rect.height(), 3);
    EXPECT_DOUBLE_EQ(bars[0].rect.left(), 35);

    const auto lines = tg::breakLines(m, 120, 40);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_DOUBLE_EQ(lines[0].length(), 1);  // 20 s is a third of a point
    EXPECT_DOUBLE_EQ(lines[1].length(), 10);
    // Only the break of five minutes or more is labelled.
    const auto labels = tg::breakLabels(m, 72, 120);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].text, "Break · 10m");
    EXPECT_DOUBLE_EQ(labels[0].centre.y(), 75);
    EXPECT_DOUBLE_EQ(labels[0].centre.x(), 0.35 * 72);

    // No highlight without a slot in view, or for a slot the strip lacks.
    EXPECT_FALSE(tg::highlight(m, std::nullopt, 120, 40));
    EXPECT_FALSE(tg::highlight(m, QUuid::createUuid(), 120, 40));
}

TEST(TimelineGeometry, LabelsStayInsideTheStrip) {
    // Hour texts 9 points high below their line; the last one is lifted.
    const QSizeF hourText(20, 9);
    const struct {
        double y;
        double top;
    } hours[] = {{0, 1}, {50, 51}, {115, 111}, {120, 111}};
    for (const auto &h : hours) {
        const QRectF r = tg::hourLabelRect(tg::HourMark{h.y, QStringLiteral("6pm"), Date()}, hourText, 120);
        EXPECT_DOUBLE_EQ(r.top(), h.top) << "line at " << h.y;
        EXPECT_LE(r.bottom(), 120) << "line at " << h.y;
        EXPECT_DOUBLE_EQ(r.left(), 2);
    }
    // A break label centred at 35 % of a 72-point strip: a capsule wider than
    // twice that moves in to start at the strip's edge; one wider than the
    // strip is narrowed to it; a narrow one stays centred.
    const struct {
        double width;
        double left;
    } breaks[] = {{30, 0.35 * 72 - 15}, {60, 0}, {80, 0}};
    for (const auto &b : breaks) {
        const QRectF r = tg::breakLabelRect(tg::BreakLabel{QPointF(0.35 * 72, 60), QStringLiteral("Break · 2h 31m")},
                                            QSizeF(b.width, 11), 72);
        EXPECT_DOUBLE_EQ(r.left(), b.left) << "capsule " << b.width;
        EXPECT_LE(r.right(), 72) << "capsule " << b.width;
        EXPECT_DOUBLE_EQ(r.center().y(), 60);
    }
}

TEST(TimelineGeometry, BreakLabelsReadWholeInTheStrip) {
    // The strip's 9-pixel medium text; its capsule has 4 px either side when
    // there is room, less when not, and a smaller text only when even that
    // does not fit. The text is elided only past 7 px.
    QFont base;
    base.setWeight(QFont::Medium);
    const auto advance = [&base](const QString &text, int pixels) {
        QFont f = base;
        f.setPixelSize(pixels);
        return QFontMetricsF(f).horizontalAdvance(text);
    };
    for (const QString duration : {"35m", "2h 31m", "6h 15m", "12h 45m", "23h 59m"}) {
        const QString text = QStringLiteral("Break · ") + duration;
        for (const double width : {72.0, 60.0, 40.0}) {
            const tg::BreakLabelText fit = tg::fitBreakLabel(base, text, width);
            const std::string what = text.toStdString() + " in " + std::to_string(int(width));
            EXPECT_LE(fit.capsule.width(), width) << what;
            const double textWidth = QFontMetricsF(fit.font).horizontalAdvance(fit.text);
            EXPECT_LE(textWidth + 2, fit.capsule.width() + 1e-9) << what << ": the text lies inside its capsule";
            if (advance(text, 9) + 8 <= width) {
                EXPECT_EQ(fit.font.pixelSize(), 9) << what;
                EXPECT_DOUBLE_EQ(fit.capsule.width(), advance(text, 9) + 8) << what;
            }
            if (advance(text, 7) + 2 <= width)
                EXPECT_EQ(fit.text, text) << what << ": reads whole";
            else
                EXPECT_EQ(fit.font.pixelSize(), 7) << what;
            EXPECT_EQ(fit.font.weight(), QFont::Medium) << what;
        }
    }
    // The label of a long break in the 72-point strip, as the window draws it.
    const tg::BreakLabelText longBreak = tg::fitBreakLabel(base, QStringLiteral("Break · 2h 31m"), 72);
    EXPECT_EQ(longBreak.text, "Break · 2h 31m");
    const QRectF r = tg::breakLabelRect(tg::BreakLabel{QPointF(0.35 * 72, 60), longBreak.text}, longBreak.capsule, 72);
    EXPECT_GE(r.left(), 0);
    EXPECT_LE(r.right(), 72);
}

TEST(TimelineGeometry, PressesPickTheSlotUnderThem) {
    DayTimelineModel m = window(at(9, 0), at(11, 0));
    const auto first = active(at(9, 0), at(9, 15));
    const auto second = active(at(10, 0), at(10, 15));
    m.actives = {first, second};
    EXPECT_EQ(tg::slotAt(m, 5, 120), first.segmentID);
    EXPECT_EQ(tg::slotAt(m, -50, 120), first.segmentID);   // above the top: dayStart
    EXPECT_EQ(tg::slotAt(m, 500, 120), second.segmentID);  // below the bottom: dayEnd
    EXPECT_EQ(tg::slotAt(m, 55, 120), second.segmentID);   // between: the nearest start
    // A strip of no height counts as one point.
    EXPECT_EQ(tg::slotAt(m, 0.9, 0), second.segmentID);
    EXPECT_EQ(tg::slotAt(window(at(9, 0), at(11, 0)), 10, 120), std::nullopt);
    // A window of no length puts everything at its start.
    DayTimelineModel empty = window(at(9, 0), at(9, 0));
    EXPECT_DOUBLE_EQ(tg::fraction(empty, at(10, 0)), 0);
}

class TimelineStripTest : public ::testing::Test, public ReplayDay {
protected:
    // A 72×820 timeline of 9:00 to 17:00 with two slots, shown with the
    // first highlighted.
    std::unique_ptr<DayActiveTimeline> twoSlots(const DayTimelineModel::Active &first,
                                                const DayTimelineModel::Active &second) {
        auto timeline = std::make_unique<DayActiveTimeline>(*model, world.clock, world.scheduler, &world.desktopPrefs);
        day = window(at(9, 0), at(17, 0));
        day.actives = {first, second};
        timeline->setModel(day);
        timeline->resize(72, 820);
        timeline->show();
        timeline->setActiveSegmentID(first.segmentID);
        QApplication::processEvents();
        return timeline;
    }
    DayTimelineModel day;
};

TEST_F(TimelineStripTest, AdjustableElementForScreenReaders) {
    DayActiveTimeline timeline(*model, world.clock, world.scheduler, &world.desktopPrefs);
    DayTimelineModel m = window(at(9, 0), at(11, 0));
    const auto first = active(at(9, 0), at(9, 15));
    const auto second = active(at(9, 15), at(9, 30));
    m.actives = {first, second};
    timeline.setModel(m);
    timeline.setActiveSegmentID(second.segmentID);
    timeline.setActiveDescription(QStringLiteral("09:15 – 09:30, Mail, slot 2 of 2"));
    QSignalSpy adjusts(&timeline, &DayActiveTimeline::adjustRequested);

    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(timeline.strip());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::Slider);
    EXPECT_EQ(strip->text(QAccessible::Name), "Day timeline");
    EXPECT_EQ(strip->text(QAccessible::Description), "Adjust to move to an earlier or later slot.");
    EXPECT_EQ(strip->text(QAccessible::Value), "09:15 – 09:30, Mail, slot 2 of 2");
    EXPECT_EQ(timeline.strip()->objectName(), "replay.timeline");
    EXPECT_EQ(strip->childCount(), 0);

    QAccessibleActionInterface *actions = strip->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::pressAction());
    QAccessibleValueInterface *value = strip->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 2);
    EXPECT_EQ(value->maximumValue().toInt(), 2);
    value->setCurrentValue(1);
    ASSERT_EQ(adjusts.count(), 3);
    EXPECT_EQ(adjusts.at(0).at(0).toInt(), +1);
    EXPECT_EQ(adjusts.at(1).at(0).toInt(), -1);
    EXPECT_EQ(adjusts.at(2).at(0).toInt(), -1);
}

TEST_F(TimelineStripTest, PressReleasedOnTheStripSelectsAndTheHighlightSlides) {
    DayActiveTimeline timeline(*model, world.clock, world.scheduler, &world.desktopPrefs);
    timeline.resize(72, 140);
    DayTimelineModel m = window(at(9, 0), at(11, 0));
    const auto first = active(at(9, 0), at(9, 30));
    const auto second = active(at(10, 30), at(11, 0));
    m.actives = {first, second};
    timeline.setModel(m);
    timeline.show();
    timeline.strip()->resize(72, 120);
    QSignalSpy selects(&timeline, &DayActiveTimeline::selectRequested);
    QTest::mouseClick(timeline.strip(), Qt::LeftButton, {}, QPoint(40, 110));
    ASSERT_EQ(selects.count(), 1);
    EXPECT_EQ(selects.at(0).at(0).toUuid(), second.segmentID);

    timeline.setActiveSegmentID(first.segmentID);
    ASSERT_TRUE(timeline.strip()->drawnHighlight());
    EXPECT_DOUBLE_EQ(timeline.strip()->drawnHighlight()->top(), 0);
    timeline.setActiveSegmentID(second.segmentID);
    // Mid-way through the 0.18 s move it lies between the two slots.
    world.scheduler.advance(0.09);
    const double mid = timeline.strip()->drawnHighlight()->top();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 90);
    world.scheduler.advance(0.2);
    EXPECT_DOUBLE_EQ(timeline.strip()->drawnHighlight()->top(), 90);

    // With reduced motion it jumps.
    world.desktopPrefs.setReduceMotion(true);
    timeline.setActiveSegmentID(first.segmentID);
    EXPECT_DOUBLE_EQ(timeline.strip()->drawnHighlight()->top(), 0);
    // No slot in view: no highlight.
    timeline.setActiveSegmentID(std::nullopt);
    EXPECT_FALSE(timeline.strip()->drawnHighlight());
}

TEST_F(TimelineStripTest, TheChipShowsOnlyForADayWithAMix) {
    DayActiveTimeline timeline(*model, world.clock, world.scheduler, &world.desktopPrefs);
    timeline.show();
    DayTimelineModel m = window(at(9, 0), at(11, 0));
    timeline.setModel(m);
    EXPECT_FALSE(timeline.legend()->isVisible());
    m.dayMix = {{QStringLiteral("communication"), 3, 1.0}};
    timeline.setModel(m);
    EXPECT_TRUE(timeline.legend()->isVisible());
    EXPECT_EQ(timeline.legend()->topKindText(), "Comms 100%");
}

TEST(ReplaySpring, SettlesAtItsEndAndOvershootsLittle) {
    const QEasingCurve curve = replaySpringCurve();
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
    double peak = 0;
    for (int i = 0; i <= 100; ++i)
        peak = std::max(peak, curve.valueForProgress(i / 100.0));
    EXPECT_LT(peak, 1.01); // damping 0.9 barely overshoots
    EXPECT_GT(replaySpringDurationMs(), 200);
    EXPECT_LT(replaySpringDurationMs(), 400);
}

// While the highlight slides to the next slot, each frame draws again only
// around where it was and is, not the whole strip.
TEST_F(TimelineStripTest, ASlidingHighlightRedrawsOnlyAroundItself) {
    const auto first = active(at(12, 0), at(12, 15));
    const auto second = active(at(12, 15), at(12, 30));
    const auto timeline = twoSlots(first, second);
    TimelineStrip *strip = timeline->strip();
    ASSERT_GT(strip->height(), 600);

    PaintedRegion paints(strip);
    timeline->setActiveSegmentID(second.segmentID);
    for (int frame = 0; frame < 6; ++frame) {
        world.scheduler.advance(0.04);
        QApplication::processEvents();
    }
    ASSERT_DOUBLE_EQ(strip->drawnHighlight()->top(), tg::highlight(day, second.segmentID, strip->height(), 0)->rect.top());
    EXPECT_FALSE(paints.painted.isEmpty());
    EXPECT_LT(paints.painted.boundingRect().height(), strip->height() / 4);
}

namespace {

// A paint device that keeps the height of every shape drawn on it.
class ShapeHeights : public QPaintDevice {
public:
    explicit ShapeHeights(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<int> shapes() const { return m_engine.heights; }
    int images() const { return m_engine.images; }
    int texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPath(const QPainterPath &path) override { heights.append(qCeil(path.boundingRect().height())); }
        void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override {
            heights.append(qCeil(QPolygonF(QList<QPointF>(points, points + count)).boundingRect().height()));
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++images; }
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++images; }
        void drawTextItem(const QPointF &, const QTextItem &) override { ++texts; }
        Type type() const override { return User; }
        QList<int> heights;
        int images = 0;
        int texts = 0;
    };
    QSize m_size;
    mutable Engine m_engine;
};

} // namespace

// The track, hour lines and span bars are drawn once and copied on every
// frame after, the texts laid out once: each frame of a sliding highlight
// draws only shapes about the highlight's size and the texts near it
// (taller antialiased shapes are drawn on worker threads while the main
// thread waits).
TEST_F(TimelineStripTest, FramesCopyTheStillPartsAndDrawOnlySmallShapes) {
    const auto first = active(at(10, 0), at(10, 20));
    const auto second = active(at(12, 15), at(12, 30));
    const auto timeline = twoSlots(first, second);
    TimelineStrip *strip = timeline->strip();
    strip->clearFocus();
    timeline->setActiveSegmentID(second.segmentID);
    world.scheduler.advance(0.04);

    ShapeHeights frame(strip->size());
    strip->render(&frame, QPoint(), QRegion(strip->rect()), QWidget::DrawChildren);
    EXPECT_EQ(frame.images(), 1);
    const double highlight = strip->drawnHighlight()->height();
    for (const int height : frame.shapes())
        EXPECT_LE(height, highlight + 12);

    // A frame draws the texts it repaints, and they are whole: the band
    // repainted over a blank strip is the whole strip's.
    const QRect band = strip->drawnHighlight()->toAlignedRect().adjusted(-20, -40, 20, 40) & strip->rect();
    ShapeHeights part(strip->size());
    strip->render(&part, QPoint(), QRegion(band), QWidget::DrawChildren);
    EXPECT_GE(frame.texts(), 8);
    EXPECT_LE(part.texts(), 2);
    QImage whole(strip->size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::white);
    strip->render(&whole);
    QImage repainted(strip->size(), QImage::Format_ARGB32_Premultiplied);
    repainted.fill(Qt::white);
    strip->render(&repainted, band.topLeft(), QRegion(band)); // the region lands at the offset
    const QImage a = repainted.copy(band), b = whole.copy(band);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ADD_FAILURE() << "differs at " << x << "," << y;

    // Nor does a frame wait on worker threads (Qt hands antialiased fills
    // of some thirty rows to them).
    QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    EXPECT_FALSE(handsWorkToThePool([&] { strip->render(&image); }));
}

// A change within the same day (a still recorded into today, which also
// moves the window's end) is drawn aside: the frame that follows draws no
// tall shape and copies the picture it had; once the new picture is in, the
// strip is what a strip given that day from the start shows. Another day is
// drawn at once.
TEST_F(TimelineStripTest, ChangesWithinTheSameDayAreDrawnAside) {
    const auto first = active(at(10, 0), at(10, 20));
    const auto second = active(at(12, 15), at(12, 30));
    const auto timeline = twoSlots(first, second);
    TimelineStrip *strip = timeline->strip();
    strip->clearFocus();
    const auto spanOf = [](const DayTimelineModel::Active &a) {
        return DayTimelineModel::Span{a.start, a.end, a.gradient};
    };
    const auto picture = [](QWidget *widget) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        widget->render(&image);
        return image;
    };
    const auto fresh = [&](const DayTimelineModel &dayModel) {
        auto other = std::make_unique<DayActiveTimeline>(*model, world.clock, world.scheduler, &world.desktopPrefs);
        other->setModel(dayModel);
        other->resize(timeline->size());
        other->strip()->setFocusPolicy(Qt::NoFocus); // no focus ring
        other->show();
        other->setActiveSegmentID(first.segmentID);
        QApplication::processEvents();
        return picture(other->strip());
    };
    DayTimelineModel shown = day;
    shown.spans = {spanOf(first), spanOf(second)};
    timeline->setModel(shown);
    picture(strip);
    waitForBackgroundWork();
    QApplication::processEvents();
    const QImage before = picture(strip);
    ASSERT_TRUE(before == fresh(shown));

    DayTimelineModel longer = shown;
    longer.actives[1].end = at(12, 40);
    longer.spans[1].end = at(12, 40);
    longer.dayEnd = at(17, 10);
    const QImage expected = fresh(longer);
    timeline->setModel(longer);
    ShapeHeights frame(strip->size());
    strip->render(&frame, QPoint(), QRegion(strip->rect()), QWidget::DrawChildren);
    EXPECT_EQ(frame.images(), 1);
    for (const int height : frame.shapes())
        EXPECT_LE(height, strip->drawnHighlight()->height() + 12);
    // Not drawn yet: the bars are those of before.
    EXPECT_FALSE(picture(strip) == expected);
    waitForBackgroundWork();
    QApplication::processEvents();
    const QImage after = picture(strip);
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(after == expected);

    DayTimelineModel nextDay = window(at(33, 0), at(41, 0));
    nextDay.actives = {active(at(34, 0), at(35, 0))};
    nextDay.spans = {spanOf(nextDay.actives[0])};
    timeline->setModel(nextDay);
    EXPECT_TRUE(picture(strip) == fresh(nextDay));
}
