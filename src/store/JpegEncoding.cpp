#include "store/JpegEncoding.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

// A fair first guess at the encoded size (bytes per pixel), so the buffer
// rarely grows: growing megabytes by doubling copies them over and over.
double expectedBytesPerPixel(double quality) { return quality >= 0.9 ? 1.0 : 0.35; }

// The rounded mean of a 2 x 2 block of opaque 0xffRRGGBB pixels. Red and
// blue sit side by side, green apart: each sum of four fits in ten bits, so
// nothing spills into the next channel.
inline quint32 blockMean(quint32 a, quint32 b, quint32 c, quint32 d) {
    const quint32 redBlue = (a & 0xff00ffu) + (b & 0xff00ffu) + (c & 0xff00ffu) + (d & 0xff00ffu) + 0x20002u;
    const quint32 green = (a & 0xff00u) + (b & 0xff00u) + (c & 0xff00u) + (d & 0xff00u) + 0x200u;
    return 0xff000000u | ((redBlue >> 2) & 0xff00ffu) | ((green >> 2) & 0xff00u);
}

// One output row from two input rows, `width` output pixels.
void halveRow(const quint32 *top, const quint32 *bottom, quint32 *out, int width) {
    int x = 0;
#ifdef __SSE2__
    // Four output pixels a step: channels widened to 16 bits, the two rows
    // added, then neighbouring pixels, then rounded and narrowed again.
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top + 2 * x));
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top + 2 * x + 4));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom + 2 * x));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom + 2 * x + 4));
        const __m128i p01 = _mm_add_epi16(_mm_unpacklo_epi8(t0, zero), _mm_unpacklo_epi8(b0, zero));
        const __m128i p23 = _mm_add_epi16(_mm_unpackhi_epi8(t0, zero), _mm_unpackhi_epi8(b0, zero));
        const __m128i p45 = _mm_add_epi16(_mm_unpacklo_epi8(t1, zero), _mm_unpacklo_epi8(b1, zero));
        const __m128i p67 = _mm_add_epi16(_mm_unpackhi_epi8(t1, zero), _mm_unpackhi_epi8(b1, zero));
        __m128i first = _mm_add_epi16(_mm_unpacklo_epi64(p01, p23), _mm_unpackhi_epi64(p01, p23));
        __m128i second = _mm_add_epi16(_mm_unpacklo_epi64(p45, p67), _mm_unpackhi_epi64(p45, p67));
        first = _mm_srli_epi16(_mm_add_epi16(first, two), 2);
        second = _mm_srli_epi16(_mm_add_epi16(second, two), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_or_si128(_mm_packus_epi16(first, second), opaque));
    }
#endif
    for (; x < width; ++x)
        out[x] = blockMean(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
}

// Exact 2:1 reduction of an opaque 32-bit image: each pixel the rounded mean
// of a 2 x 2 block. An odd last row or column is left out. Same result as an
// area-averaging scale at this ratio, a good deal cheaper.
QImage halved(const QImage &image) {
    const int width = image.width() / 2;
    const int height = image.height() / 2;
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < height; ++y)
        halveRow(reinterpret_cast<const quint32 *>(image.constScanLine(2 * y)),
                 reinterpret_cast<const quint32 *>(image.constScanLine(2 * y + 1)),
                 reinterpret_cast<quint32 *>(out.scanLine(y)), width);
    return out;
}

} // namespace

std::optional<QByteArray> encodeJPEG(const QImage &image, double quality) {
    if (image.isNull())
        return std::nullopt;
    const double q = std::isnan(quality) ? 1.0 : std::clamp(quality, 0.0, 1.0);
    QByteArray bytes;
    bytes.reserve(qsizetype(double(image.width()) * image.height() * expectedBytesPerPixel(q)) + 4096);
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(static_cast<int>(std::lround(q * 100.0)));
    // One plain baseline pass: optimised Huffman tables or a progressive scan
    // would each cost extra passes over the image.
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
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
    if (image.format() == QImage::Format_RGB32 && target == QSize(image.width() / 2, image.height() / 2)) {
        QImage half = halved(image);
        if (!half.isNull())
            return half;
    }
    QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.isNull() ? image : scaled;
}

} // namespace velmora
