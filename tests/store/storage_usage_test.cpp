#include "core/ByteCountText.h"
#include "store/StorageUsageMeasure.h"
#include "platform/SupportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

// Writes `size` bytes of non-zero data (so nothing is sparse) and returns the
// file's allocated bytes.
qint64 writeFile(const QString &path, qint64 size) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(size, 'x'));
    f.close();
    struct stat st {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &st), 0);
    return static_cast<qint64>(st.st_blocks) * 512;
}

} // namespace

TEST(ByteCountText, FileSizesInDecimalUnits) {
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 bytes"},
        {-5, "0 bytes"},
        {std::numeric_limits<qint64>::min(), "0 bytes"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'000'000, "1 MB"},
        {1'249'999, "1.2 MB"},
        {1'250'000, "1.3 MB"},
        {10'000'000, "10 MB"},
        {999'950'000, "1 GB"},
        {3'200'000'000, "3.2 GB"},
        {3'250'000'000, "3.25 GB"},
        {1'234'567'890'123, "1.23 TB"},
        {5'000'000'000'000'000, "5 PB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(byteCountText(bytes, QLocale::c()), text) << bytes;
    EXPECT_EQ(byteCountText(1'500'000, QLocale(QLocale::German, QLocale::Germany)), "1,5 MB");
}

TEST(StorageUsage, TextsTakeTheLongFormOnlyWithAKnownVolume) {
    struct Case {
        StorageUsage usage;
        const char *compact;
        const char *sentence;
    };
    const Case cases[] = {
        {{0, std::nullopt, std::nullopt}, "0 bytes used", "Velmora uses 0 bytes."},
        {{1'500'000, 0, std::nullopt}, "1.5 MB used", "Velmora uses 1.5 MB."},
        {{1'500'000, std::nullopt, 500'000'000'000}, "1.5 MB used", "Velmora uses 1.5 MB."},
        {{1'500'000, 40'000'000'000, 0}, "1.5 MB used", "Velmora uses 1.5 MB."},
        {{1'500'000, 40'000'000'000, -3}, "1.5 MB used", "Velmora uses 1.5 MB."},
        {{1'500'000, 40'500'000'000, 500'000'000'000}, "1.5 MB used \u00B7 40.5 GB free",
         "Velmora uses 1.5 MB, 40.5 GB free on this computer."},
        {{4096, 0, 1}, "4 KB used \u00B7 0 bytes free", "Velmora uses 4 KB, 0 bytes free on this computer."},
        {{-1, -7, 1}, "0 bytes used \u00B7 0 bytes free", "Velmora uses 0 bytes, 0 bytes free on this computer."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compactText(c.usage, QLocale::c()), QString::fromUtf8(c.compact));
        EXPECT_EQ(sentenceText(c.usage, QLocale::c()), QString::fromUtf8(c.sentence));
    }
}

class StorageWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + "/Velmora";
        ASSERT_TRUE(QDir().mkpath(root + "/stills/.cache"));
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/outside/deep"));
        expected += writeFile(root + "/samples.json", 3000);
        expected += writeFile(root + "/.hidden", 5000);
        expected += writeFile(root + "/stills/a.jpg", 70'000);
        expected += writeFile(root + "/stills/.cache/b.jpg", 20'000);
        // Big files that only links point to: never counted.
        writeFile(dir.path() + "/outside/big.bin", 400'000);
        writeFile(dir.path() + "/outside/deep/big2.bin", 400'000);
        ASSERT_TRUE(QFile::link(dir.path() + "/outside/big.bin", root + "/link-to-file"));
        ASSERT_TRUE(QFile::link(dir.path() + "/outside", root + "/stills/link-to-folder"));
        ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", root + "/dangling"));
        ASSERT_EQ(mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);
    }

    QTemporaryDir dir;
    QString root;
    qint64 expected = 0;
};

TEST_F(StorageWalk, CountsRegularFilesAndNeverFollowsLinks) {
    ASSERT_GT(expected, 0);
    EXPECT_EQ(folderAllocatedSize(root), expected);
    // A link given as the folder itself is measured through.
    ASSERT_TRUE(QFile::link(root, dir.path() + "/relocated"));
    EXPECT_EQ(folderAllocatedSize(dir.path() + "/relocated"), expected);
}

TEST_F(StorageWalk, EmptyMissingAndUnreadableFolders) {
    QDir().mkpath(dir.path() + "/empty");
    EXPECT_EQ(folderAllocatedSize(dir.path() + "/empty"), 0);
    EXPECT_EQ(folderAllocatedSize(dir.path() + "/missing"), 0);
    EXPECT_EQ(folderAllocatedSize(QString()), 0);

    // An unreadable folder is skipped and the rest still counts (the
    // superuser reads it anyway).
    QDir().mkpath(root + "/locked");
    const qint64 lockedFile = writeFile(root + "/locked/c.jpg", 9000);
    ASSERT_EQ(chmod(QFile::encodeName(root + "/locked").constData(), 0), 0);
    const qint64 used = folderAllocatedSize(root);
    chmod(QFile::encodeName(root + "/locked").constData(), 0700);
    EXPECT_EQ(used, geteuid() == 0 ? expected + lockedFile : expected);
}

TEST_F(StorageWalk, CancellationStopsTheWalkAtOnce) {
    int checks = 0;
    EXPECT_EQ(folderAllocatedSize(root, [&] { return ++checks >= 1; }), 0);
    EXPECT_EQ(checks, 1);

    // Stop part-way: some items were counted, not all, and the check is not
    // asked again once it said stop.
    checks = 0;
    const qint64 partial = folderAllocatedSize(root, [&] { return ++checks > 5; });
    EXPECT_EQ(checks, 6);
    EXPECT_LT(partial, expected);

    checks = 0;
    EXPECT_EQ(folderAllocatedSize(root, [&] { ++checks; return false; }), expected);
    EXPECT_GT(checks, 6);
}

TEST_F(StorageWalk, MeasureCreatesTheFolderAndReadsItsVolume) {
    const StorageUsage usage = measureStorageUsage(SupportFolderLocation(root));
    EXPECT_EQ(usage.usedBytes, expected);
    ASSERT_TRUE(usage.freeBytes && usage.totalBytes);
    EXPECT_GE(*usage.freeBytes, 0);
    EXPECT_GT(*usage.totalBytes, 0);
    EXPECT_LE(*usage.freeBytes, *usage.totalBytes);

    const QString fresh = dir.path() + "/new/Velmora";
    const StorageUsage empty = measureStorageUsage(SupportFolderLocation(fresh));
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    EXPECT_EQ(empty.usedBytes, 0);

    // Cancelled before the first item: nothing counted, the volume still read.
    const StorageUsage cancelled = measureStorageUsage(SupportFolderLocation(root), [] { return true; });
    EXPECT_EQ(cancelled.usedBytes, 0);
    EXPECT_TRUE(cancelled.freeBytes && cancelled.totalBytes);
}
