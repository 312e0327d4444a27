#include "settings/StorageCapacityBar.h"

#include "platform/AccessibleElement.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace velmora {

CapacityBarWidths capacityBarWidths(qint64 usedBytes, qint64 freeBytes, qint64 totalBytes, double width) {
    const double total = double(std::max<qint64>(totalBytes, 1));
    const double used = std::clamp(double(usedBytes), 0.0, total);
    const double freeHeld = std::clamp(double(freeBytes), 0.0, total);
    double oursFraction = used / total;
    double freeFraction = freeHeld / total;
    double occupiedFraction = 1 - freeFraction;
    if (oursFraction > occupiedFraction) {
        // We hold more than the volume says is used: our share stands.
        oursFraction = std::min(oursFraction, 1.0);
        freeFraction = 1 - oursFraction;
        occupiedFraction = oursFraction;
    }
    const double otherFraction = std::max(occupiedFraction - oursFraction, 0.0);
    CapacityBarWidths w;
    w.gap = (oursFraction > 0 && otherFraction > 0) ? 1.5 : 0;
    const double usable = std::max(width - w.gap, 0.0);
    w.ours = usable * oursFraction;
    w.other = usable * otherFraction;
    w.free = usable * freeFraction;
    const double remainder = width - (w.ours + w.other + w.free + w.gap);
    if (remainder > 0)
        w.free += remainder;
    if (usedBytes > 0 && w.ours < 2) {
        const double need = 2 - w.ours;
        if (w.free - need >= 0) {
            w.free -= need;
            w.ours = 2;
        } else if (w.other - need >= 0) {
            w.other -= need;
            w.ours = 2;
        }
    }
    w.ours = std::max(w.ours, 0.0);
    w.other = std::max(w.other, 0.0);
    w.free = std::max(w.free, 0.0);
    return w;
}

StorageCapacityBar::StorageCapacityBar(qint64 usedBytes, qint64 freeBytes, qint64 totalBytes, QWidget *parent)
    : QWidget(parent), m_used(usedBytes), m_free(freeBytes), m_total(totalBytes) {
    // The row's sentence already says what the bar shows.
    markDecorativeAccessibleElement(this);
    setObjectName(QStringLiteral("settings.storage.bar"));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StorageCapacityBar::setBytes(qint64 usedBytes, qint64 freeBytes, qint64 totalBytes) {
    m_used = usedBytes;
    m_free = freeBytes;
    m_total = totalBytes;
    update();
}

void StorageCapacityBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    painter.setClipPath(capsule);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.1);
    painter.fillPath(capsule, track);
    const CapacityBarWidths w = capacityBarWidths(m_used, m_free, m_total, bar.width());
    double x = 0;
    if (w.ours > 0) {
        painter.fillRect(QRectF(x, 0, w.ours, bar.height()), palette().color(QPalette::Highlight));
        x += w.ours + w.gap;
    }
    if (w.other > 0) {
        QColor other = palette().color(QPalette::WindowText);
        other.setAlphaF(0.36);
        painter.fillRect(QRectF(x, 0, w.other, bar.height()), other);
    }
}

} // namespace velmora
