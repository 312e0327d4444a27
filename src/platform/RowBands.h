#pragma once

#include <QRectF>
#include <functional>

class QPainter;

namespace velmora {

// Few enough rows that a band of an antialiased stroke stays under the
// engine's hand-off size.
inline constexpr int rowBandHeight = 8;

// Qt's raster engine hands a fill of about a hundred spans or more (an
// antialiased shape some thirty pixel rows tall, a stroke far less) to its
// global thread pool and waits for it. On the main thread each hand-off waits
// for idle threads to wake, which costs far more than a small shape's fill.
//
// Runs `draw` once per band of at most `rows` device pixel rows across
// `bounds` (logical coordinates, covering what `draw` paints), clipped to the
// band: the same pixels, in fills small enough to stay on this thread. A
// painter that rotates or shears draws once, unbanded.
void paintInRowBands(QPainter &painter, const QRectF &bounds, const std::function<void()> &draw,
                     int rows = rowBandHeight);

} // namespace velmora
