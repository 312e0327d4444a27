#include "platform/linux/JsonFileUserDefaults.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "LogLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

TEST(JsonFileUserDefaults, ValuesKeepTheirTypeAcrossARestart) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/conf/Velmora/preferences.json";
    {
        JsonFileUserDefaults d(path);
        d.set("flag", true);
        d.set("grain", qint64(30));
        d.set("ratio", 0.62);
        d.set("mode", QString("timed"));
        d.set("gone", qint64(1));
        d.remove("gone");
    }
    JsonFileUserDefaults d(path);
    EXPECT_EQ(d.value("flag"), std::optional<DefaultsValue>(true));
    EXPECT_EQ(d.value("grain"), std::optional<DefaultsValue>(qint64(30)));
    EXPECT_EQ(d.value("ratio"), std::optional<DefaultsValue>(0.62));
    EXPECT_EQ(d.value("mode"), std::optional<DefaultsValue>(QString("timed")));
    EXPECT_FALSE(d.value("gone").has_value());
    EXPECT_EQ(QFile::permissions(path) & 0x0077, 0); // owner only
}

TEST(JsonFileUserDefaults, UnreadableFileIsKeptAsideAndReadsEmpty) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();
    JsonFileUserDefaults d(path);
    EXPECT_FALSE(d.value("anything").has_value());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList({"preferences.json.corrupt-*"}).size(), 1);
}

// A preferences file far larger than any written here (truncate -s 1G) is set
// aside without being read: it would hold up the start and a gigabyte.
TEST(JsonFileUserDefaults, AHugeFileIsKeptAsideUnread) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"stillRetentionHours\": 0}");
    ASSERT_TRUE(f.resize(qint64(1) << 30));
    f.close();
    LogLines log;
    JsonFileUserDefaults d(path);
    const QStringList lines = log.take();
    EXPECT_FALSE(d.value("stillRetentionHours").has_value());
    EXPECT_EQ(d.origin(), UserDefaults::Origin::damaged);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains(QString::number(qint64(1) << 30))) << lines.first().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    const QStringList aside = QDir(dir.path()).entryList({"preferences.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(dir.filePath(aside.first())).size(), qint64(1) << 30);
}

TEST(UserDefaults, TypedAccessorsConvert) {
    MemoryUserDefaults d;
    d.set("i", qint64(45));
    d.set("s", QString(" 30 "));
    d.set("t", QString("fifteen"));
    d.set("b", true);
    EXPECT_EQ(d.integerValue("i"), 45);
    EXPECT_EQ(d.doubleValue("i"), 45.0);
    EXPECT_EQ(d.integerValue("s"), 30);
    EXPECT_FALSE(d.integerValue("t").has_value());
    EXPECT_EQ(d.integerValue("b"), 1);
    EXPECT_FALSE(d.boolValue("missing").has_value());
    EXPECT_EQ(d.writes.size(), 4);
}
