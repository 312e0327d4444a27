#include "platform/linux/JsonFileUserDefaults.h"
#include "platform/sim/MemoryUserDefaults.h"

#include <QFile>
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
