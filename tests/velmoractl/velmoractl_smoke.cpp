// velmoractl against a stand-in for the program on a private session bus
// (run under dbus-run-session): the stand-in owns the program's name, takes
// every call and answers none. What velmoractl says when the program quits
// while a call waits, and when it keeps a call unanswered.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

namespace {

const QString service = QStringLiteral("org.velmora.Velmora");
const QString objectPath = QStringLiteral("/org/velmora/Velmora");

class SilentObject : public QDBusVirtualObject {
public:
    explicit SilentObject(std::function<void()> onCall) : m_onCall(std::move(onCall)) {}
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        message.setDelayedReply(true);
        if (m_onCall)
            m_onCall();
        return true;
    }

private:
    std::function<void()> m_onCall;
};

struct Answer {
    int status = -1;
    QString stderrText;
};

// Runs velmoractl with `arguments` while this thread's event loop serves the
// stand-in.
Answer runVelmoractl(const QStringList &arguments) {
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer bound; // far beyond any answer; the test fails rather than hangs
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(120000);
    process.start(QStringLiteral(VELMORACTL_BINARY), arguments);
    loop.exec();
    Answer run;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.stderrText = QString::fromUtf8(process.readAllStandardError());
    return run;
}

struct Case {
    const char *what;
    bool quitsOnCall; // the stand-in leaves the bus when the call comes
    QStringList arguments;
    QString said;
};

TEST(VelmoractlSmoke, APendingCallEndsWithTheRightWords) {
    const QList<Case> cases = {
        {"the program quits while a property read waits", true, {QStringLiteral("get"), QStringLiteral("status")},
         QStringLiteral("velmoractl: Velmora is not running.\n")},
        {"the program quits while a command waits", true, {QStringLiteral("show"), QStringLiteral("slot"), QStringLiteral("2")},
         QStringLiteral("velmoractl: Velmora is not running.\n")},
        {"the program keeps the call unanswered", false,
         {QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("get"), QStringLiteral("status")},
         QStringLiteral("velmoractl: Velmora did not answer in time.\n")},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString connectionName = QStringLiteral("stand-in-%1").arg(++round);
        // The only reference to the connection: it closes once this lets go.
        std::optional<QDBusConnection> standIn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        ASSERT_TRUE(standIn->isConnected());
        SilentObject object([&] {
            if (c.quitsOnCall) // queued: the call is taken in before the stand-in leaves
                QTimer::singleShot(0, [&] {
                    standIn.reset();
                    QDBusConnection::disconnectFromBus(connectionName);
                });
        });
        ASSERT_TRUE(standIn->registerVirtualObject(objectPath, &object, QDBusConnection::SingleNode));
        ASSERT_TRUE(standIn->registerService(service));

        const Answer run = runVelmoractl(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.stderrText.toStdString(), c.said.toStdString());

        standIn.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }
}

} // namespace
