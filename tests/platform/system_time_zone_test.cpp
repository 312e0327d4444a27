#include "platform/SystemTimeZone.h"

#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace velmora;

namespace {

constexpr int kWaitMs = 10000;

// Points `link` at `target` the way the system changes its zone: a new link
// renamed over the old one.
void relink(const QString &link, const QString &target) {
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    ASSERT_TRUE(QFile::link(target, fresh));
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()), 0);
}

// A system in a folder of its own: etc/localtime -> writable/localtime ->
// zoneinfo/<zone>, with a reader that names the zone the links end at.
struct ZoneFolders {
    QTemporaryDir dir;
    int reads = 0;

    ZoneFolders() {
        for (const char *zone : {"Europe/Lisbon", "Asia/Tokyo", "America/Santiago"})
            writeFile(path("zoneinfo/") + zone, "TZif");
        QDir().mkpath(path("etc"));
        QDir().mkpath(path("writable"));
        relink(path("writable/localtime"), path("zoneinfo/Europe/Lisbon"));
        relink(path("etc/localtime"), path("writable/localtime"));
    }
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    KeptSystemTimeZone::Reader reader() {
        return [this] {
            ++reads;
            const QString zoneFile = QFileInfo(path("etc/localtime")).canonicalFilePath();
            const QString root = QFileInfo(path("zoneinfo")).canonicalFilePath() + QLatin1Char('/');
            return QTimeZone(zoneFile.mid(root.size()).toUtf8());
        };
    }
};

TEST(KeptSystemTimeZone, KeptUntilALinkOnTheWayToTheZoneIsReplaced) {
    struct Case {
        const char *label;
        const char *link;
        const char *target;
        QByteArray expected;
    };
    const Case cases[] = {
        {"/etc/localtime itself", "etc/localtime", "zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {"a link it goes through", "writable/localtime", "zoneinfo/America/Santiago", "America/Santiago"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ScopedEnv env;
        env.unset("TZ");
        ZoneFolders system;
        KeptSystemTimeZone kept(system.reader(), system.path("etc/localtime"));
        EXPECT_EQ(kept.zone().id(), "Europe/Lisbon");
        EXPECT_EQ(kept.zone().id(), "Europe/Lisbon");
        EXPECT_EQ(system.reads, 1);

        relink(system.path(c.link), system.path(c.target));
        EXPECT_TRUE(QTest::qWaitFor([&] { return kept.zone().id() == c.expected; }, kWaitMs));
        // The new chain is watched in turn.
        const int reads = system.reads;
        EXPECT_EQ(kept.zone().id(), c.expected);
        EXPECT_EQ(system.reads, reads);
        relink(system.path("etc/localtime"), system.path("zoneinfo/Europe/Lisbon"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return kept.zone().id() == "Europe/Lisbon"; }, kWaitMs));
    }
}

TEST(KeptSystemTimeZone, ReadAgainWhenTzChangesOrWhenTold) {
    ScopedEnv env;
    env.unset("TZ");
    ZoneFolders system;
    KeptSystemTimeZone kept(system.reader(), system.path("etc/localtime"));
    kept.zone();
    ASSERT_EQ(system.reads, 1);
    env.set("TZ", QStringLiteral("Asia/Tokyo"));
    kept.zone();
    EXPECT_EQ(system.reads, 2);
    kept.zone();
    EXPECT_EQ(system.reads, 2);
    kept.forget();
    kept.zone();
    EXPECT_EQ(system.reads, 3);
}

TEST(KeptSystemTimeZone, NothingKeptWhereTheFoldersCannotBeWatched) {
    QTemporaryDir dir;
    int reads = 0;
    KeptSystemTimeZone kept([&] { ++reads; return QTimeZone::utc(); }, dir.path() + "/missing/localtime");
    kept.zone();
    kept.zone();
    EXPECT_EQ(reads, 2);
}

// Whatever TZ says, on the main thread (kept) and on another (asked afresh).
TEST(SystemTimeZone, AnswersAsQtDoes) {
    ScopedEnv env;
    const std::function<void()> settings[] = {
        [&] { env.unset("TZ"); },
        [&] { env.set("TZ", QStringLiteral("Asia/Tokyo")); },
        [&] { env.set("TZ", QStringLiteral(":Europe/Paris")); },
        [&] { env.set("TZ", QString()); },
        [&] { env.set("TZ", QStringLiteral("America/Santiago")); },
    };
    for (const auto &set : settings) {
        set();
        SCOPED_TRACE(qgetenv("TZ").toStdString());
        const QTimeZone expected = QTimeZone::systemTimeZone();
        EXPECT_EQ(systemTimeZone(), expected);
        EXPECT_EQ(systemTimeZone(), expected);
        QTimeZone elsewhere;
        std::thread([&] { elsewhere = systemTimeZone(); }).join();
        EXPECT_EQ(elsewhere, expected);
    }
}

} // namespace
