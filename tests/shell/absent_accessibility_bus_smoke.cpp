// Velmora started with the tape allowed while the accessibility bus the
// desktop names is gone (its launcher crashed and left its address on the
// root window, its socket went with a cleaned runtime folder): the program
// runs and captures as without the tape, says so once in its log, and takes
// the tape up once the bus is there again.
#include "capture/AtspiSmokeClient.h"
#include "shell/RunningVelmora.h"
#include "Requirements.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using velmora::testing::RunningVelmora;

namespace {

constexpr int kCaptureMs = 90000;
// The bus is looked for again every half minute.
constexpr int kTakeUpMs = 120000;

QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Where the bus launcher says the accessibility bus is.
QString realBusAddress() {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress"));
    const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(call);
    return reply.isValid() ? reply.value() : QString();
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

} // namespace

TEST(AbsentAccessibilityBusSmoke, RunsWithoutTheBusAndTakesTheTapeUpWhenItComes) {
    VELMORA_REQUIRE_TOOL("xprop");
    VELMORA_REQUIRE_TOOL("xdotool");
    const QString real = realBusAddress();
    ASSERT_FALSE(real.isEmpty()) << "the wrapper starts the accessibility bus";
    QTemporaryDir runtime;
    nameBusOnRootWindow(QStringLiteral("unix:path=") + runtime.path() + QStringLiteral("/at-spi/bus_0"));

    AtspiSmokeClient client;
    ASSERT_TRUE(client.waitForLine("ready", 15000));
    RunningVelmora velmora;
    ASSERT_TRUE(velmora.writePreferences(
        "{\"hasCompletedOnboarding\": true, \"screenRecordingAllowed\": true, \"accessibilityAllowed\": true}\n"));
    velmora.channels = QProcess::SeparateChannels;
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    ASSERT_TRUE(velmora.start());
    QByteArray log;
    const auto readLog = [&] {
        log += velmora.process.readAllStandardError();
        return log;
    };
    const auto unreachableLines = [&] { return readLog().count("accessibility bus at unix:path=" + runtime.path().toUtf8()); };
    const QString stills = velmora.supportFolder() + QStringLiteral("/stills");
    const auto stillCount = [&] { return QDir(stills).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(); };

    // Its window may come up over the client's at any moment: the client is
    // put in front again on every look.
    const auto waitWithInFront = [&](AtspiSmokeClient &app, const std::function<bool()> &done, int ms) {
        return QTest::qWaitFor(
            [&] {
                if (velmora.process.state() != QProcess::Running)
                    return true;
                toFront(app);
                QTest::qWait(1000);
                return done();
            },
            ms);
    };

    // It captures the window in front as it would without the tape.
    waitWithInFront(client, [&] { return stillCount() > 0; }, kCaptureMs);
    ASSERT_EQ(velmora.process.state(), QProcess::Running) << readLog().constData();
    EXPECT_GT(stillCount(), 0);
    EXPECT_EQ(unreachableLines(), 1) << readLog().constData();

    // The bus is there again: it is taken up within a retry, and the focus
    // changes of an app in front are taped. (The app is started afresh: a
    // program learns which events are listened to while it starts up.)
    nameBusOnRootWindow(real);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readLog().contains("answers again") || velmora.process.state() != QProcess::Running; },
        kTakeUpMs));
    AtspiSmokeClient later;
    ASSERT_TRUE(later.waitForLine("ready", 15000));
    const QString tapeJournal = velmora.supportFolder() + QStringLiteral("/tape.journal");
    int step = 0;
    const bool taped = waitWithInFront(
        later,
        [&] {
            later.send(++step % 2 ? "send" : "search");
            return readAll(tapeJournal).contains("\"kind\":\"focus\"");
        },
        kCaptureMs);
    ASSERT_EQ(velmora.process.state(), QProcess::Running) << readLog().constData();
    EXPECT_TRUE(taped) << readAll(tapeJournal).constData() << readLog().constData();
    EXPECT_EQ(unreachableLines(), 1) << readLog().constData();
}
