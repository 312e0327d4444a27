#include "replay/timeline/TimelineGeometry.h"

#include "core/TimeTexts.h"

#include <QFontMetricsF>

#include <algorithm>

namespace velmora::timeline_geometry {

double fraction(const DayTimelineModel &model, Date at) {
    const double length = model.dayEnd.timeIntervalSince(model.dayStart);
    if (length <= 0)
        return 0;
    return std::clamp(at.timeIntervalSince(model.dayStart) / length, 0.0, 1.0);
}

QList<HourMark> hourMarks(const DayTimelineModel &model, double height) {
    QList<HourMark> marks;
    Date t = DayTimelineModel::hourFloor(model.dayStart);
    if (t < model.dayStart)
        t = t.addingTimeInterval(3600);
    const DayCalendar calendar = appCalendar();
    while (t <= model.dayEnd) {
        const int hour = calendar.wallTime(t).time.hour();
        marks.append(HourMark{fraction(model, t) * height, hourLabel(hour, t), t});
        t = t.addingTimeInterval(3600);
    }
    return marks;
}

QList<QLineF> breakLines(const DayTimelineModel &model, double height, double trackX) {
    QList<QLineF> lines;
    for (const DayTimelineModel::Break &b : model.breaks) {
        const double y0 = fraction(model, b.start) * height;
        const double y1 = fraction(model, b.end) * height;
        lines.append(QLineF(trackX, y0, trackX, std::max(y1, y0 + minimumBreakHeight)));
    }
    return lines;
}

QList<SpanBar> spanBars(const DayTimelineModel &model, double height, double trackX) {
    QList<SpanBar> bars;
    const double left = trackX - 0.5 * trackWidth;
    for (const DayTimelineModel::Span &span : model.spans) {
        const double y0 = fraction(model, span.start) * height;
        const double y1 = fraction(model, span.end) * height;
        const double bottom = std::max(y1, y0 + minimumSpanHeight);
        bars.append(SpanBar{QRectF(left, y0, trackWidth, bottom - y0), &span});
    }
    return bars;
}

std::optional<Highlight> highlight(const DayTimelineModel &model, const std::optional<QUuid> &segmentID,
                                   double height, double trackX) {
    if (!segmentID)
        return std::nullopt;
    for (const DayTimelineModel::Active &a : model.actives) {
        if (a.segmentID != *segmentID)
            continue;
        const double y0 = fraction(model, a.start) * height;
        const double y1 = fraction(model, a.end) * height;
        const double h = std::max(minimumHighlightHeight, y1 - y0);
        return Highlight{QRectF(trackX - highlightWidth / 2, y0, highlightWidth, h), &a};
    }
    return std::nullopt;
}

QList<BreakLabel> breakLabels(const DayTimelineModel &model, double width, double height) {
    QList<BreakLabel> labels;
    for (const DayTimelineModel::Break &b : model.breaks) {
        const double length = b.end.timeIntervalSince(b.start);
        if (length < labelledBreakSeconds)
            continue;
        const double y = (fraction(model, b.start) + fraction(model, b.end)) / 2 * height;
        labels.append(BreakLabel{QPointF(breakLabelXShare * width, y),
                                 QStringLiteral("Break · ") + compactDuration(length)});
    }
    return labels;
}

QRectF hourLabelRect(const HourMark &mark, QSizeF size, double height) {
    const double top = std::clamp(mark.y + 1, 0.0, std::max(0.0, height - size.height()));
    return QRectF(QPointF(2, top), size);
}

BreakLabelText fitBreakLabel(const QFont &base, const QString &text, double width) {
    constexpr int largest = 9;
    constexpr int smallest = 7;
    constexpr double padding = 4;
    constexpr double leastPadding = 1;
    QFont font = base;
    for (int pixels = largest; pixels >= smallest; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetricsF metrics(font);
        const double advance = metrics.horizontalAdvance(text);
        if (advance + 2 * leastPadding <= width) {
            const double sides = std::min(padding, (width - advance) / 2);
            return {font, text, QSizeF(advance + 2 * sides, metrics.height() + 2)};
        }
    }
    const QFontMetricsF metrics(font);
    const QString elided = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width - 2 * leastPadding));
    return {font, elided, QSizeF(std::min(width, metrics.horizontalAdvance(elided) + 2 * leastPadding), metrics.height() + 2)};
}

QRectF breakLabelRect(const BreakLabel &label, QSizeF size, double width) {
    size.setWidth(std::min(size.width(), std::max(0.0, width)));
    const double left = std::clamp(label.centre.x() - size.width() / 2, 0.0, std::max(0.0, width - size.width()));
    return QRectF(QPointF(left, label.centre.y() - size.height() / 2), size);
}

std::optional<QUuid> slotAt(const DayTimelineModel &model, double y, double height) {
    const double f = std::clamp(y / std::max(1.0, height), 0.0, 1.0);
    const double length = std::max(0.0, model.dayEnd.timeIntervalSince(model.dayStart));
    return model.segmentID(model.dayStart.addingTimeInterval(f * length));
}

} // namespace velmora::timeline_geometry
