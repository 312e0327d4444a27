#include "replay/common/SoftShadow.h"

#include "platform/RowBands.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

// One box-blur pass along rows (or columns) of an alpha plane.
void boxBlur(std::vector<float> &plane, int size, int half, bool rows) {
    std::vector<float> line(size);
    const float scale = 1.0f / float(2 * half + 1);
    for (int k = 0; k < size; ++k) {
        auto at = [&](int i) -> float & { return rows ? plane[k * size + i] : plane[i * size + k]; };
        for (int i = 0; i < size; ++i)
            line[i] = at(i);
        float sum = 0;
        for (int i = -half; i <= half; ++i)
            sum += (i >= 0 && i < size) ? line[i] : 0;
        for (int i = 0; i < size; ++i) {
            at(i) = sum * scale;
            const int out = i - half, in = i + half + 1;
            sum += (in < size ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

// The tile: a rounded square of the corner's radius plus the blur's reach
// on each side, blurred, with `reach` of fade around it. Its middle row and
// column are plain, so the nine-patch may stretch them.
QImage shadowTile(int corner, int reach) {
    const int inner = 2 * (corner + reach) + 1;
    const int size = inner + 2 * reach;
    QImage shape(size, size, QImage::Format_Alpha8);
    shape.fill(0);
    {
        // In bands: a tile is made on the main thread too (for the note
        // capsule), where a tall antialiased fill would wait on worker threads.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        paintInRowBands(p, QRectF(0, 0, size, size),
                        [&] { p.drawRoundedRect(QRectF(reach, reach, inner, inner), corner, corner); });
    }
    std::vector<float> plane(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            plane[size_t(y) * size + x] = shape.constScanLine(y)[x] / 255.0f;
    // Three box passes come close to a Gaussian; a third of the reach as
    // its deviation leaves next to nothing at the reach.
    const double sigma = reach / 3.0;
    const int half = std::max(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(plane, size, half, true);
        boxBlur(plane, size, half, false);
    }
    QImage tile(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(tile.scanLine(y));
        for (int x = 0; x < size; ++x)
            line[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(plane[size_t(y) * size + x] * 255)), 0, 255));
    }
    return tile;
}

// Shared by the main thread and the thread that draws the carousel's pictures.
QImage cachedTile(int corner, int reach) {
    static QMutex lock;
    static QHash<quint64, QImage> tiles;
    const quint64 key = (quint64(quint32(corner)) << 32) | quint32(reach);
    const QMutexLocker locked(&lock);
    auto it = tiles.find(key);
    if (it == tiles.end())
        it = tiles.insert(key, shadowTile(corner, reach));
    return *it;
}

} // namespace

void paintSoftShadow(QPainter &painter, const QRectF &rect, double cornerRadius, double radius, double opacity) {
    if (opacity <= 0 || rect.isEmpty())
        return;
    const int reach = std::max(1, int(std::lround(radius)));
    const int corner = std::max(0, int(std::lround(cornerRadius)));
    const QImage tile = cachedTile(corner, reach);
    const int edge = corner + 2 * reach; // the tile's corner piece
    const int size = tile.width();
    const QRectF target = rect.adjusted(-reach, -reach, reach, reach);
    // Corner pieces no larger than half the target, for small cards.
    const double ex = std::min<double>(edge, target.width() / 2);
    const double ey = std::min<double>(edge, target.height() / 2);

    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double xs[4] = {target.left(), target.left() + ex, target.right() - ex, target.right()};
    const double ys[4] = {target.top(), target.top() + ey, target.bottom() - ey, target.bottom()};
    const int sx[4] = {0, edge, size - edge, size};
    const int sy[4] = {0, edge, size - edge, size};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF to(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            if (to.width() <= 0 || to.height() <= 0)
                continue;
            const QRectF from(QPointF(sx[col], sy[row]), QPointF(sx[col + 1], sy[row + 1]));
            painter.drawImage(to, tile, from);
        }
    }
    painter.restore();
}

} // namespace velmora
