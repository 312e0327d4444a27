#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>
#include <vector>

namespace velmora {

// The rows of an opaque 32-bit image (Format_RGB32) scaled down to a smaller
// or equal size, made one at a time, top to bottom, so a scaled picture
// never has to be held whole (the JPEG encoder takes it a row at a time).
// Each output pixel is the mean of the source area it covers (a box filter
// over the pixel's footprint, in fixed point): the vertical step first,
// over whole rows at once, then the horizontal one. An exact halving takes
// the 2 x 2 block means instead, a good deal cheaper. The source's top byte
// of each pixel is padding and is never read into a colour.
class DownscaledRows {
public:
    // `size` must be no larger than the image on either side and not empty.
    DownscaledRows(const QImage &image, QSize size);

    // False when the rows cannot be made (no memory for a scale).
    bool isValid() const { return m_mode != Mode::failed; }
    QSize size() const { return m_size; }
    // Row `y` of the scaled picture, size().width() pixels of 0x??RRGGBB;
    // valid until the next call. Rows are asked for in order, from 0, and
    // only while isValid().
    const quint32 *row(int y);

    // One source pixel or row and what it weighs in an output pixel or row.
    struct Tap {
        int index;
        int weight;
    };

private:
    enum class Mode { same, halve, area, failed };

    QImage m_image;
    QSize m_size;
    Mode m_mode;
    // Area mode: the source rows of each output row (weights summing to
    // 256), and for each output pixel the same number of source pixels
    // (weights summing to 1 << 15, padded with weightless ones), laid out
    // for two output pixels at a time: their two columns, then their
    // weights four times each (one per channel), tap by tap.
    std::vector<int> m_rowTapStart;
    std::vector<Tap> m_rowTaps;
    int m_tapsPerPixel = 0;
    std::vector<int> m_columns;
    std::vector<quint16> m_columnWeights;
    // Or, where each output pixel's taps lie within four neighbouring source
    // pixels (a ratio below three), the first of the four per output pixel
    // and the four's weights, each once per channel.
    std::vector<int> m_windowStarts;
    std::vector<quint16> m_windowWeights;
    std::vector<quint32> m_blended; // a source row's width, the vertical step's result
    std::vector<quint32> m_out;
};

// What each of `to` output pixels along an axis takes of `from` source
// pixels (to <= from): the source pixels its footprint covers, weighted by
// how much of each it covers, the weights summing to `total`. Taps of an
// output pixel are consecutive in the result; `starts` gets to + 1 offsets.
std::vector<DownscaledRows::Tap> areaTaps(int from, int to, int total, std::vector<int> &starts);

} // namespace velmora
