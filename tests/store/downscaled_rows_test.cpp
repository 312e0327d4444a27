#include "store/DownscaledRows.h"
#include "store/JpegEncoding.h"

#include "ImageDifference.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Small text in lines on a light ground, a gradient band and a patch of
// noise: the edges, the smooth ramps and the fine detail a still holds.
QImage fixture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 246));
    QPainter p(&image);
    QLinearGradient band(0, 0, size.width(), 0);
    band.setColorAt(0, QColor(20, 60, 160));
    band.setColorAt(1, QColor(230, 120, 30));
    p.fillRect(0, 0, size.width(), std::min(40, size.height() / 3), band);
    QFont font(QStringLiteral("monospace"));
    font.setPixelSize(11);
    p.setFont(font);
    for (int y = 52, line = 0; y < size.height(); y += 13, ++line) {
        p.setPen(line % 3 == 0 ? QColor(160, 30, 120) : Qt::black);
        p.drawText(2, y, QStringLiteral("%1 the quick brown fox jumps over the lazy dog 0123456789 ").arg(line).repeated(8));
    }
    p.end();
    quint32 seed = 11;
    for (int y = size.height() * 2 / 3; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 4; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xff000000u | (seed >> 8));
        }
    return image;
}

// Each pixel the exact mean of the source area it covers, in floating point.
QImage areaMean(const QImage &image, QSize size) {
    const double sx = double(image.width()) / size.width(), sy = double(image.height()) / size.height();
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            double sum[3] = {0, 0, 0};
            for (int j = int(y * sy); j < image.height() && j < (y + 1) * sy; ++j) {
                const double wy = std::min((y + 1) * sy, j + 1.0) - std::max(y * sy, double(j));
                for (int i = int(x * sx); i < image.width() && i < (x + 1) * sx; ++i) {
                    const double w = wy * (std::min((x + 1) * sx, i + 1.0) - std::max(x * sx, double(i)));
                    const QRgb p = image.pixel(i, j);
                    sum[0] += w * qRed(p);
                    sum[1] += w * qGreen(p);
                    sum[2] += w * qBlue(p);
                }
            }
            const double area = sx * sy;
            out.setPixel(x, y, qRgb(int(std::lround(sum[0] / area)), int(std::lround(sum[1] / area)),
                                    int(std::lround(sum[2] / area))));
        }
    }
    return out;
}

double meanChannelDifference(const QImage &a, const QImage &b) {
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return total / (3.0 * a.width() * a.height());
}

} // namespace

TEST(AreaTaps, EachOutputPixelWeighsTheSourcePixelsByTheShareItCovers) {
    std::vector<int> starts;
    // Three pixels into two: 2/3 of the first and 1/3 of the second, then
    // the other way round; weights out of 300.
    const std::vector<DownscaledRows::Tap> taps = areaTaps(3, 2, 300, starts);
    EXPECT_EQ(starts, (std::vector<int>{0, 2, 4}));
    ASSERT_EQ(taps.size(), 4u);
    const int expected[4][2] = {{0, 200}, {1, 100}, {1, 100}, {2, 200}};
    for (size_t i = 0; i < taps.size(); ++i) {
        EXPECT_EQ(taps[i].index, expected[i][0]) << i;
        EXPECT_EQ(taps[i].weight, expected[i][1]) << i;
    }
    // Weights that cannot be exact still add up to the whole, every time.
    for (const auto &[from, to] : {std::pair{1804, 1280}, {1174, 832}, {3440, 1280}, {7, 3}, {5000, 1}}) {
        const std::vector<DownscaledRows::Tap> uneven = areaTaps(from, to, 256, starts);
        for (int x = 0; x < to; ++x) {
            int sum = 0;
            for (int t = starts[size_t(x)]; t < starts[size_t(x) + 1]; ++t)
                sum += uneven[size_t(t)].weight;
            ASSERT_EQ(sum, 256) << from << " to " << to << ", pixel " << x;
        }
    }
}

TEST(DownscaleImage, EachPixelIsTheMeanOfTheAreaItCovers) {
    // Ratios below, at and above two; one side only; sizes whose rows end
    // inside a step of the vector code.
    for (const auto &[in, maxWidth] : {std::pair{QSize(451, 293), 320}, {QSize(903, 301), 320}, {QSize(860, 240), 320},
                                       {QSize(1700, 9), 320}, {QSize(333, 200), 37}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(in.width()).arg(in.height()).toStdString());
        const QImage image = fixture(in);
        const QImage scaled = downscaleImage(image, maxWidth);
        ASSERT_EQ(scaled.size(), downscaledSize(in, maxWidth));
        EXPECT_EQ(scaled.format(), QImage::Format_RGB32);
        // Fixed-point weights and a rounding between the two steps: one level.
        EXPECT_LE(largestChannelDifference(scaled, areaMean(image, scaled.size())), 1);
    }
}

TEST(DownscaleImage, ATerminalSizedStillLooksAsQtsSmoothScaleMadeIt) {
    // The scale a still of a 300 x 90 character terminal takes, and a
    // full-HD window's, against the smooth scale stills were made with.
    for (const QSize in : {QSize(1804, 1174), QSize(1920, 1080)}) {
        SCOPED_TRACE(in.width());
        const QImage image = fixture(in);
        const QImage scaled = downscaleImage(image, storedStillMaxWidth);
        const QImage smooth = image.scaled(scaled.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB32);
        EXPECT_LT(meanChannelDifference(scaled, smooth), 0.5);
        EXPECT_LE(largestChannelDifference(scaled, smooth), 4);
    }
}

TEST(EncodeDownscaledJPEG, IsTheJpegOfTheDownscaledImage) {
    // No scale, an exact halving, an uneven ratio, and one beyond what the
    // rows scale themselves.
    for (const QSize in : {QSize(900, 30), QSize(2560, 40), QSize(1804, 50), QSize(1280 * 20, 40)}) {
        SCOPED_TRACE(in.width());
        const QImage image = fixture(in);
        const std::optional<QByteArray> streamed =
            encodeDownscaledJPEG(image, storedStillMaxWidth, storedStillJPEGQuality);
        const std::optional<QByteArray> whole =
            encodeJPEG(downscaleImage(image, storedStillMaxWidth), storedStillJPEGQuality);
        ASSERT_TRUE(streamed && whole);
        EXPECT_TRUE(*streamed == *whole);
        EXPECT_EQ(QImage::fromData(*streamed, "JPEG").size(), downscaledSize(in, storedStillMaxWidth));
    }
}
