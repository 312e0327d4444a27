#include "platform/linux/ProcMediaDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "TestFiles.h"

using namespace velmora;

namespace {

// Bounds for what another process does; reached only when it hangs.
constexpr int kWaitMs = 30000;

// A fake /proc/asound, /dev and process table.
class ProcMediaDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        proc = tmp.path() + "/proc";
        dev = tmp.path() + "/dev";
        const QString card0 = proc + "/asound/card0";
        writeFile(card0 + "/pcm0p/sub0/status", "state: RUNNING\n");
        writeFile(card0 + "/pcm0c/sub0/status", "closed\n");
        writeFile(card0 + "/pcm0c/sub1/status", "closed\n");
        writeFile(card0 + "/pcm0c/info", "card: 0\n");
        writeFile(proc + "/asound/card10/pcm3c/sub0/status",
                  "state: RUNNING\nowner_pid   : 777\ntrigger_time: 1.0\n");
        QFile::link(card0, proc + "/asound/PCH"); // the card's name link
        writeFile(dev + "/video0", "");
        writeFile(dev + "/video2", "");
        writeFile(dev + "/vhost-net", "");
        QDir().mkpath(proc + "/100/fd");
        QDir().mkpath(proc + "/200/fd");
        QFile::link(dev + "/video2", proc + "/200/fd/7");
        QFile::link("/dev/null", proc + "/200/fd/0");
        QDir().mkpath(proc + "/self");
    }

    ProcMediaDevices devices() const { return ProcMediaDevices({proc, dev, 0}); }

    // Stands for a process that used a camera and let it go.
    static void openAndClose(const QString &node) {
        QFile file(node);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    }

    // Sets a folder's change time an hour back, as on a desktop whose
    // devices came at boot.
    static void ageFolder(const QString &folder) {
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    }

    QTemporaryDir tmp;
    QString proc, dev;
};

TEST_F(ProcMediaDevicesTest, AudioDevicesAreThePcmNodesWithTheirCaptureStreams) {
    const ProcMediaDevices media = devices();
    EXPECT_EQ(media.audioDevices(), (QList<QString>{"pcmC0D0c", "pcmC0D0p", "pcmC10D3c"}));

    struct Case {
        QString device;
        std::optional<int> inputs;
        std::optional<bool> running;
    };
    const Case cases[] = {
        {"pcmC0D0c", 2, false},
        {"pcmC0D0p", 0, true},
        {"pcmC10D3c", 1, true},
        {"pcmC0D9c", std::nullopt, std::nullopt},   // no such device
        {"../../etc", std::nullopt, std::nullopt}, // not an id at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        EXPECT_EQ(media.audioInputStreamCount(c.device), c.inputs);
        EXPECT_EQ(media.audioDeviceIsRunning(c.device), c.running);
    }
}

TEST_F(ProcMediaDevicesTest, NoSoundCardsIsAnEmptyListAndNoProcUnreadable) {
    QDir(proc + "/asound").removeRecursively();
    EXPECT_EQ(devices().audioDevices(), QList<QString>{});
    EXPECT_EQ(ProcMediaDevices({tmp.path() + "/nowhere", dev, 0}).audioDevices(), std::nullopt);
}

TEST_F(ProcMediaDevicesTest, ACameraRunsWhileSomeProcessHoldsItsNodeOpen) {
    const ProcMediaDevices media = devices();
    EXPECT_EQ(media.videoDevices(), (QList<QString>{"video0", "video2"}));
    EXPECT_EQ(media.videoDeviceIsRunning("video0"), false);
    EXPECT_EQ(media.videoDeviceIsRunning("video2"), true);
    EXPECT_EQ(media.videoDeviceIsRunning("video5"), std::nullopt);
    EXPECT_EQ(media.videoDeviceIsRunning("../video0"), std::nullopt);

    QFile::remove(proc + "/200/fd/7");
    openAndClose(dev + "/video2");
    EXPECT_EQ(media.videoDeviceIsRunning("video2"), false) << "closed again";
}

TEST_F(ProcMediaDevicesTest, ProcessesAreLookedAtAgainOnlyAfterACameraIsOpenedOrClosed) {
    const ProcMediaDevices media = devices();
    ASSERT_EQ(media.videoDevices(), (QList<QString>{"video0", "video2"}));
    EXPECT_EQ(media.videoDeviceIsRunning("video2"), true) << "held open before the first look";
    EXPECT_EQ(media.videoDeviceIsRunning("video0"), false);

    // The process table says video0 is held now, but no node was opened or
    // closed: the table is not read again.
    QFile::link(dev + "/video0", proc + "/100/fd/3");
    EXPECT_EQ(media.videoDeviceIsRunning("video0"), false);

    // Another process opens video0 and holds it: the table is read again.
    QProcess holder;
    holder.start("sh", {"-c", "exec 3<\"$0\"; echo open; read _", dev + "/video0"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; },
                                kWaitMs));
    ASSERT_EQ(holder.readLine(), "open\n");
    EXPECT_EQ(media.videoDeviceIsRunning("video0"), true);
    EXPECT_EQ(media.videoDeviceIsRunning("video2"), true);

    QFile::remove(proc + "/100/fd/3");
    QFile::remove(proc + "/200/fd/7");
    EXPECT_EQ(media.videoDeviceIsRunning("video0"), true) << "nothing closed yet";
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(kWaitMs));
    EXPECT_EQ(media.videoDeviceIsRunning("video0"), false);
    EXPECT_EQ(media.videoDeviceIsRunning("video2"), false);
}

TEST_F(ProcMediaDevicesTest, DeviceListsAreReadAgainWhenTheirNodeFolderChanges) {
    writeFile(dev + "/snd/pcmC0D0c", "");
    ageFolder(dev + "/snd");
    const ProcMediaDevices media = devices();
    const QList<QString> boot{"pcmC0D0c", "pcmC0D0p", "pcmC10D3c"};
    EXPECT_EQ(media.audioDevices(), boot);
    EXPECT_EQ(media.audioInputStreamCount("pcmC10D3c"), 1);

    // A card's /proc entries come with its device nodes: until the nodes'
    // folder changes, the list read is kept, streams included.
    writeFile(proc + "/asound/card1/pcm0p/sub0/status", "closed\n");
    writeFile(proc + "/asound/card10/pcm3c/sub1/status", "closed\n");
    EXPECT_EQ(media.audioDevices(), boot);
    EXPECT_EQ(media.audioInputStreamCount("pcmC10D3c"), 1);

    writeFile(dev + "/snd/pcmC1D0p", "");
    EXPECT_EQ(media.audioDevices(), (QList<QString>{"pcmC0D0c", "pcmC0D0p", "pcmC1D0p", "pcmC10D3c"}));
    EXPECT_EQ(media.audioInputStreamCount("pcmC10D3c"), 2);

    // The folder changed a moment ago and may change again within the same
    // tick of the clock: nothing read now is kept.
    writeFile(proc + "/asound/card2/pcm0c/sub0/status", "closed\n");
    EXPECT_EQ(media.audioDevices()->size(), 5);

    // Cameras: their nodes sit in /dev itself.
    ageFolder(dev);
    EXPECT_EQ(media.videoDevices(), (QList<QString>{"video0", "video2"}));
    writeFile(dev + "/video4", "");
    EXPECT_EQ(media.videoDevices(), (QList<QString>{"video0", "video2", "video4"}));
    QFile::remove(dev + "/video0");
    EXPECT_EQ(media.videoDevices(), (QList<QString>{"video2", "video4"}));
}

TEST_F(ProcMediaDevicesTest, WithoutSoundNodesTheListIsKeptUntilTheirFolderComes) {
    QDir(proc + "/asound").removeRecursively();
    const ProcMediaDevices media = devices();
    EXPECT_EQ(media.audioDevices(), QList<QString>{});
    writeFile(proc + "/asound/card0/pcm0c/sub0/status", "closed\n");
    EXPECT_EQ(media.audioDevices(), QList<QString>{}) << "no node folder yet";
    writeFile(dev + "/snd/pcmC0D0c", "");
    EXPECT_EQ(media.audioDevices(), QList<QString>{"pcmC0D0c"});
}

TEST_F(ProcMediaDevicesTest, EachLookReadsTheStatusOfTheSubstreamsKeptWithTheList) {
    writeFile(dev + "/snd/pcmC0D0c", "");
    ageFolder(dev + "/snd");
    const ProcMediaDevices media = devices();
    ASSERT_TRUE(media.audioDevices());
    const QString pcm = proc + "/asound/card0/pcm0c";
    EXPECT_EQ(media.audioDeviceIsRunning("pcmC0D0c"), false);
    writeFile(pcm + "/sub1/status", "state: RUNNING\n");
    EXPECT_EQ(media.audioDeviceIsRunning("pcmC0D0c"), true);
    writeFile(pcm + "/sub1/status", "closed\n");
    EXPECT_EQ(media.audioDeviceIsRunning("pcmC0D0c"), false);

    // Substreams come and go with their device, and so with its node.
    writeFile(pcm + "/sub2/status", "state: RUNNING\n");
    EXPECT_EQ(media.audioDeviceIsRunning("pcmC0D0c"), false);
    // A kept file that cannot be read has the device looked for afresh.
    ASSERT_TRUE(QDir(pcm).removeRecursively());
    EXPECT_EQ(media.audioDeviceIsRunning("pcmC0D0c"), std::nullopt);
}

TEST_F(ProcMediaDevicesTest, UnreadableFilesAreNotFailures) {
    const QString fd = proc + "/200/fd";
    const QString status = proc + "/asound/card10/pcm3c/sub0/status";
    // Locked away: unreadable to anyone but root.
    if (::geteuid() != 0) {
        QFile::setPermissions(fd, QFileDevice::Permissions());
        QFile::setPermissions(status, QFileDevice::Permissions());
        const ProcMediaDevices media = devices();
        EXPECT_EQ(media.videoDeviceIsRunning("video2"), false);
        EXPECT_EQ(media.audioDeviceIsRunning("pcmC10D3c"), false);
        QFile::setPermissions(fd, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(status, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // A file where a folder belongs and a folder where a file belongs:
    // unreadable to root as well.
    ASSERT_TRUE(QDir(fd).removeRecursively());
    writeFile(fd, "");
    ASSERT_TRUE(QFile::remove(status));
    ASSERT_TRUE(QDir().mkpath(status));
    const ProcMediaDevices media = devices();
    EXPECT_EQ(media.videoDeviceIsRunning("video2"), false);
    EXPECT_EQ(media.audioDeviceIsRunning("pcmC10D3c"), false);
}

} // namespace
