// The check-in gate over the microphone as a real sound server tells it:
// PulseAudio started headless in a folder of its own, with a silent source
// and a silent output, and parecord recording from one or the other. The
// kernel's sound cards are a stand-in (/proc/asound with one capture
// device running), so an answer from them is told apart from the server's.

#include "checkin/FocusCheckInGate.h"
#include "checkin/FocusCheckInSystemSignals.h"
#include "platform/linux/LinuxMediaDevices.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimWindowServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "Requirements.h"
#include "checkin/SignalPrinting.h"
#include "TestFiles.h"

using namespace velmora;

namespace {

// Bounds for what the server and its clients do; reached only when one hangs.
constexpr int kWaitMs = 60000;

class SoundServerSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        VELMORA_REQUIRE(isInstalled("pulseaudio"),
                        "pulseaudio is not installed (scripts/deps installs it where PipeWire's server is not)");
        VELMORA_REQUIRE_TOOL("parecord");
        VELMORA_REQUIRE_TOOL("pactl");
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(tmp.path() + "/runtime"));
        ASSERT_TRUE(QFile::setPermissions(tmp.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                         | QFileDevice::ExeOwner));
        // The server and every client meet in the test's own folder; no
        // client starts a server of its own, and no desktop's server setting
        // leaks in.
        writeFile(tmp.path() + "/client.conf", "autospawn = no\n");
        env.set("XDG_RUNTIME_DIR", tmp.path() + "/runtime");
        env.set("HOME", tmp.path() + "/home");
        env.set("XDG_CONFIG_HOME", tmp.path() + "/config");
        env.set("PULSE_CLIENTCONFIG", tmp.path() + "/client.conf");
        env.unset("PULSE_SERVER");
        env.unset("PULSE_RUNTIME_PATH");
        env.unset("DISPLAY");
        writeFile(tmp.path() + "/proc/asound/card0/pcm0c/sub0/status", "state: RUNNING\n");
        QDir().mkpath(tmp.path() + "/dev");
        media = std::make_unique<LinuxMediaDevices>(
            ProcMediaDevices::Options{tmp.path() + "/proc", tmp.path() + "/dev", 1.0});
    }

    void TearDown() override {
        for (QProcess *p : {&recorder, &server}) {
            p->terminate();
            p->waitForFinished(kWaitMs);
        }
    }

    void startServer() {
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start("pulseaudio", {"-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                                    "--realtime=no", "--high-priority=no", "--disable-shm=yes",
                                    "-L", "module-null-source source_name=silence",
                                    "-L", "module-null-sink sink_name=speakers",
                                    "-L", "module-native-protocol-unix auth-anonymous=1"});
        ASSERT_TRUE(server.waitForStarted(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (server.state() == QProcess::NotRunning)
                return true;
            QProcess info;
            info.start("pactl", {"info"});
            return info.waitForFinished(kWaitMs) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
        }, kWaitMs));
        ASSERT_EQ(server.state(), QProcess::Running) << server.readAll().toStdString();
    }

    void stopServer() {
        server.terminate();
        ASSERT_TRUE(server.waitForFinished(kWaitMs));
    }

    void record(const QString &source) {
        recorder.start("parecord", {"-d", source, "/dev/null"});
        ASSERT_TRUE(recorder.waitForStarted(kWaitMs));
    }

    void stopRecording() {
        recorder.terminate();
        ASSERT_TRUE(recorder.waitForFinished(kWaitMs));
    }

    FocusCheckInSignal microphone() const { return FocusCheckInSystemSignals::microphoneSignal(*media); }

    // The gate over the real microphone, with no window and one display.
    bool gateBlocks() const {
        FocusCheckInGate gate;
        gate.anyNotClear = [this] {
            return FocusCheckInSystemSignals::anyNotClear(windows, *media, displays,
                                                          QCoreApplication::applicationPid());
        };
        return gate.shouldBlock();
    }

    // Waits until the server's sources are the devices (or, `server` false,
    // the kernel's cards are), then for the microphone to read `expected`.
    ::testing::AssertionResult settlesOn(bool fromServer, FocusCheckInSignal expected) const {
        const QSet<QString> wanted = fromServer ? QSet<QString>{"speakers.monitor", "silence"}
                                                : QSet<QString>{"pcmC0D0c"};
        FocusCheckInSignal last = FocusCheckInSignal::uncertain;
        std::optional<QList<QString>> devices;
        const bool settled = QTest::qWaitFor([&] {
            devices = media->audioDevices();
            last = microphone();
            return devices && QSet<QString>(devices->cbegin(), devices->cend()) == wanted && last == expected;
        }, kWaitMs);
        if (settled)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "devices " << (devices ? devices->join(", ").toStdString() : "unreadable") << ", microphone "
               << ::testing::PrintToString(last);
    }

    QTemporaryDir tmp;
    ScopedEnv env;
    QProcess server, recorder;
    SimWindowServer windows;
    SimDisplays displays;
    std::unique_ptr<LinuxMediaDevices> media;
};

TEST_F(SoundServerSmoke, TheGateBlocksWhileAStreamRecordsFromAMicrophone) {
    startServer();
    ASSERT_TRUE(settlesOn(true, FocusCheckInSignal::clear)) << "the kernel's running card is not asked";
    EXPECT_FALSE(gateBlocks());

    record("silence");
    ASSERT_TRUE(settlesOn(true, FocusCheckInSignal::active));
    EXPECT_TRUE(gateBlocks());
    stopRecording();
    ASSERT_TRUE(settlesOn(true, FocusCheckInSignal::clear));
    EXPECT_FALSE(gateBlocks());

    // Recording what plays is no microphone. Its stream is known once a
    // later one is: the server tells them in order.
    QProcess monitor;
    monitor.start("parecord", {"-d", "speakers.monitor", "/dev/null"});
    ASSERT_TRUE(monitor.waitForStarted(kWaitMs));
    record("silence");
    ASSERT_TRUE(settlesOn(true, FocusCheckInSignal::active));
    stopRecording();
    EXPECT_TRUE(settlesOn(true, FocusCheckInSignal::clear));
    EXPECT_FALSE(gateBlocks());
    monitor.terminate();
    monitor.waitForFinished(kWaitMs);
}

TEST_F(SoundServerSmoke, ASoundServerThatGoesAwayOrComesBackIsFollowed) {
    ASSERT_TRUE(settlesOn(false, FocusCheckInSignal::active)) << "no server: the kernel's cards";
    startServer();
    ASSERT_TRUE(settlesOn(true, FocusCheckInSignal::clear)) << "the server, once it is there";
    stopServer();
    ASSERT_TRUE(settlesOn(false, FocusCheckInSignal::active)) << "the kernel's cards again";
    startServer();
    ASSERT_TRUE(settlesOn(true, FocusCheckInSignal::clear)) << "the server back";
    record("silence");
    EXPECT_TRUE(settlesOn(true, FocusCheckInSignal::active));
    EXPECT_TRUE(gateBlocks());
}

} // namespace
