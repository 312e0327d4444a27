#include "store/DownscaledRows.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

constexpr int kRowWeights = 256;
constexpr int kPixelShift = 15;
constexpr int kPixelWeights = 1 << kPixelShift;
// Beyond this many source pixels to one output pixel along an axis (no
// window is that large) Qt's smooth scale does the work instead, so the
// fixed-point weights stay fine-grained.
constexpr int kMostRatio = 16;
constexpr int kMostTaps = kMostRatio + 2;
// Source pixels one vector load takes in.
constexpr int kWindow = 4;

// The rounded mean of a 2 x 2 block of 0x??RRGGBB pixels. Red and blue sit
// side by side, green apart: each sum of four fits in ten bits, so nothing
// spills into the next channel.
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

// The vertical step: each byte of `out` the weighted sum of the same byte
// of the tap rows, weights summing to 256, rounded. `Taps` fixes the number
// of rows for the common cases (0: any number).
template <int Taps>
void blendRows(const uchar *const *rows, const int *weights, int taps, uchar *out, qsizetype bytes) {
    if constexpr (Taps > 0)
        taps = Taps;
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes a step in 16-bit lanes: 255 x 256 still fits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(kRowWeights / 2);
    __m128i w[kMostTaps];
    for (int t = 0; t < taps; ++t)
        w[t] = _mm_set1_epi16(short(weights[t]));
    for (; i + 16 <= bytes; i += 16) {
        __m128i low = half, high = half;
        for (int t = 0; t < taps; ++t) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[t] + i));
            low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w[t]));
            high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w[t]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
    }
#endif
    for (; i < bytes; ++i) {
        int sum = kRowWeights / 2;
        for (int t = 0; t < taps; ++t)
            sum += rows[t][i] * weights[t];
        out[i] = uchar(sum >> 8);
    }
}

void blendRows(const uchar *const *rows, const int *weights, int taps, uchar *out, qsizetype bytes) {
    switch (taps) {
    case 2: return blendRows<2>(rows, weights, taps, out, bytes);
    case 3: return blendRows<3>(rows, weights, taps, out, bytes);
    case 4: return blendRows<4>(rows, weights, taps, out, bytes);
    default: return blendRows<0>(rows, weights, taps, out, bytes);
    }
}

// The horizontal step, two output pixels at a time: `Taps` source pixels
// each (0: any number), gathered at `columns`, weighed by `weights` (out of
// 1 << 15, one 16-bit weight per channel lane), in 16-bit sums per channel.
// A source byte in the high half of a lane times its weight, high half of
// the product kept, is its share in 1/128 steps: 255 x 128 still fits.
template <int Taps>
void blendPixels(const quint32 *source, const int *columns, const quint16 *weights, int taps, quint32 *out,
                 int pairs) {
    if constexpr (Taps > 0)
        taps = Taps;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(1 << (kPixelShift - 9));
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (int p = 0; p < pairs; ++p) {
        __m128i sum = half;
        for (int k = 0; k < taps; ++k, columns += 2, weights += 8) {
            const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(source[columns[0]])),
                                                    _mm_cvtsi32_si128(int(source[columns[1]])));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weights));
            sum = _mm_add_epi16(sum, _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, both), w));
        }
        sum = _mm_srli_epi16(sum, kPixelShift - 8);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 2 * p), _mm_or_si128(_mm_packus_epi16(sum, sum), opaque));
    }
#else
    for (int p = 0; p < pairs; ++p) {
        for (int side = 0; side < 2; ++side) {
            int channel[3] = {1 << (kPixelShift - 9), 1 << (kPixelShift - 9), 1 << (kPixelShift - 9)};
            for (int k = 0; k < taps; ++k) {
                const quint32 pixel = source[columns[2 * k + side]];
                const int weight = weights[8 * k + 4 * side];
                for (int c = 0; c < 3; ++c)
                    channel[c] += int((((pixel >> (8 * c)) & 0xffu) << 8) * quint32(weight) >> 16);
            }
            out[2 * p + side] = 0xff000000u | quint32(channel[2] >> (kPixelShift - 8)) << 16
                                | quint32(channel[1] >> (kPixelShift - 8)) << 8 | quint32(channel[0] >> (kPixelShift - 8));
        }
        columns += 2 * taps;
        weights += 8 * taps;
    }
#endif
}

#ifdef __SSE2__
// The horizontal step when every output pixel's taps lie within four
// neighbouring source pixels: one 16-byte load per output pixel instead of
// a gather per tap, then the same sums as blendPixels. `starts` holds each
// output pixel's first source pixel of the four, `weights` sixteen lanes per
// output pixel (each of the four pixels' weight once per channel, zero where
// it is no tap).
void blendWindows(const quint32 *source, const int *starts, const quint16 *weights, quint32 *out, int pairs) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(1 << (kPixelShift - 9));
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    const auto weighed = [&](int start, const quint16 *w) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + start));
        const __m128i near = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, four),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(w)));
        const __m128i far = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, four),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(w + 8)));
        return _mm_add_epi16(near, far);
    };
    for (int p = 0; p < pairs; ++p, starts += 2, weights += 32) {
        const __m128i first = weighed(starts[0], weights);
        const __m128i second = weighed(starts[1], weights + 16);
        __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second)),
                                    half);
        sum = _mm_srli_epi16(sum, kPixelShift - 8);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 2 * p), _mm_or_si128(_mm_packus_epi16(sum, sum), opaque));
    }
}
#endif

} // namespace

std::vector<DownscaledRows::Tap> areaTaps(int from, int to, int total, std::vector<int> &starts) {
    // In units of 1/to of a source pixel, output pixel i covers
    // [i * from, (i + 1) * from) and source pixel j covers [j * to, (j + 1) * to).
    std::vector<DownscaledRows::Tap> taps;
    starts.assign(size_t(to) + 1, 0);
    for (qint64 i = 0; i < to; ++i) {
        starts[size_t(i)] = int(taps.size());
        const qint64 begin = i * from, end = (i + 1) * from;
        // Each weight is the step between the rounded running totals, so
        // they sum to `total` exactly and none is off by a whole unit.
        qint64 covered = 0;
        int given = 0;
        for (qint64 j = begin / to; j < from && j * to < end; ++j) {
            covered += std::min(end, (j + 1) * to) - std::max(begin, j * to);
            const int upTo = int((covered * total + from / 2) / from);
            if (upTo > given)
                taps.push_back({int(j), upTo - given});
            given = upTo;
        }
    }
    starts[size_t(to)] = int(taps.size());
    return taps;
}

DownscaledRows::DownscaledRows(const QImage &image, QSize size)
    : m_image(image), m_size(size), m_mode(Mode::area) {
    Q_ASSERT(image.format() == QImage::Format_RGB32);
    Q_ASSERT(!size.isEmpty() && size.width() <= image.width() && size.height() <= image.height());
    if (size == image.size()) {
        m_mode = Mode::same;
        return;
    }
    if (image.width() > kMostRatio * size.width() || image.height() > kMostRatio * size.height()) {
        m_image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
        m_mode = m_image.size() == size ? Mode::same : Mode::failed;
        return;
    }
    m_out.resize(size_t(size.width()));
    if (size == QSize(image.width() / 2, image.height() / 2)) {
        m_mode = Mode::halve;
        return;
    }
    m_rowTaps = areaTaps(image.height(), size.height(), kRowWeights, m_rowTapStart);
    std::vector<int> pixelStart;
    const std::vector<Tap> pixelTaps = areaTaps(image.width(), size.width(), kPixelWeights, pixelStart);
    for (int x = 0; x < size.width(); ++x)
        m_tapsPerPixel = std::max(m_tapsPerPixel, pixelStart[size_t(x) + 1] - pixelStart[size_t(x)]);
    const int pairs = (size.width() + 1) / 2;
#ifdef __SSE2__
    if (m_tapsPerPixel <= kWindow && image.width() >= kWindow) {
        // Each output pixel's taps as weights over four neighbouring source
        // pixels, the four kept inside the row.
        m_windowStarts.reserve(size_t(pairs) * 2);
        m_windowWeights.reserve(size_t(pairs) * 2 * kWindow * 4);
        for (int p = 0; p < pairs; ++p) {
            for (const int x : {2 * p, std::min(2 * p + 1, size.width() - 1)}) {
                const int first = pixelStart[size_t(x)], end = pixelStart[size_t(x) + 1];
                const int start = std::min(pixelTaps[size_t(first)].index, image.width() - kWindow);
                m_windowStarts.push_back(start);
                quint16 weights[kWindow] = {};
                for (int t = first; t < end; ++t)
                    weights[pixelTaps[size_t(t)].index - start] = quint16(pixelTaps[size_t(t)].weight);
                for (const quint16 weight : weights)
                    m_windowWeights.insert(m_windowWeights.end(), 4, weight);
            }
        }
        m_out.resize(size_t(pairs) * 2);
        m_blended.resize(size_t(image.width()));
        return;
    }
#endif
    // Output pixels in twos (an odd last one twice), every one with the same
    // number of taps, padded with weightless ones.
    m_columns.reserve(size_t(pairs) * size_t(m_tapsPerPixel) * 2);
    m_columnWeights.reserve(size_t(pairs) * size_t(m_tapsPerPixel) * 8);
    for (int p = 0; p < pairs; ++p) {
        const int pixels[2] = {2 * p, std::min(2 * p + 1, size.width() - 1)};
        for (int k = 0; k < m_tapsPerPixel; ++k) {
            for (const int x : pixels) {
                const int first = pixelStart[size_t(x)], end = pixelStart[size_t(x) + 1];
                m_columns.push_back(first + k < end ? pixelTaps[size_t(first + k)].index : pixelTaps[size_t(first)].index);
            }
            for (const int x : pixels) {
                const int first = pixelStart[size_t(x)], end = pixelStart[size_t(x) + 1];
                const quint16 weight = first + k < end ? quint16(pixelTaps[size_t(first + k)].weight) : 0;
                m_columnWeights.insert(m_columnWeights.end(), 4, weight);
            }
        }
    }
    m_out.resize(size_t(pairs) * 2);
    m_blended.resize(size_t(image.width()));
}

const quint32 *DownscaledRows::row(int y) {
    const auto sourceRow = [this](int j) { return reinterpret_cast<const quint32 *>(m_image.constScanLine(j)); };
    switch (m_mode) {
    case Mode::same:
        return sourceRow(y);
    case Mode::halve:
        halveRow(sourceRow(2 * y), sourceRow(2 * y + 1), m_out.data(), m_size.width());
        return m_out.data();
    case Mode::failed:
        return nullptr;
    case Mode::area:
        break;
    }

    // Vertical: one source row alone is read where it is.
    const int firstTap = m_rowTapStart[size_t(y)];
    const int taps = m_rowTapStart[size_t(y) + 1] - firstTap;
    const quint32 *blended = nullptr;
    if (taps == 1) {
        blended = sourceRow(m_rowTaps[size_t(firstTap)].index);
    } else {
        const uchar *rows[kMostTaps];
        int weights[kMostTaps];
        for (int t = 0; t < taps; ++t) {
            const Tap tap = m_rowTaps[size_t(firstTap + t)];
            rows[t] = m_image.constScanLine(tap.index);
            weights[t] = tap.weight;
        }
        blendRows(rows, weights, taps, reinterpret_cast<uchar *>(m_blended.data()), qsizetype(m_blended.size()) * 4);
        blended = m_blended.data();
    }

    quint32 *out = m_out.data();
    const int pairs = (m_size.width() + 1) / 2;
#ifdef __SSE2__
    if (!m_windowStarts.empty()) {
        blendWindows(blended, m_windowStarts.data(), m_windowWeights.data(), out, pairs);
        return out;
    }
#endif
    // Horizontal: every output pixel has the same number of taps, so the
    // common counts run without an inner loop to count.
    switch (m_tapsPerPixel) {
    case 2: blendPixels<2>(blended, m_columns.data(), m_columnWeights.data(), 2, out, pairs); break;
    case 3: blendPixels<3>(blended, m_columns.data(), m_columnWeights.data(), 3, out, pairs); break;
    case 4: blendPixels<4>(blended, m_columns.data(), m_columnWeights.data(), 4, out, pairs); break;
    default: blendPixels<0>(blended, m_columns.data(), m_columnWeights.data(), m_tapsPerPixel, out, pairs); break;
    }
    return out;
}

} // namespace velmora
