#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace velmora {

// `rect` moved as little as it takes to lie within `area`; along a side where
// it is larger than the area it keeps the area's leading (left or top) edge.
QRect fittedInto(QRect rect, const QRect &area);

// Where the popups shown beside `anchor` (the settings, the breakdown) stay:
// the part of the anchor's window that lies on the screen's available area,
// so a popup never hangs over a window's edge; when `size` does not fit in
// that part, the screen's available area. An anchor without a screen: an
// empty rectangle (nothing to keep to).
QRect popupArea(const QWidget *anchor, QSize size);

// `wanted` fitted into popupArea(anchor, wanted.size()).
QRect placedPopup(const QWidget *anchor, const QRect &wanted);

} // namespace velmora
