#include "core/PopupPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace velmora {

QRect fittedInto(QRect rect, const QRect &area) {
    if (area.isEmpty())
        return rect;
    rect.moveLeft(std::clamp(rect.left(), area.left(), std::max(area.left(), area.right() - rect.width() + 1)));
    rect.moveTop(std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() - rect.height() + 1)));
    return rect;
}

QRect popupArea(const QWidget *anchor, QSize size) {
    const QScreen *screen = anchor ? anchor->screen() : nullptr;
    if (!screen)
        return {};
    const QRect available = screen->availableGeometry();
    const QRect window = anchor->window()->geometry().intersected(available);
    if (window.width() >= size.width() && window.height() >= size.height())
        return window;
    return available;
}

QRect placedPopup(const QWidget *anchor, const QRect &wanted) {
    return fittedInto(wanted, popupArea(anchor, wanted.size()));
}

} // namespace velmora
