#pragma once

#include <QRectF>

class QPainter;

namespace velmora {

// A black, blurred drop shadow of a rounded rectangle, fading out over `radius`
// points beyond the rectangle's edge. Drawn from a small blurred tile kept
// per corner and radius and stretched along the sides, so a frame of an
// animation costs nine image draws per shadow. Any thread.
void paintSoftShadow(QPainter &painter, const QRectF &rect, double cornerRadius, double radius, double opacity);

} // namespace velmora
