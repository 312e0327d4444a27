#pragma once

#include "replay/session/DayTimelineModel.h"

#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

namespace velmora {

// Where the timeline strip draws each part of a day, for a strip of height
// `height` (the canvas height, at least 1) whose track is centred at trackX.
// Plain functions of the model, so the drawing rules are tested unpainted.
namespace timeline_geometry {

inline constexpr double trackWidth = 10;
inline constexpr double trackXShare = 0.62;
inline constexpr double breakLabelXShare = 0.35;
inline constexpr double highlightWidth = 14;
inline constexpr double minimumHighlightHeight = 4;
inline constexpr double minimumSpanHeight = 3;
inline constexpr double minimumBreakHeight = 1;
inline constexpr double labelledBreakSeconds = 300;

// Share of the visible window before `at`, 0…1; 0 for a window of no length.
double fraction(const DayTimelineModel &model, Date at);

struct HourMark {
    double y = 0;
    QString label; // "9am"
    Date at;
};
// Every whole hour from the window's first (its start when on the hour) to its end.
QList<HourMark> hourMarks(const DayTimelineModel &model, double height);

// A dashed line per break, at least one point long.
QList<QLineF> breakLines(const DayTimelineModel &model, double height, double trackX);

struct SpanBar {
    QRectF rect; // at least three points high
    const DayTimelineModel::Span *span = nullptr;
};
QList<SpanBar> spanBars(const DayTimelineModel &model, double height, double trackX);

// The raised highlight of the slot in view: the first active of that slot,
// at least four points high; none without such an active.
struct Highlight {
    QRectF rect;
    const DayTimelineModel::Active *active = nullptr;
};
std::optional<Highlight> highlight(const DayTimelineModel &model, const std::optional<QUuid> &segmentID,
                                   double height, double trackX);

// "Break · 35m" for every break of five minutes or more, centred at the
// middle of the break, at 35 % of the strip's width.
struct BreakLabel {
    QPointF centre;
    QString text;
};
QList<BreakLabel> breakLabels(const DayTimelineModel &model, double width, double height);

// Where an hour's text of `size` is drawn: just below its line, but lifted
// so that the last hour's text stays inside a strip of `height`.
QRectF hourLabelRect(const HourMark &mark, QSizeF size, double height);

// How a break label's text is set to read whole in a strip `width` wide:
// in `base` at 9 px with 4 px either side when that fits; else the sides
// narrow (to 1 px), then the text gets smaller (to 7 px), and only then is
// it elided.
struct BreakLabelText {
    QFont font;
    QString text;
    QSizeF capsule; // the text and its padding
};
BreakLabelText fitBreakLabel(const QFont &base, const QString &text, double width);

// Where a break label's capsule of `size` is drawn: centred on its point,
// moved in to lie within a strip of `width` (never wider than it).
QRectF breakLabelRect(const BreakLabel &label, QSizeF size, double width);

// The slot under a press released at height y: the one holding that time,
// else the nearest start; none on a day without slots.
std::optional<QUuid> slotAt(const DayTimelineModel &model, double y, double height);

} // namespace timeline_geometry

} // namespace velmora
