#include "shell/SingleInstance.h"
#include "shell/ApplicationBus.h"
#include "Requirements.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    QString lockPath() const { return dir.path() + QStringLiteral("/velmora.lock"); }
    void writeLockFile(const QByteArray &content, const QDateTime &modified) {
        QFile f(lockPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    static qint64 pidOfAFinishedProcess() {
        QProcess p;
        p.start(QStringLiteral("true"), {});
        p.waitForFinished();
        return p.processId() ? p.processId() : 999'999; // processId() is 0 once finished on some Qt versions
    }
    QTemporaryDir dir;
};

TEST_F(InstanceLockTest, OneHolderAtATime) {
    InstanceLock first(lockPath());
    ASSERT_EQ(first.acquire(), InstanceLock::Result::acquired);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(lockPath()) & others) << "the lock is the user's alone";
    // A second launch (in another process, but the lock answers the same here).
    InstanceLock second(lockPath());
    EXPECT_EQ(second.acquire(), InstanceLock::Result::heldByAnother);
    EXPECT_FALSE(second.isLocked());
}

// Whatever a lock file left behind says and however young it is, only a
// live process holding it makes a launch leave.
TEST_F(InstanceLockTest, ALeftoverLockThatNoLiveProcessHoldsIsTakenOver) {
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray livePid = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray liveName = QCoreApplication::applicationFilePath().section('/', -1).toUtf8();
    struct Case {
        const char *what;
        QByteArray content;
        QDateTime modified;
    };
    const Case cases[] = {
        {"its process is gone", QByteArray::number(pidOfAFinishedProcess()) + "\nvelmora\n" + host + "\n",
         now.addSecs(-60)},
        {"its process runs but holds nothing, however old the lock", livePid + "\n" + liveName + "\n" + host + "\n",
         now.addDays(-30)},
        {"the same, written a moment ago", livePid + "\n" + liveName + "\n" + host + "\n", now},
        {"empty file, long untouched", "", now.addSecs(-60)},
        {"empty file, written a moment ago", "", now},
        {"garbage, dated after a clock was set back", "garbage", now.addSecs(3600)},
    };
    for (const Case &c : cases) {
        writeLockFile(c.content, c.modified);
        InstanceLock lock(lockPath());
        EXPECT_EQ(lock.acquire(), InstanceLock::Result::acquired) << c.what;
        EXPECT_TRUE(lock.isLocked()) << c.what;
    }
}

// Another program holding the lock, played by flock(1) in a process of its
// own, keeps it; once that process ends, the lock is free at once.
TEST_F(InstanceLockTest, ALockHeldByAnotherProcessIsHeldUntilThatProcessEnds) {
    VELMORA_REQUIRE_TOOL("flock");
    QProcess holder;
    // Held by flock itself (-o) while its command, a cat, waits on its input.
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("-o"), lockPath(), QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    InstanceLock lock(lockPath());
    EXPECT_EQ(lock.acquire(), InstanceLock::Result::heldByAnother);
    EXPECT_FALSE(lock.isLocked());
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(lock.acquire(), InstanceLock::Result::acquired);
}

// Whatever stands in the lock's place that is not a regular file is kept
// aside and a fresh lock made, at once: never waited on (a FIFO), never taken
// for a running program, never followed out of the folder.
TEST_F(InstanceLockTest, ALockThatIsNotAFileIsKeptAsideAndAFreshOneMade) {
    QTemporaryDir outside;
    const QString outsideFile = outside.path() + QStringLiteral("/theirs");
    {
        QFile f(outsideFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not ours");
    }
    struct Case {
        const char *what;
        std::function<bool(const QByteArray &)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const QByteArray &path) { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"a folder", [](const QByteArray &path) { return ::mkdir(path.constData(), 0700) == 0; }},
        {"a dangling link", [](const QByteArray &path) { return ::symlink("/nonexistent/velmora.lock", path.constData()) == 0; }},
        {"a link to an outside file",
         [&](const QByteArray &path) { return ::symlink(QFile::encodeName(outsideFile).constData(), path.constData()) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/velmora.lock");
        ASSERT_TRUE(c.make(QFile::encodeName(path)));
        InstanceLock lock(path);
        EXPECT_EQ(lock.acquire(), InstanceLock::Result::acquired);
        EXPECT_TRUE(lock.isLocked());
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("velmora.lock.corrupt-*")},
                                                QDir::AllEntries | QDir::System | QDir::Hidden).size(), 1);
        InstanceLock second(path);
        EXPECT_EQ(second.acquire(), InstanceLock::Result::heldByAnother);
    }
    QFile theirs(outsideFile);
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), QByteArray("not ours"));
}

TEST_F(InstanceLockTest, AnUnwritableFolderFailsRatherThanClaimingAnotherHolder) {
    QFile file(dir.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    InstanceLock lock(file.fileName() + QStringLiteral("/velmora.lock"));
    EXPECT_EQ(lock.acquire(), InstanceLock::Result::failed);
}

// Two programs on one session bus, played by two connections of this process.
class InstanceBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELMORA_REQUIRE(QDBusConnection::sessionBus().isConnected(), "a session bus (run under dbus-run-session)");
        first = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "first"));
        second = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second"));
        ASSERT_TRUE(first->isConnected());
        ASSERT_TRUE(second->isConnected());
    }
    void TearDown() override {
        firstService.reset();
        secondService.reset();
        first.reset();
        second.reset();
        QDBusConnection::disconnectFromBus("first");
        QDBusConnection::disconnectFromBus("second");
    }

    const QString name = QStringLiteral("org.velmora.VelmoraTest.p%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<QDBusConnection> first, second;
    ApplicationBusObject firstObject, secondObject;
    std::unique_ptr<InstanceService> firstService, secondService;
};

TEST_F(InstanceBusTest, ASecondLaunchGetsTheFirstToShowItsWindow) {
    EXPECT_FALSE(InstanceService::askToShowWindow(*second, name, 0)) << "nobody there yet";

    firstService = std::make_unique<InstanceService>(*first, name, firstObject);
    ASSERT_TRUE(firstService->publish());
    int shown = 0;
    // A request that arrives while the first program is still starting waits for its window.
    ASSERT_TRUE(InstanceService::askToShowWindow(*second, name, 0));
    EXPECT_EQ(shown, 0);
    firstService->setShowWindowHandler([&shown] { ++shown; });
    EXPECT_EQ(shown, 1);

    secondService = std::make_unique<InstanceService>(*second, name, secondObject);
    EXPECT_FALSE(secondService->publish()) << "the name has its owner";
    EXPECT_TRUE(InstanceService::askToShowWindow(*second, name, 0));
    EXPECT_EQ(shown, 2);

    // Once the first program is gone the name is free again.
    firstService.reset();
    EXPECT_FALSE(InstanceService::askToShowWindow(*second, name, 0));
    EXPECT_TRUE(secondService->publish());
}

// A lock that cannot be written (here a file stands where its folder should
// be, as a full disk fails it) leaves the bus name as the only guard: with the
// name the launch runs, without it nothing may capture.
TEST_F(InstanceBusTest, WithoutTheLockTheBusNameGuardsAlone) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString brokenLock = blocker.fileName() + QStringLiteral("/velmora.lock");

    InstanceLock firstLock(brokenLock);
    firstService = std::make_unique<InstanceService>(*first, name, firstObject);
    EXPECT_EQ(claimSingleInstance(firstLock, *firstService), StartRole::run);

    InstanceLock secondLock(brokenLock);
    secondService = std::make_unique<InstanceService>(*second, name, secondObject);
    EXPECT_EQ(claimSingleInstance(secondLock, *secondService), StartRole::runWithoutCapture);

    // A lock held by a running program hands the launch over, whatever the bus says.
    InstanceLock held(dir.path() + QStringLiteral("/velmora.lock"));
    ASSERT_EQ(held.acquire(), InstanceLock::Result::acquired);
    InstanceLock another(dir.path() + QStringLiteral("/velmora.lock"));
    EXPECT_EQ(claimSingleInstance(another, *secondService), StartRole::leaveToRunning);
}

} // namespace
