#include "replay/SlotAppIcons.h"

#include <QPainter>
#include <QPixmap>

namespace velmora {

namespace {

// A plain rounded square, until the app icon cache answers for real apps.
QIcon placeholderIcon() {
    static const QIcon icon = [] {
        QPixmap pixmap(36, 36);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(128, 128, 128, 110));
        painter.drawRoundedRect(QRectF(2, 2, 32, 32), 8, 8);
        return QIcon(pixmap);
    }();
    return icon;
}

} // namespace

std::optional<QIcon> slotAppIcon(const QString &, const QString &) { return placeholderIcon(); }

} // namespace velmora
