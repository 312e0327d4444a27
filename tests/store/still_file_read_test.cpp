#include "store/StillFileRead.h"

#include "store/JpegEncoding.h"
#include "store/StillStore.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "platform/sim/SimClock.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Bytes this process has read so far (the kernel's count, /proc/self/io).
qint64 bytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// A still's file far larger than any still the program writes (an 8 GiB
// sparse file that starts as a sound JPEG) is refused without being read;
// the re-encoding at start-up leaves it as it is.
TEST(StillFileRead, AFileFarLargerThanAnyStillIsRefusedUnread) {
    QTemporaryDir dir;
    SimClock clock{Date(1738314300.0)};
    MemoryUserDefaults defaults;
    StillStore store{SupportFolderLocation(dir.path() + "/Velmora"), clock, defaults};
    QImage image(1600, 900, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QByteArray jpeg = *encodeJPEG(image, 1.0);
    const QString sound = *store.stillPath("2025-01-31T09-05-00Z_Editor.jpg");
    const QString huge = *store.stillPath("2025-01-31T09-05-30Z_Editor.jpg");
    for (const QString &path : {sound, huge}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(jpeg), jpeg.size());
    }
    constexpr qint64 eightGiB = qint64(8) << 30;
    ASSERT_TRUE(QFile::resize(huge, eightGiB));
    ASSERT_TRUE(openStillFile(sound));

    const qint64 before = bytesRead();
    ASSERT_GE(before, 0);
    EXPECT_FALSE(openStillFile(huge));
    store.recompressStill(QFileInfo(huge).fileName());
    EXPECT_EQ(QFileInfo(huge).size(), eightGiB);
    EXPECT_LT(bytesRead() - before, qint64(1) << 20);
    store.recompressStill(QFileInfo(sound).fileName());
    EXPECT_LT(QFileInfo(sound).size(), jpeg.size()) << "a sound still is re-encoded";
}

// The bound has room for the largest still the program writes: a whole 8K
// screen at full JPEG quality, of noise, where JPEG does worst.
TEST(StillFileRead, TheBoundIsTwiceTheLargestStillTheProgramWrites) {
    QImage noise(1024, 1024, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    const double bytesPerPixel = double(encodeJPEG(noise, captureJPEGQuality)->size()) / (1024.0 * 1024.0);
    const double largestStill = bytesPerPixel * 7680.0 * 4320.0;
    std::cout << "noise at full quality: " << bytesPerPixel << " bytes a pixel; an 8K screen " << largestStill / 1e6
              << " MB\n";
    EXPECT_LT(2 * largestStill, double(maxStillFileBytes));
}
