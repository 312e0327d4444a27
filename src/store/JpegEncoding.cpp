#include "store/JpegEncoding.h"

#include "store/DownscaledRows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

namespace velmora {

namespace {

// A fair first guess at the encoded size (bytes per pixel), so the buffer
// rarely grows: growing megabytes by doubling copies them over and over.
double expectedBytesPerPixel(double quality) { return quality >= 0.9 ? 1.0 : 0.35; }

// What the last picture took, per pixel: one still is much like the one
// before, so the next buffer is sized from it, with room to spare, when it
// took more than the first guess.
std::atomic<double> lastBytesPerPixel{0};

qsizetype firstSinkSize(QSize size, double quality) {
    const double perPixel = std::max(expectedBytesPerPixel(quality),
                                     lastBytesPerPixel.load(std::memory_order_relaxed) * 1.125);
    return qsizetype(double(size.width()) * size.height() * perPixel) + 4096;
}

// The encoder's errors come back here (by a long jump) instead of ending the
// process, and its messages are not printed.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1); }

void stayQuiet(j_common_ptr) {}

// The encoder writes straight into a byte array, which grows when it fills.
struct JpegSink {
    jpeg_destination_mgr manager;
    QByteArray bytes;
};

JpegSink &sinkOf(j_compress_ptr info) { return *reinterpret_cast<JpegSink *>(info->dest); }

void startSink(j_compress_ptr info) {
    JpegSink &sink = sinkOf(info);
    sink.manager.next_output_byte = reinterpret_cast<JOCTET *>(sink.bytes.data());
    sink.manager.free_in_buffer = size_t(sink.bytes.size());
}

boolean growSink(j_compress_ptr info) {
    // Called with the whole array written.
    JpegSink &sink = sinkOf(info);
    const qsizetype used = sink.bytes.size();
    bool grown = true;
    try {
        sink.bytes.resize(used * 2);
    } catch (const std::bad_alloc &) {
        grown = false;
    }
    if (!grown) {
        info->err->msg_code = JERR_OUT_OF_MEMORY;
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    }
    sink.manager.next_output_byte = reinterpret_cast<JOCTET *>(sink.bytes.data() + used);
    sink.manager.free_in_buffer = size_t(sink.bytes.size() - used);
    return TRUE;
}

void endSink(j_compress_ptr info) {
    JpegSink &sink = sinkOf(info);
    sink.bytes.resize(sink.bytes.size() - qsizetype(sink.manager.free_in_buffer));
}

// Baseline JPEG (standard Huffman tables, one scan, 4:2:0) of the rows, the
// pixels read as they lie in memory (0xffRRGGBB words), so nothing is
// converted or copied on the way. The header's density is `dotsPerMeter`'s.
std::optional<QByteArray> encodeRows(DownscaledRows &rows, double quality, QSize dotsPerMeter) {
    const QSize size = rows.size();
    JpegSink sink{};
    try {
        sink.bytes.resize(firstSinkSize(size, quality));
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    sink.manager.init_destination = startSink;
    sink.manager.empty_output_buffer = growSink;
    sink.manager.term_destination = endSink;
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.output_message = stayQuiet;
    // Nothing below holds anything a jump back would have to undo but the
    // encoder itself, which is let go here.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    info.dest = &sink.manager;
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.in_color_space = JCS_EXT_BGRX;
#else
    info.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, int(std::lround(quality * 100.0)), TRUE);
    // Optimised Huffman tables or a progressive scan would each cost extra
    // passes over the picture.
    info.optimize_coding = FALSE;
    info.density_unit = 1; // dots per inch
    info.X_density = UINT16(std::lround(dotsPerMeter.width() * 0.0254));
    info.Y_density = UINT16(std::lround(dotsPerMeter.height() * 0.0254));
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < size.height(); ++y) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<quint32 *>(rows.row(y)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (sink.bytes.isEmpty())
        return std::nullopt;
    lastBytesPerPixel.store(double(sink.bytes.size()) / (double(size.width()) * size.height()),
                            std::memory_order_relaxed);
    return std::move(sink.bytes);
}

// `image` as opaque 32-bit words; JPEG has no alpha, so it is dropped here,
// the colours kept as they are.
QImage opaqueWords(const QImage &image) {
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

double clampedQuality(double quality) { return std::isnan(quality) ? 1.0 : std::clamp(quality, 0.0, 1.0); }

} // namespace

std::optional<QByteArray> encodeJPEG(const QImage &image, double quality) {
    return encodeDownscaledJPEG(image, 0, quality);
}

std::optional<QByteArray> encodeDownscaledJPEG(const QImage &image, int maxWidth, double quality) {
    if (image.isNull())
        return std::nullopt;
    const QImage words = opaqueWords(image);
    if (words.isNull())
        return std::nullopt;
    DownscaledRows rows(words, downscaledSize(words.size(), maxWidth));
    if (!rows.isValid())
        return std::nullopt;
    return encodeRows(rows, clampedQuality(quality), QSize(image.dotsPerMeterX(), image.dotsPerMeterY()));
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
    const QImage words = opaqueWords(image);
    if (words.isNull())
        return image;
    DownscaledRows rows(words, target);
    QImage scaled(target, QImage::Format_RGB32);
    if (!rows.isValid() || scaled.isNull())
        return image;
    for (int y = 0; y < target.height(); ++y)
        std::copy_n(rows.row(y), target.width(), reinterpret_cast<quint32 *>(scaled.scanLine(y)));
    return scaled;
}

} // namespace velmora
