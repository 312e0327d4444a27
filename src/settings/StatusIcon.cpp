#include "settings/StatusIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velmora {

namespace {

// Drawn the way the themed icons look: a ring with a dot (recording), a ring
// with two bars (paused), a triangle with an exclamation mark (needs action).
QPixmap drawStatus(WatcherStatus status, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal stroke = std::max<qreal>(1.5, s / 11.0);
    // The panel's colour is the desktop's, not in our palette, and may be
    // dark or light: each ink stands out 3:1 from black and from white alike.
    const QColor ink = status == WatcherStatus::watching ? QColor(0xd0, 0x2b, 0x2b) : QColor(0x8a, 0x8a, 0x8a);
    QPen pen(status == WatcherStatus::needsScreenRecording ? QColor(0xc7, 0x7c, 0x02) : ink, stroke);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF box(stroke, stroke, s - 2 * stroke, s - 2 * stroke);
    switch (status) {
    case WatcherStatus::watching:
        p.drawEllipse(box);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(box.center(), s * 0.2, s * 0.2);
        break;
    case WatcherStatus::paused: {
        p.drawEllipse(box);
        const qreal top = s * 0.32, bottom = s * 0.68;
        p.drawLine(QPointF(s * 0.41, top), QPointF(s * 0.41, bottom));
        p.drawLine(QPointF(s * 0.59, top), QPointF(s * 0.59, bottom));
        break;
    }
    case WatcherStatus::needsScreenRecording: {
        QPainterPath triangle;
        triangle.moveTo(s / 2, box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        p.drawPath(triangle);
        p.drawLine(QPointF(s / 2, s * 0.4), QPointF(s / 2, s * 0.66));
        p.drawPoint(QPointF(s / 2, s * 0.8));
        break;
    }
    }
    return pixmap;
}

} // namespace

QString statusIconName(WatcherStatus status) {
    switch (status) {
    case WatcherStatus::watching: return QStringLiteral("media-record");
    case WatcherStatus::paused: return QStringLiteral("media-playback-pause");
    case WatcherStatus::needsScreenRecording: return QStringLiteral("dialog-warning");
    }
    return {};
}

QIcon statusIcon(WatcherStatus status) {
    QIcon drawn;
    for (int size : {16, 22, 24, 32, 48, 64})
        drawn.addPixmap(drawStatus(status, size));
    return QIcon::fromTheme(statusIconName(status), drawn);
}

} // namespace velmora
