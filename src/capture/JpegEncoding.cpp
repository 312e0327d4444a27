#include "capture/JpegEncoding.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

namespace velmora {

std::optional<QByteArray> encodeJPEG(const QImage &image, double quality) {
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    const double q = std::isnan(quality) ? 1.0 : std::clamp(quality, 0.0, 1.0);
    writer.setQuality(static_cast<int>(std::lround(q * 100.0)));
    // JPEG has no alpha: flatten first so transparent pixels do not depend on
    // what the encoder does with them.
    const QImage opaque = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(opaque) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QSize downscaledSize(QSize size, int maxWidth) {
    if (maxWidth <= 0 || size.width() <= maxWidth || size.height() <= 0)
        return size;
    const qint64 height = static_cast<qint64>(size.height()) * maxWidth / size.width();
    return QSize(maxWidth, static_cast<int>(std::max<qint64>(1, height)));
}

QImage downscaleImage(const QImage &image, int maxWidth) {
    if (image.isNull())
        return image;
    const QSize target = downscaledSize(image.size(), maxWidth);
    if (target == image.size())
        return image;
    QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.isNull() ? image : scaled;
}

} // namespace velmora
