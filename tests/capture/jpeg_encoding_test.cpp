#include "capture/JpegEncoding.h"

#include <QBuffer>
#include <QImageReader>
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
