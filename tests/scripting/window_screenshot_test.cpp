#include "FakeScripting.h"

#include "scripting/WindowScreenshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

using namespace velmora;
using velmora::testing::ScriptingFixture;

namespace {

using WindowScreenshot = ScriptingFixture;

const Date kNow(1741010709.0); // 2025-03-03 14:05:09 UTC

QImage windowImage(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST_F(WindowScreenshot, WritesThePngIntoVelmoraAndReplacesASameNamedOne) {
    QTemporaryDir downloads;
    windows.grab = windowImage(120, 80, Qt::red);
    scriptingWindows() = &windows;
    const auto first = runWindowScreenshot(QStringLiteral("test"), downloads.path(), kNow);
    ASSERT_TRUE(std::holds_alternative<QString>(first));
    EXPECT_EQ(std::get<QString>(first), downloads.path() + "/Velmora/test.png");
    EXPECT_EQ(QImageReader(std::get<QString>(first)).size(), QSize(120, 80));

    windows.grab = windowImage(64, 48, Qt::blue);
    const auto second = runWindowScreenshot(QStringLiteral("test"), downloads.path(), kNow);
    ASSERT_TRUE(std::holds_alternative<QString>(second));
    const QImage read(std::get<QString>(second));
    EXPECT_EQ(read.size(), QSize(64, 48));
    EXPECT_EQ(read.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(QDir(downloads.path() + "/Velmora").entryList(QDir::Files), QStringList{"test.png"})
        << "no temporary file left behind";

    const auto unnamed = runWindowScreenshot(std::nullopt, downloads.path(), kNow);
    EXPECT_EQ(std::get<QString>(unnamed), downloads.path() + "/Velmora/velmora-2025-03-03T14-05-09Z.png");
}

TEST_F(WindowScreenshot, UnnamedShotsInOneSecondEachKeepTheirOwnFile) {
    QTemporaryDir downloads;
    scriptingWindows() = &windows;
    const QString folder = downloads.path() + "/Velmora/";
    const std::optional<QString> noNames[] = {std::nullopt, QStringLiteral("  "), QStringLiteral(".png")};
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    const QString expected[] = {"velmora-2025-03-03T14-05-09Z.png", "velmora-2025-03-03T14-05-09Z-2.png",
                                "velmora-2025-03-03T14-05-09Z-3.png"};
    for (int i = 0; i < 3; ++i) {
        windows.grab = windowImage(8, 8, colours[i]);
        const auto shot = runWindowScreenshot(noNames[i], downloads.path(), kNow);
        ASSERT_TRUE(std::holds_alternative<QString>(shot)) << i;
        EXPECT_EQ(std::get<QString>(shot), folder + expected[i]);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QImage(folder + expected[i]).pixelColor(0, 0), colours[i]) << "each shot kept: " << i;
}

TEST_F(WindowScreenshot, ReportsTheWindowsTroublesAndAnUnwritableFolder) {
    QTemporaryDir downloads;
    EXPECT_EQ(std::get<WindowShotError>(runWindowScreenshot(std::nullopt, downloads.path(), kNow)),
              WindowShotError::noWindow)
        << "no shell";
    scriptingWindows() = &windows;
    windows.grab = WindowShotError::notOnScreen;
    EXPECT_EQ(std::get<WindowShotError>(runWindowScreenshot(std::nullopt, downloads.path(), kNow)),
              WindowShotError::notOnScreen);

    windows.grab = windowImage(10, 10, Qt::green);
    // A file where the folder should be: the folder cannot be made.
    QFile blocker(downloads.path() + "/Velmora");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(std::get<WindowShotError>(runWindowScreenshot(QStringLiteral("x"), downloads.path(), kNow)),
              WindowShotError::noEncoder);
    ASSERT_TRUE(QFile::remove(blocker.fileName()));

    // A link planted in place of our folder is not written through.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), downloads.path() + "/Velmora"));
    EXPECT_EQ(std::get<WindowShotError>(runWindowScreenshot(QStringLiteral("x"), downloads.path(), kNow)),
              WindowShotError::noEncoder);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    EXPECT_EQ(windowShotErrorText(WindowShotError::noWindow), "Velmora has no window to capture.");
    EXPECT_EQ(windowShotErrorText(WindowShotError::noEncoder), "Could not encode the PNG.");
    EXPECT_TRUE(windowShotErrorText(WindowShotError::notOnScreen)
                    .startsWith(QString::fromUtf8("The system is not drawing the Velmora window, so there is nothing "
                                                  "to capture. It does not have to be frontmost \u2014 sitting")));
}

} // namespace
