#include "scripting/FakeScripting.h"

#include "scripting/ScriptingBus.h"
#include "shell/ApplicationBus.h"
#include "AlwaysThereWindow.h"
#include "Requirements.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace velmora;

namespace {

constexpr double kNine = 1738281600.0 + 9 * 3600; // 2025-01-31 09:00 UTC

// Velmora's bus object with the scripting interface, on a connection of its
// own, called from a second connection as a script would.
class ScriptingBusTest : public velmora::testing::ScriptingFixture {
protected:
    void SetUp() override {
        ScriptingFixture::SetUp();
        VELMORA_REQUIRE(QDBusConnection::sessionBus().isConnected(), "a session bus (run under dbus-run-session)");
        host = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "host"));
        caller = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "caller"));
        object.addInterface(scriptingBusInterface, ScriptingBus::introspection(),
                            [this](const QDBusMessage &m, const QDBusConnection &c) { return bus.handleMessage(m, c); });
        ASSERT_TRUE(host->registerVirtualObject(applicationBusPath, &object));
        ASSERT_TRUE(host->registerService(name));
    }
    void TearDown() override {
        if (host) {
            host->unregisterService(name);
            host->unregisterObject(applicationBusPath);
        }
        host.reset();
        caller.reset();
        QDBusConnection::disconnectFromBus("host");
        QDBusConnection::disconnectFromBus("caller");
        ScriptingFixture::TearDown();
    }

    QDBusMessage call(const QString &interface, const QString &member, const QVariantList &args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(name, applicationBusPath, interface, member);
        m.setArguments(args);
        // The answer comes from this very process: keep its event loop running.
        return caller->call(m, QDBus::BlockWithGui, 5000);
    }
    QDBusMessage method(const QString &member, const QVariantList &args = {}) {
        return call(scriptingBusInterface, member, args);
    }
    QDBusMessage get(const QString &property) {
        return call("org.freedesktop.DBus.Properties", "Get", {scriptingBusInterface, property});
    }
    static QVariant v(const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); }

    const QString name = QStringLiteral("org.velmora.VelmoraScriptTest.p%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<QDBusConnection> host, caller;
    ApplicationBusObject object;
    ScriptingBus bus{[] { return Date(1738314300.0); }, QStringLiteral("/nonexistent")};
};

TEST_F(ScriptingBusTest, PropertiesReadNeutrallyWithoutAModelAndAsTheirTypesWithOne) {
    QDBusMessage reply = get("WatcherStatus");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().at(0).value<QDBusVariant>().variant().toString(), "Unknown");

    AppModel &m = makeModel();
    m.replaceStills({still(kNine + 60, "Xcode"), still(kNine + 3600, "Safari")});
    reply = get("Slots");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QDBusArgument slots = reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    EXPECT_EQ(slots.currentSignature(), "aa{sv}");
    QList<QVariantMap> maps;
    slots >> maps;
    ASSERT_EQ(maps.size(), 2);
    EXPECT_EQ(maps.at(1).value("index").toLongLong(), 2);
    EXPECT_EQ(maps.at(1).value("start").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(maps.at(1).value("kindMix").toString(), "browsing 100%");
    EXPECT_EQ(maps.at(1).value("stillCount").toLongLong(), 1);

    reply = get("FocusedSlot"); // no open replay: an empty dictionary
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    const QDBusArgument focused = reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    EXPECT_EQ(focused.currentSignature(), "a{sv}");

    reply = call("org.freedesktop.DBus.Properties", "GetAll", {scriptingBusInterface});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qdbus_cast<QVariantMap>(reply.arguments().at(0)).size(), 11);
}

TEST_F(ScriptingBusTest, FailuresCarryTheirNumberInTheErrorNameAndTheExactText) {
    QDBusMessage reply = method("ShowReplay");
    EXPECT_EQ(reply.errorName(), "org.velmora.Velmora.Error.AppState");
    EXPECT_EQ(reply.errorMessage(), "Velmora is still starting up.");

    makeModel();
    auto &replay = openReplay({3, 1, 2, 5});
    reply = method("ShowSlot", {v(QStringLiteral("9"))});
    EXPECT_EQ(reply.errorName(), "org.velmora.Velmora.Error.NoSuchObject");
    EXPECT_EQ(reply.errorMessage(), "There is no slot 9. This day has 4.");
    reply = method("ShowSlot", {v(true)});
    EXPECT_EQ(reply.errorName(), "org.velmora.Velmora.Error.MissingParameter");
    EXPECT_EQ(reply.errorMessage(), "show slot needs a slot number, such as: show slot 1");
    reply = method("ShowSlot", {v(2.7)});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    reply = method("ShowSlot", {v(qlonglong(4))});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(replay.calls, (QStringList{"jumpToSlot 1", "jumpToSlot 3"}));
    reply = method("ShowDate", {v(uint(5))});
    EXPECT_EQ(reply.errorName(), "org.velmora.Velmora.Error.MissingParameter");

    windows.grab = WindowShotError::notOnScreen;
    reply = method("CaptureScreenshot", {QVariantMap{{"named", "x"}}});
    EXPECT_EQ(reply.errorName(), "org.velmora.Velmora.Error.ScreenshotFailed");
    EXPECT_EQ(reply.errorMessage(), windowShotErrorText(WindowShotError::notOnScreen));

    // Far larger than anything we take: refused before any work, in a
    // container or not.
    reply = method("CaptureScreenshot", {QVariantMap{{"named", QString(100000, 'x')}}});
    EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    reply = method("ShowDate", {v(QString(100000, '1'))});
    EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
}

TEST_F(ScriptingBusTest, AScreenshotNameThatIsNotTextIsNoName) {
    // The Downloads folder of the desktop's user folders, here a temporary one.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    ASSERT_TRUE(QDir(home.path()).mkpath("config"));
    QFile dirs(home.filePath("config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + home.filePath("dl").toUtf8() + "\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    const auto restore = qScopeGuard([&] {
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", configHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    });

    makeModel();
    QImage window(8, 6, QImage::Format_RGB32);
    window.fill(Qt::white);
    windows.grab = window;
    QStringList paths;
    for (const QVariant &named : {QVariant(qlonglong(42)), QVariant(true), QVariant(QStringList{"a"})}) {
        const QDBusMessage reply = method("CaptureScreenshot", {QVariantMap{{"named", named}}});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << named.typeName() << ": "
                                                            << reply.errorMessage().toStdString();
        paths << reply.arguments().at(0).toString();
    }
    // Named by the time, as a shot without a name is (09:05 UTC).
    EXPECT_EQ(paths, (QStringList{home.filePath("dl/Velmora/velmora-2025-01-31T09-05-00Z.png"),
                                  home.filePath("dl/Velmora/velmora-2025-01-31T09-05-00Z-2.png"),
                                  home.filePath("dl/Velmora/velmora-2025-01-31T09-05-00Z-3.png")}));
    for (const QString &path : paths)
        EXPECT_EQ(QImage(path).size(), window.size()) << path.toStdString();
}

TEST_F(ScriptingBusTest, WritesTakeOnlyTheirOwnTypes) {
    AppModel &m = makeModel();
    m.updateScreenRecordingStatus(true);
    const QString props = QStringLiteral("org.freedesktop.DBus.Properties");
    QDBusMessage reply = call(props, "Set", {scriptingBusInterface, "Paused", v(QStringLiteral("yes"))});
    EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_FALSE(m.isPaused());
    reply = call(props, "Set", {scriptingBusInterface, "Paused", v(true)});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(m.isPaused());
    reply = call(props, "Set", {scriptingBusInterface, "SlotIndex", v(qlonglong(2))});
    EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.PropertyReadOnly");
    reply = call(props, "Set", {scriptingBusInterface, "SelectedDate", v(qlonglong(kNine - 86400))});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    reply = get("SelectedDate");
    EXPECT_EQ(reply.arguments().at(0).value<QDBusVariant>().variant().toLongLong(), qlonglong(kNine - 9 * 3600 - 86400));
    EXPECT_EQ(m.selectedDate(), Date(kNine - 9 * 3600 - 86400));
}

// A script switching days as fast as the bus takes them (each switch rebuilds
// the window): every call is answered, the window is rebuilt for a few of
// them only, and the next call sees the day asked for last.
TEST_F(ScriptingBusTest, DaySwitchesSentFasterThanShownAreAnsweredAndOnlyTheLastIsShown) {
    AppModel &m = makeModel();
    const auto &replay = openReplay({1});
    QSignalSpy selections(&m, &AppModel::selectedDateChanged);
    // The caller's user is known from here on (calls do not wait for it).
    ASSERT_EQ(get("WatcherStatus").type(), QDBusMessage::ReplyMessage);
    constexpr int switches = 400;
    QList<QDBusPendingCall> calls;
    for (int i = 0; i < switches; ++i) {
        QDBusMessage show = QDBusMessage::createMethodCall(name, applicationBusPath, scriptingBusInterface, "ShowDate");
        // By number and by text, ending on the day before.
        show << (i % 2 ? v(qlonglong(kNine - 86400)) : v(QStringLiteral("2025-01-31")));
        calls.append(caller->asyncCall(show, 5000));
    }
    const QDBusMessage selected = get("SelectedDate");
    for (QDBusPendingCall &call : calls) {
        call.waitForFinished();
        EXPECT_EQ(call.reply().type(), QDBusMessage::ReplyMessage) << call.error().message().toStdString();
    }
    EXPECT_EQ(selected.arguments().at(0).value<QDBusVariant>().variant().toLongLong(),
              qlonglong(kNine - 9 * 3600 - 86400));
    EXPECT_LT(replay.calls.count("reload"), switches / 4) << replay.calls.count("reload") << " rebuilds";
    EXPECT_LT(selections.count(), switches / 4);
}

// A script showing and hiding the settings as fast as the bus takes it (each
// showing builds them afresh): every call is answered as done, the settings
// change a few times only, and the next call sees them as last asked; a show
// among the calls brings the window forward even when a hide comes last.
TEST_F(ScriptingBusTest, SettingsShownAndHiddenFasterThanDrawnAreAnsweredAndOnlyTheLastIsShown) {
    AppModel &m = makeModel();
    AlwaysThereWindow mainWindow;
    m.setMainWindowAccess(&mainWindow);
    const auto detach = qScopeGuard([&m] { m.setMainWindowAccess(nullptr); });
    QSignalSpy changes(&m, &AppModel::showsSettingsChanged);
    ASSERT_EQ(get("WatcherStatus").type(), QDBusMessage::ReplyMessage);
    for (const int count : {401, 400}) {
        SCOPED_TRACE(count);
        changes.clear();
        mainWindow.activations = 0;
        QList<QDBusPendingCall> calls;
        for (int i = 0; i < count; ++i) {
            const QDBusMessage call = QDBusMessage::createMethodCall(name, applicationBusPath, scriptingBusInterface,
                                                                     i % 2 ? "HideSettings" : "ShowSettings");
            calls.append(caller->asyncCall(call, 5000));
        }
        const QDBusMessage showing = get("SettingsShowing");
        for (QDBusPendingCall &call : calls) {
            call.waitForFinished();
            EXPECT_EQ(call.reply().type(), QDBusMessage::ReplyMessage) << call.error().message().toStdString();
        }
        const bool last = count % 2 == 1;
        EXPECT_EQ(showing.arguments().at(0).value<QDBusVariant>().variant().toBool(), last);
        EXPECT_EQ(m.showsSettings(), last);
        EXPECT_LT(changes.count(), count / 4);
        EXPECT_GE(mainWindow.activations, 1);
    }
}

} // namespace
