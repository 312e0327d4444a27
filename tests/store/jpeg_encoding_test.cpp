#include "store/JpegEncoding.h"

#include "ImageDifference.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>
#include <algorithm>
#include <gtest/gtest.h>

using namespace velmora;

TEST(DownscaleImage, ScalesToTheMaximumWidthAndTruncatesTheHeight) {
    struct Case {
        QSize in;
        int maxWidth;
        QSize out;
    };
    const Case cases[] = {
        {{2560, 1441}, 1280, {1280, 720}}, // 720.5 truncated
        {{2560, 1600}, 1280, {1280, 800}},
        {{1280, 900}, 1280, {1280, 900}},
        {{1, 4000}, 1280, {1, 4000}},
        {{5000, 1}, 1280, {1280, 1}}, // never below one pixel
        {{300, 200}, 0, {300, 200}},
    };
    for (const Case &c : cases) {
        QImage image(c.in, QImage::Format_ARGB32);
        image.fill(Qt::red);
        EXPECT_EQ(downscaleImage(image, c.maxWidth).size(), c.out) << c.in.width() << "x" << c.in.height();
    }
}

TEST(DownscaleImage, HalvingAveragesEachTwoByTwoBlockAndIgnoresAlphaBytes) {
    // Two blocks worked out by hand; the stored alpha bytes are garbage, as
    // a window's pixels may bring them.
    const quint32 words[2][4] = {{0x12000000, 0x34ffffff, 0x560a141e, 0x780b151f},
                                 {0x9affffff, 0xbc000000, 0xde0c1620, 0x000d1721}};
    QImage image(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        std::copy(words[y], words[y] + 4, reinterpret_cast<quint32 *>(image.scanLine(y)));
    const QImage half = downscaleImage(image, 2);
    ASSERT_EQ(half.size(), QSize(2, 1));
    const auto *line = reinterpret_cast<const quint32 *>(half.constScanLine(0));
    EXPECT_EQ(line[0], 0xff808080u); // (0 + 255 + 255 + 0 + 2) / 4 = 128 in each channel
    EXPECT_EQ(line[1], 0xff0c1620u); // (10 + 11 + 12 + 13 + 2) / 4 = 12, then 22 and 32
}

TEST(DownscaleImage, HalvingMatchesTheBlockMeansAtEveryWidthAndLeavesAnOddRowOut) {
    quint32 seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Widths that end on a whole group of four output pixels and that do not.
    for (const QSize size : {QSize(16, 6), QSize(14, 5), QSize(2, 2), QSize(30, 9)}) {
        SCOPED_TRACE(size.width());
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                reinterpret_cast<quint32 *>(image.scanLine(y))[x] = next();
        const QImage half = downscaleImage(image, size.width() / 2);
        ASSERT_EQ(half.size(), QSize(size.width() / 2, size.height() / 2));
        EXPECT_FALSE(half.hasAlphaChannel());
        for (int y = 0; y < half.height(); ++y) {
            for (int x = 0; x < half.width(); ++x) {
                const QRgb block[] = {image.pixel(2 * x, 2 * y), image.pixel(2 * x + 1, 2 * y),
                                      image.pixel(2 * x, 2 * y + 1), image.pixel(2 * x + 1, 2 * y + 1)};
                int r = 2, g = 2, b = 2;
                for (QRgb p : block) {
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
                ASSERT_EQ(reinterpret_cast<const quint32 *>(half.constScanLine(y))[x], qRgb(r / 4, g / 4, b / 4))
                    << x << "," << y;
            }
        }
    }
}

TEST(EncodeJPEG, WritesAReadableJpegWhoseSizeFollowsTheQuality) {
    QImage image(640, 480, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x % 256, (x * y) % 256, y % 256, (x + y) % 256));

    const std::optional<QByteArray> full = encodeJPEG(image, 1.0);
    std::optional<QByteArray> stored = encodeJPEG(image, storedStillJPEGQuality);
    ASSERT_TRUE(full && stored);
    EXPECT_LT(stored->size(), full->size());

    QBuffer buffer(&*stored);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.read().size(), QSize(640, 480));

    EXPECT_FALSE(encodeJPEG(QImage(), 1.0).has_value());
}

TEST(EncodeJPEG, DecodesToWhatQtsOwnJpegWriterGivesAtTheSameQuality) {
    // The same baseline coding of the same pixels: an opaque image, one
    // with alpha (dropped, the colours kept) and an 8-bit one.
    QImage opaque(333, 211, QImage::Format_RGB32);
    for (int y = 0; y < opaque.height(); ++y)
        for (int x = 0; x < opaque.width(); ++x)
            opaque.setPixel(x, y, qRgb((x * 7) % 256, (x * y) % 256, (y * 13 + x) % 256));
    QImage translucent = opaque.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, (translucent.pixel(x, y) & 0xffffffu) | quint32((x + y) % 256) << 24);
    for (const QImage &image : {opaque, translucent, opaque.convertToFormat(QImage::Format_RGB888)}) {
        SCOPED_TRACE(int(image.format()));
        for (const double quality : {storedStillJPEGQuality, captureJPEGQuality}) {
            QByteArray qts;
            QBuffer buffer(&qts);
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(int(std::lround(quality * 100)));
            ASSERT_TRUE(writer.write(image.convertToFormat(QImage::Format_RGB32)));
            const std::optional<QByteArray> ours = encodeJPEG(image, quality);
            ASSERT_TRUE(ours);
            const QImage decoded = QImage::fromData(*ours, "JPEG");
            ASSERT_EQ(decoded.size(), image.size());
            EXPECT_EQ(largestChannelDifference(decoded, QImage::fromData(qts, "JPEG")), 0) << quality;
            EXPECT_EQ(ours->size(), qts.size()) << quality;
        }
    }
}

// The output buffer is sized from the picture before: a busy picture after
// a flat one outgrows it, a flat one after a busy one leaves most unused;
// either way the bytes are exactly the picture's JPEG.
TEST(EncodeJPEG, APictureMuchLargerOrSmallerThanTheOneBeforeIsWrittenWhole) {
    QImage flat(800, 600, QImage::Format_RGB32);
    flat.fill(qRgb(200, 210, 220));
    QImage busy(800, 600, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < busy.height(); ++y)
        for (int x = 0; x < busy.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            busy.setPixel(x, y, seed >> 8);
        }
    const auto qtsJpeg = [](const QImage &image, double quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(int(std::lround(quality * 100)));
        writer.write(image);
        return bytes;
    };
    for (const double quality : {storedStillJPEGQuality, 1.0}) {
        SCOPED_TRACE(quality);
        for (const QImage *image : {&flat, &busy, &flat, &busy, &busy}) {
            const std::optional<QByteArray> ours = encodeJPEG(*image, quality);
            ASSERT_TRUE(ours);
            const QByteArray qts = qtsJpeg(*image, quality);
            ASSERT_EQ(ours->size(), qts.size());
            EXPECT_EQ(largestChannelDifference(QImage::fromData(*ours, "JPEG"), QImage::fromData(qts, "JPEG")), 0);
        }
        // More than the first guess (0.35 bytes a pixel, 1 from quality 0.9),
        // so the buffer had to grow.
        EXPECT_GT(qtsJpeg(busy, quality).size(), 800 * 600 * (quality >= 0.9 ? 1.0 : 0.35) + 4096);
    }
}

TEST(StoredStill, APixelsUnusedTopByteChangesNothing) {
    // A depth-24 window's pixels come with whatever padding byte the server
    // sends; the stored JPEG must be the same as from opaque words, through
    // the halving, the smooth scale and no scale at all.
    for (const QSize size : {QSize(2560, 40), QSize(1500, 41), QSize(900, 30)}) {
        SCOPED_TRACE(size.width());
        QImage opaque(size, QImage::Format_RGB32);
        QImage padded(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto *o = reinterpret_cast<quint32 *>(opaque.scanLine(y));
            auto *p = reinterpret_cast<quint32 *>(padded.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const quint32 rgb = qRgb((x * 7) % 256, (x * y) % 256, (y * 13 + x) % 256) & 0xffffffu;
                o[x] = rgb | 0xff000000u;
                p[x] = rgb | (x % 3 == 0 ? 0u : quint32(x % 251) << 24);
            }
        }
        const auto fromOpaque = encodeJPEG(downscaleImage(opaque, storedStillMaxWidth), storedStillJPEGQuality);
        const auto fromPadded = encodeJPEG(downscaleImage(padded, storedStillMaxWidth), storedStillJPEGQuality);
        ASSERT_TRUE(fromOpaque && fromPadded);
        EXPECT_TRUE(*fromOpaque == *fromPadded);
    }
}
