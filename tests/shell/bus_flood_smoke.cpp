// A flood of calls on the real session bus (run under dbus-run-session)
// against the program's bus object with scripting on it, while a timer of
// the real scheduler ticks as the capture loop's does: the ticks keep
// coming (also while calls that each take a while pour in), every call is
// answered, an ordinary call is answered at once after the flood, and
// memory stays put.
#include "platform/linux/QtScheduler.h"
#include "scripting/ScriptingBus.h"
#include "shell/ApplicationBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Resident memory of this process, in KiB.
qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

struct Flood {
    int calls;
    QString interface;
    QString argument; // as the flood client takes it
    QStringList answers; // what the calls may get
};

// An interface whose one method takes a while, as showing a part of the
// window does.
const QString slowInterface = QStringLiteral("org.velmora.VelmoraTest.Slow");

// The client's report: answer -> count (the timing line left out).
QMap<QString, int> answerCounts(const QString &report) {
    QMap<QString, int> counts;
    for (const QString &line : report.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.value(0) == QStringLiteral("answered-after-ms"))
            continue;
        counts.insert(fields.value(0), fields.value(1).toInt());
    }
    return counts;
}

TEST(BusFloodSmoke, CaptureTicksGoOnAndTheServiceAnswersAfterAFlood) {
    QDBusConnection host = QDBusConnection::sessionBus();
    ASSERT_TRUE(host.isConnected()) << "run under dbus-run-session";
    ApplicationBusObject object;
    ScriptingBus scripting([] { return Date(1738314300.0); }, QStringLiteral("/nonexistent"));
    object.addInterface(scriptingBusInterface, ScriptingBus::introspection(),
                        [&scripting](const QDBusMessage &m, const QDBusConnection &c) {
                            return scripting.handleMessage(m, c);
                        });
    object.addInterface(slowInterface, QString(), [](const QDBusMessage &m, const QDBusConnection &c) {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 3) {
        }
        QDBusConnection(c).send(m.createReply());
        return true;
    });
    ASSERT_TRUE(host.registerVirtualObject(applicationBusPath, &object));
    ASSERT_TRUE(host.registerService(applicationBusService));

    QtScheduler scheduler;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestGap = 0;
    QObject context;
    const auto tick = scheduler.every(0.02, &context, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });

    const qint64 residentBefore = residentKiB();
    // Oversized texts, refused before anything else; then ordinary ones,
    // answered by the command once the caller's user is known ("7777777777"
    // is no date), except those beyond what may wait for that answer; then
    // calls that take a while each, a few seconds of them in all.
    const QString busy = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");
    const Flood floods[] = {
        {3000, scriptingBusInterface, QStringLiteral("text:102400"), {QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")}},
        {3000, scriptingBusInterface, QStringLiteral("text:10"), {QStringLiteral("org.velmora.Velmora.Error.MissingParameter"), busy}},
        {1000, slowInterface, QStringLiteral("Work:"), {QStringLiteral("reply"), busy}},
    };
    for (const Flood &flood : floods) {
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QStringLiteral(BUS_FLOOD_CLIENT),
                     {applicationBusService, applicationBusPath, flood.interface, QString::number(flood.calls),
                      flood.argument});
        ASSERT_TRUE(client.waitForStarted());
        QEventLoop loop;
        QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
        const qint64 started = clock.elapsed();
        lastTick = started;
        longestGap = 0;
        loop.exec();
        const qint64 took = clock.elapsed() - started;
        const QString report = QString::fromLocal8Bit(client.readAllStandardOutput()).trimmed();
        const QMap<QString, int> counts = answerCounts(report);
        int answered = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            EXPECT_TRUE(flood.answers.contains(it.key())) << "unexpected answer: " << it.key().toStdString();
            answered += it.value();
        }
        EXPECT_EQ(answered, flood.calls) << "every call answered";
        EXPECT_GT(counts.value(flood.answers.first()), flood.calls / 2) << "most calls served";
        std::printf("%s\n", qPrintable(report));
        std::printf("flood of %d calls (%s): %lld ms, longest gap between ticks %lld ms\n", flood.calls,
                    qPrintable(flood.argument), took, longestGap);
        // Liveness, not speed: before, the ticks stopped for the whole flood.
        EXPECT_LT(longestGap, 500) << "the tick stalled during the flood";
    }

    // An ordinary call from a fresh caller right after the flood.
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("after"));
    QDBusMessage get = QDBusMessage::createMethodCall(applicationBusService, applicationBusPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << scriptingBusInterface << QStringLiteral("WatcherStatus");
    const qint64 asked = clock.elapsed();
    QDBusPendingCallWatcher answer(caller.asyncCall(get, 10000));
    QEventLoop loop;
    QObject::connect(&answer, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 answeredIn = clock.elapsed() - asked;
    EXPECT_FALSE(answer.isError()) << answer.error().message().toStdString();
    EXPECT_LT(answeredIn, 2000);
    const qint64 residentAfter = residentKiB();
    std::printf("ordinary call answered in %lld ms; resident %lld KiB before the floods, %lld KiB after\n",
                answeredIn, residentBefore, residentAfter);
    EXPECT_LT(residentAfter - residentBefore, 64 * 1024) << "memory grew with the flood";
    EXPECT_EQ(object.callerGate().waitingCount(), 0);

    QDBusConnection::disconnectFromBus(QStringLiteral("after"));
    host.unregisterService(applicationBusService);
    host.unregisterObject(applicationBusPath);
}

} // namespace
