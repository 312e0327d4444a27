// Velmora's accessibility tape while the accessibility bus comes and goes.
// Started with the tape allowed while the accessibility bus the desktop names
// is gone (its launcher crashed and left its address on the root window, its
// socket went with a cleaned runtime folder), the program runs and captures
// as without the tape, says so once in its log, and takes the tape up once
// the bus is there again. A bus that goes away while the tape runs (the
// session restarts its launcher) is followed to the one started after it.
#include "capture/AtspiSmokeClient.h"
#include "shell/RunningVelmora.h"
#include "Requirements.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <signal.h>

using velmora::testing::RunningVelmora;

namespace {

constexpr int kCaptureMs = 90000;
// The bus is looked for again every half minute.
constexpr int kTakeUpMs = 120000;
constexpr int kBusMs = 30000;

QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QDBusMessage busLauncherCall(const QString &interface, const QString &method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), interface,
                                          method);
}

// Where the bus launcher says the accessibility bus is.
QString realBusAddress() {
    const QDBusReply<QString> reply =
        QDBusConnection::sessionBus().call(busLauncherCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    return reply.isValid() ? reply.value() : QString();
}

// Asked of the session bus itself, so that asking starts no launcher; 0
// when none runs.
qint64 busLauncherPid() {
    const QDBusReply<uint> reply =
        QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.a11y.Bus"));
    return reply.isValid() ? qint64(reply.value()) : 0;
}

// Turns the desktop's accessibility on, as the wrapper does for the first bus.
bool enableAccessibility() {
    QDBusMessage call = busLauncherCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// What the desktop names as the accessibility bus, on the root window.
void nameBusOnRootWindow(const QString &address) {
    run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("AT_SPI_BUS"),
                                  QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("AT_SPI_BUS"), address});
}

// Puts the client's window in front.
void toFront(const AtspiSmokeClient &client) {
    const QString window =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(client.pid())})
            .split(QLatin1Char('\n'))
            .constLast();
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                    QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("20")});
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Velmora with the tape allowed, its log kept apart from the test's.
class TapeBusSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        VELMORA_REQUIRE_TOOL("xprop");
        VELMORA_REQUIRE_TOOL("xdotool");
    }

    bool startVelmora() {
        if (!velmora.writePreferences("{\"hasCompletedOnboarding\": true, \"screenRecordingAllowed\": true, "
                                      "\"accessibilityAllowed\": true}\n"))
            return false;
        velmora.channels = QProcess::SeparateChannels;
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
        return velmora.start();
    }
    const QByteArray &readLog() {
        m_log += velmora.process.readAllStandardError();
        return m_log;
    }
    bool running() const { return velmora.process.state() == QProcess::Running; }
    QString tapeJournal() const { return velmora.supportFolder() + QStringLiteral("/tape.journal"); }
    // The focus events taped so far, one journal line each.
    QSet<QByteArray> focusEvents() const {
        QSet<QByteArray> events;
        for (const QByteArray &line : readAll(tapeJournal()).split('\n'))
            if (line.contains("\"kind\":\"focus\""))
                events.insert(line);
        return events;
    }
    // Its window may come up over the app's at any moment: the app is put in
    // front again on every look.
    bool waitWithInFront(AtspiSmokeClient &app, const std::function<bool()> &done, int ms) {
        return QTest::qWaitFor(
            [&] {
                if (!running())
                    return true;
                toFront(app);
                QTest::qWait(1000);
                return done();
            },
            ms);
    }
    // Waits until a focus change in `app`, in front, is taped as none before.
    bool focusTaped(AtspiSmokeClient &app, const QSet<QByteArray> &before) {
        int step = 0;
        return waitWithInFront(
            app,
            [&] {
                app.send(++step % 2 ? "send" : "search");
                return !(focusEvents() - before).isEmpty();
            },
            kCaptureMs);
    }

    RunningVelmora velmora;

private:
    QByteArray m_log;
};

TEST_F(TapeBusSmoke, RunsWithoutTheBusAndTakesTheTapeUpWhenItComes) {
    const QString real = realBusAddress();
    ASSERT_FALSE(real.isEmpty()) << "the wrapper starts the accessibility bus";
    QTemporaryDir runtime;
    nameBusOnRootWindow(QStringLiteral("unix:path=") + runtime.path() + QStringLiteral("/at-spi/bus_0"));

    AtspiSmokeClient client;
    ASSERT_TRUE(client.waitForLine("ready", 15000));
    ASSERT_TRUE(startVelmora());
    const auto unreachableLines = [&] { return readLog().count("accessibility bus at unix:path=" + runtime.path().toUtf8()); };
    const QString stills = velmora.supportFolder() + QStringLiteral("/stills");
    const auto stillCount = [&] { return QDir(stills).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(); };

    // It captures the window in front as it would without the tape.
    waitWithInFront(client, [&] { return stillCount() > 0; }, kCaptureMs);
    ASSERT_TRUE(running()) << readLog().constData();
    EXPECT_GT(stillCount(), 0);
    EXPECT_EQ(unreachableLines(), 1) << readLog().constData();

    // The bus is there again: it is taken up within a retry, and the focus
    // changes of an app in front are taped. (The app is started afresh: a
    // program learns which events are listened to while it starts up.)
    nameBusOnRootWindow(real);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readLog().contains("answers again") || !running(); }, kTakeUpMs));
    AtspiSmokeClient later;
    ASSERT_TRUE(later.waitForLine("ready", 15000));
    const bool taped = focusTaped(later, {});
    ASSERT_TRUE(running()) << readLog().constData();
    EXPECT_TRUE(taped) << readAll(tapeJournal()).constData() << readLog().constData();
    EXPECT_EQ(unreachableLines(), 1) << readLog().constData();
}

TEST_F(TapeBusSmoke, FollowsTheBusTheSessionStartsAfterTheOldOneWentAway) {
    const qint64 oldLauncher = busLauncherPid();
    ASSERT_GT(oldLauncher, 0) << "the wrapper starts the accessibility bus";

    // The tape runs on the bus there at start.
    AtspiSmokeClient first;
    ASSERT_TRUE(first.waitForLine("ready", 15000));
    ASSERT_TRUE(startVelmora());
    ASSERT_TRUE(focusTaped(first, {})) << readAll(tapeJournal()).constData() << readLog().constData();
    ASSERT_TRUE(running()) << readLog().constData();

    // The session's bus launcher ends, taking its bus with it; the program
    // notices, once.
    const auto lostLines = [&] { return readLog().count("went away; the accessibility tape waits"); };
    ASSERT_EQ(::kill(pid_t(oldLauncher), SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return busLauncherPid() != oldLauncher; }, kBusMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lostLines() > 0 || !running(); }, kBusMs)) << readLog().constData();

    // The session starts a new one when asked for the bus (whoever asks
    // first), and the program takes it up; an app started on it has its
    // focus changes taped.
    ASSERT_FALSE(realBusAddress().isEmpty()) << "the session bus starts the bus launcher on demand";
    ASSERT_TRUE(enableAccessibility());
    EXPECT_TRUE(QTest::qWaitFor([&] { return readLog().contains("answers again") || !running(); }, kTakeUpMs))
        << readLog().constData();
    const QSet<QByteArray> before = focusEvents();
    AtspiSmokeClient later;
    ASSERT_TRUE(later.waitForLine("ready", 15000));
    const bool taped = focusTaped(later, before);
    ASSERT_TRUE(running()) << readLog().constData();
    EXPECT_TRUE(taped) << readAll(tapeJournal()).constData() << readLog().constData();
    // Read on the new bus: its control's role and name.
    for (const QByteArray &event : focusEvents() - before)
        EXPECT_TRUE(event.contains("\"role\":\"AXButton\",\"title\":\"Send\"") ||
                    event.contains("\"role\":\"AXTextField\",\"title\":\"Search\""))
            << event.constData();
    EXPECT_EQ(lostLines(), 1) << readLog().constData();
    EXPECT_EQ(readLog().count("answers again"), 1) << readLog().constData();
}

} // namespace
