#include "platform/RowBands.h"

#include <QPainter>
#include <QTransform>

namespace velmora {

void paintInRowBands(QPainter &painter, const QRectF &bounds, const std::function<void()> &draw, int rows) {
    const QTransform toDevice = painter.deviceTransform();
    const QRect area = toDevice.mapRect(bounds).toAlignedRect();
    if (toDevice.type() > QTransform::TxScale || rows < 1 || area.height() <= rows) {
        draw();
        return;
    }
    // Whole device rows: the engine maps a clip rectangle back to them
    // exactly, so no pixel is cut or drawn twice.
    const QTransform toLogical = toDevice.inverted();
    for (int y = area.top(); y <= area.bottom(); y += rows) {
        painter.save();
        painter.setClipRect(toLogical.mapRect(QRectF(area.left(), y, area.width(), rows)), Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

} // namespace velmora
