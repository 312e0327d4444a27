#pragma once

#include "replay/session/DayTimelineModel.h"
#include "replay/timeline/TimelineGeometry.h"

#include <QPointer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QWidget>
#include <optional>

namespace velmora {

class AppModel;
class BackgroundExecutor;
class Clock;
class DesktopPrefs;
class KindLegend;
class ReplayAnimation;
class Scheduler;

// The painted strip of the timeline column: track, hour marks, dashed
// breaks, span bars, the raised highlight of the slot in view and the break
// labels. A press released anywhere on it asks for the slot at that height.
// To assistive technologies it is one adjustable element, "Day timeline",
// whose increment and decrement move one slot.
class TimelineStrip : public QWidget {
    Q_OBJECT
public:
    // `executor` draws new pictures of the still parts aside (see stillParts);
    // without one they are drawn when painted.
    TimelineStrip(Clock &clock, Scheduler &scheduler, const DesktopPrefs *prefs, BackgroundExecutor *executor,
                  QWidget *parent = nullptr);
    ~TimelineStrip() override;

    void setModel(const DayTimelineModel &model);
    const DayTimelineModel &model() const { return m_model; }
    void setActiveSegmentID(const std::optional<QUuid> &id);
    std::optional<QUuid> activeSegmentID() const { return m_activeID; }
    void setActiveDescription(const QString &text);
    QString activeDescription() const { return m_description; }
    // The slot in view counted from 1 among the actives; 0 when none.
    int activePosition() const;
    // The highlight as drawn now (it moves to a new slot in 0.18 s).
    std::optional<QRectF> drawnHighlight() const { return m_drawnHighlight; }

    // The adjustable action: +1 a later slot, -1 an earlier one.
    void adjust(int step) { Q_EMIT adjustRequested(step); }

    QSize sizeHint() const override { return {72, 400}; }
    QSize minimumSizeHint() const override { return {40, 60}; }

Q_SIGNALS:
    void adjustRequested(int step);
    void selectRequested(const QUuid &segmentID);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double canvasHeight() const;
    double trackX() const;
    void placeHighlight(bool animated);
    // The parts that stay while the highlight slides and the list scrolls
    // (the track, hour lines, break lines and span bars), drawn once into
    // `m_still` and copied from there: tall antialiased shapes drawn on
    // every frame are handed by the raster engine to worker threads, and
    // the main thread waits for them. A first picture, or one for a new
    // size or another day, is drawn at once; a change within the same day
    // (a still recorded into today, new colours) is drawn aside while the
    // picture before it stays.
    const QImage &stillParts();
    // Everything the still parts are drawn from, their shapes laid out.
    struct StillPartsLook {
        Date day; // the calendar day shown
        QSize size;
        qreal ratio = 1;
        QColor primary;
        QColor secondary;
        QRectF track;
        QList<QLineF> hourLines;
        QList<QLineF> breakLines;
        QList<std::pair<QRectF, QLinearGradient>> bars;
        friend bool operator==(const StillPartsLook &, const StillPartsLook &) = default;
    };
    StillPartsLook stillPartsLook() const;
    static QImage drawStillParts(const StillPartsLook &look);
    void drawStillPartsAside(StillPartsLook look);
    // The hour texts and break labels, laid out for the day and the size.
    struct HourText {
        QRectF rect;
        QPointF baseline;
        QString label;
    };
    struct BreakBox {
        QRectF box;
        timeline_geometry::BreakLabelText text;
    };
    struct Texts {
        QFont hourFont;
        QList<HourText> hours;
        QList<BreakBox> breaks;
    };
    const Texts &texts();

    DayTimelineModel m_model;
    std::optional<QUuid> m_activeID;
    QString m_description;
    // What a drawn highlight covers, glow included.
    static QRect highlightArea(const std::optional<QRectF> &highlight);
    std::optional<QRectF> m_drawnHighlight;
    std::optional<QUuid> m_drawnHighlightID;
    ReplayAnimation *m_highlightMove;
    QImage m_still;
    std::optional<StillPartsLook> m_wantedLook; // what it should show, once laid out
    std::optional<StillPartsLook> m_stillLook;  // what m_still shows
    BackgroundExecutor *m_executor;
    std::optional<StillPartsLook> m_drawingLook; // being drawn aside
    std::optional<StillPartsLook> m_nextLook;    // asked for meanwhile
    int m_stillGeneration = 0;                   // a picture drawn aside for an older one is dropped
    std::optional<Texts> m_texts;
};

// The timeline column of the Day Replay window: the strip over the kind
// legend chip, which shows only when the day has a kind mix.
class DayActiveTimeline : public QWidget {
    Q_OBJECT
public:
    DayActiveTimeline(AppModel &model, Clock &clock, Scheduler &scheduler, const DesktopPrefs *prefs,
                      QWidget *parent = nullptr);

    void setModel(const DayTimelineModel &model);
    void setActiveSegmentID(const std::optional<QUuid> &id) { m_strip->setActiveSegmentID(id); }
    void setActiveDescription(const QString &text) { m_strip->setActiveDescription(text); }

    TimelineStrip *strip() const { return m_strip; }
    KindLegend *legend() const { return m_legend; }

Q_SIGNALS:
    void adjustRequested(int step);
    void selectRequested(const QUuid &segmentID);

private:
    TimelineStrip *m_strip;
    KindLegend *m_legend;
};

} // namespace velmora
