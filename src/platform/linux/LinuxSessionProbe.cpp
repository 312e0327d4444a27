#include "platform/linux/LinuxSessionProbe.h"

#include "platform/linux/DBusServicePresence.h"
#include "platform/linux/X11Connection.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include <unistd.h>

namespace velmora {

namespace {

constexpr int kTimeoutMs = 300;
// A session that could not be found is looked for again after this long.
constexpr std::chrono::seconds kLookupRetry(30);
// The session manager's inhibit flag for "do not treat the session as idle".
constexpr uint kSessionManagerIdleFlag = 8;

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogin1Session = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSessionManager = QStringLiteral("org.gnome.SessionManager");
const QString kIdleMonitor = QStringLiteral("org.gnome.Mutter.IdleMonitor");

// The reply's arguments, or nothing when the call failed or timed out. A
// service found without an owner is not asked again until it has one.
std::optional<QList<QVariant>> call(WatchedBus bus, const QString &service, const QString &path, const QString &interface,
                                    const QString &method, const QList<QVariant> &arguments = {}) {
    if (!bus.connection.isConnected() || bus.presence.knownAbsent(service))
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Asking whether something runs must not start it.
    message.setAutoStartService(false);
    const quint64 stamp = bus.presence.stamp();
    const QDBusMessage reply = bus.connection.call(message, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage && DBusServicePresence::isNoOwnerError(reply.errorName()))
        bus.presence.noOwner(service, stamp);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments();
}

std::optional<QVariant> property(WatchedBus bus, const QString &service, const QString &path, const QString &interface,
                                 const QString &name) {
    const auto reply = call(bus, service, path, kProperties, QStringLiteral("Get"), {interface, name});
    if (!reply)
        return std::nullopt;
    return reply->first().value<QDBusVariant>().variant();
}

std::optional<QString> objectPath(const std::optional<QList<QVariant>> &reply) {
    if (!reply)
        return std::nullopt;
    const QString path = reply->first().value<QDBusObjectPath>().path();
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}


} // namespace

WatchedBus LinuxSessionProbe::onSystemBus() const {
    return {m_system, *m_systemPresence};
}

WatchedBus LinuxSessionProbe::onSessionBus() const {
    return {m_session, *m_sessionPresence};
}

// The screensaver service of the session bus, at either of its usual paths.
std::optional<bool> LinuxSessionProbe::screenSaverActive() const {
    for (const QString &path : {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")}) {
        const auto reply = call(onSessionBus(), kScreenSaver, path, kScreenSaver, QStringLiteral("GetActive"));
        if (reply && reply->first().metaType() == QMetaType::fromType<bool>())
            return reply->first().toBool();
    }
    return std::nullopt;
}

std::optional<int> LinuxSessionProbe::loginIdleInhibitors() const {
    const auto reply = call(onSystemBus(), kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("ListInhibitors"));
    if (!reply || !reply->first().canConvert<QDBusArgument>())
        return std::nullopt;
    // a(ssssuu): what, who, why, mode, uid, pid
    const QDBusArgument argument = reply->first().value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(ssssuu)"))
        return std::nullopt;
    QList<LoginInhibitor> inhibitors;
    argument.beginArray();
    while (!argument.atEnd()) {
        LoginInhibitor inhibitor;
        QString who, why;
        uint uid = 0, pid = 0;
        argument.beginStructure();
        argument >> inhibitor.what >> who >> why >> inhibitor.mode >> uid >> pid;
        argument.endStructure();
        inhibitors.append(inhibitor);
    }
    argument.endArray();
    return idleBlockingInhibitorCount(inhibitors);
}

std::optional<int> LinuxSessionProbe::sessionManagerIdleInhibitors() const {
    const WatchedBus bus = onSessionBus();
    const QString &service = kSessionManager;
    const auto reply = call(bus, service, QStringLiteral("/org/gnome/SessionManager"), service,
                            QStringLiteral("GetInhibitors"));
    if (!reply || !reply->first().canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = reply->first().value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("ao"))
        return std::nullopt;
    QList<QDBusObjectPath> paths;
    argument >> paths;
    int count = 0;
    for (const QDBusObjectPath &path : paths) {
        const auto flags = call(bus, service, path.path(), QStringLiteral("org.gnome.SessionManager.Inhibitor"),
                                QStringLiteral("GetFlags"));
        if (flags && (flags->first().toUInt() & kSessionManagerIdleFlag))
            ++count;
    }
    return count;
}

int idleBlockingInhibitorCount(const QList<LoginInhibitor> &inhibitors) {
    int count = 0;
    for (const LoginInhibitor &inhibitor : inhibitors) {
        if (inhibitor.mode == QLatin1String("block")
            && inhibitor.what.split(QLatin1Char(':')).contains(QLatin1String("idle")))
            ++count;
    }
    return count;
}

LinuxSessionProbe::LinuxSessionProbe(const X11Display &display, QDBusConnection systemBus,
                                     QDBusConnection sessionBus)
    : m_display(display),
      m_system(std::move(systemBus)),
      m_session(std::move(sessionBus)),
      m_systemPresence(std::make_unique<DBusServicePresence>(m_system, QStringList{kLogin1})),
      m_sessionPresence(std::make_unique<DBusServicePresence>(
          m_session, QStringList{kScreenSaver, kSessionManager, kIdleMonitor})) {}

LinuxSessionProbe::~LinuxSessionProbe() = default;

std::optional<QString> LinuxSessionProbe::sessionPath() const {
    QMutexLocker lock(&m_mutex);
    if (m_sessionPath)
        return m_sessionPath;
    const auto now = std::chrono::steady_clock::now();
    if (m_lastLookup && now - *m_lastLookup < kLookupRetry)
        return std::nullopt;
    m_lastLookup = now;

    const WatchedBus bus = onSystemBus();
    if (!m_system.isConnected())
        return std::nullopt;
    // The session our process runs in; else the one the environment names;
    // else (started outside any session, say by the service manager) the
    // user's graphical session.
    m_sessionPath = objectPath(call(bus, kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("GetSessionByPID"),
                                    {QVariant::fromValue(uint(::getpid()))}));
    const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    if (!m_sessionPath && !sessionId.isEmpty())
        m_sessionPath = objectPath(
            call(bus, kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("GetSession"), {sessionId}));
    if (!m_sessionPath) {
        const auto display = property(bus, kLogin1, QStringLiteral("/org/freedesktop/login1/user/self"),
                                      QStringLiteral("org.freedesktop.login1.User"), QStringLiteral("Display"));
        if (display && display->canConvert<QDBusArgument>()) {
            const QDBusArgument argument = display->value<QDBusArgument>();
            if (argument.currentSignature() == QLatin1String("(so)")) {
                QString id;
                QDBusObjectPath path;
                argument.beginStructure();
                argument >> id >> path;
                argument.endStructure();
                if (!id.isEmpty() && path.path() != QLatin1String("/"))
                    m_sessionPath = path.path();
            }
        }
    }
    return m_sessionPath;
}

std::optional<bool> LinuxSessionProbe::sessionFlag(const QString &name) const {
    const std::optional<QString> path = sessionPath();
    if (!path)
        return std::nullopt;
    const auto value = property(onSystemBus(), kLogin1, *path, kLogin1Session, name);
    if (!value || value->metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return value->toBool();
}

std::optional<bool> LinuxSessionProbe::screenLocked() const {
    // Not every desktop sets the session's hint, so a screensaver that says
    // it is on counts as well.
    const std::optional<bool> hint = sessionFlag(QStringLiteral("LockedHint"));
    if (hint == true)
        return true;
    const std::optional<bool> saver = screenSaverActive();
    if (saver)
        return *saver;
    return hint;
}

std::optional<bool> LinuxSessionProbe::sessionOnConsole() const {
    return sessionFlag(QStringLiteral("Active"));
}

std::optional<bool> LinuxSessionProbe::mainDisplayAsleep() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection || !connection->hasDpms())
        return std::nullopt;
    xcb_connection_t *c = connection->raw();
    connection->discardEvents();
    const auto capableCookie = xcb_dpms_capable(c);
    const auto infoCookie = xcb_dpms_info(c);
    auto capable = xcbReply<xcb_dpms_capable_reply_t>(c, capableCookie, xcb_dpms_capable_reply);
    auto info = xcbReply<xcb_dpms_info_reply_t>(c, infoCookie, xcb_dpms_info_reply);
    if (!capable || !info)
        return std::nullopt;
    if (!capable->capable || !info->state)
        return false; // power management off: the display stays on
    return info->power_level != XCB_DPMS_DPMS_MODE_ON;
}

std::optional<double> LinuxSessionProbe::inputIdleSeconds() const {
    // The X server knows best; without its extension (or an X server), the
    // desktop's own idle services answer.
    if (const std::optional<double> x = x11IdleSeconds())
        return x;
    if (const std::optional<double> mutter = mutterIdleSeconds())
        return mutter;
    return screenSaverIdleSeconds();
}

std::optional<double> LinuxSessionProbe::x11IdleSeconds() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection || !connection->hasScreenSaver())
        return std::nullopt;
    xcb_connection_t *c = connection->raw();
    connection->discardEvents();
    auto info = xcbReply<xcb_screensaver_query_info_reply_t>(c, xcb_screensaver_query_info(c, connection->root()),
                                                        xcb_screensaver_query_info_reply);
    if (!info)
        return std::nullopt;
    return info->ms_since_user_input / 1000.0;
}

// GNOME's compositor: milliseconds since the last input.
std::optional<double> LinuxSessionProbe::mutterIdleSeconds() const {
    const auto reply = call(onSessionBus(), kIdleMonitor, QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                            kIdleMonitor, QStringLiteral("GetIdletime"));
    if (!reply || reply->first().metaType() != QMetaType::fromType<qulonglong>())
        return std::nullopt;
    return reply->first().toULongLong() / 1000.0;
}

// The screensaver service's session idle time, in seconds as its interface
// gives it.
std::optional<double> LinuxSessionProbe::screenSaverIdleSeconds() const {
    const auto reply = call(onSessionBus(), kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), kScreenSaver,
                            QStringLiteral("GetSessionIdleTime"));
    if (!reply || reply->first().metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    return double(reply->first().toUInt());
}

std::optional<int> LinuxSessionProbe::displaySleepInhibitorCount() const {
    const std::optional<int> login = loginIdleInhibitors();
    const std::optional<int> sessionManager = sessionManagerIdleInhibitors();
    if (!login && !sessionManager)
        return std::nullopt;
    return login.value_or(0) + sessionManager.value_or(0);
}

} // namespace velmora
