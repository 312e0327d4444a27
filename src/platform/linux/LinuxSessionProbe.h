#pragma once

#include "platform/SessionProbe.h"

#include <QDBusConnection>
#include <QList>
#include <QMutex>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class DBusServicePresence;
struct WatchedBus;
class X11Display;

// Counts what `ListInhibitors` of the login manager returns: the holds that
// block idle ("idle" among the colon-separated What, mode "block").
struct LoginInhibitor {
    QString what;
    QString mode;
};
int idleBlockingInhibitorCount(const QList<LoginInhibitor> &inhibitors);

// The session as the login manager (system bus) and the X server tell it:
// locked and active from our logind session, else the screensaver service of
// the session bus; display power from DPMS; idle time from MIT-SCREEN-SAVER,
// else GNOME's idle monitor, else the screensaver service;
// idle inhibitors from logind and the session manager. Every D-Bus call has
// a short timeout, so a stuck service costs a moment, not the capture; a
// service that is not on its bus is not asked again until it comes.
class LinuxSessionProbe final : public SessionProbe {
public:
    // `systemBus` is where the login manager answers, `sessionBus` where the
    // screensaver and session manager do.
    explicit LinuxSessionProbe(const X11Display &display,
                               QDBusConnection systemBus = QDBusConnection::systemBus(),
                               QDBusConnection sessionBus = QDBusConnection::sessionBus());
    ~LinuxSessionProbe() override;

    std::optional<bool> screenLocked() const override;
    std::optional<bool> sessionOnConsole() const override;
    std::optional<bool> mainDisplayAsleep() const override;
    std::optional<double> inputIdleSeconds() const override;
    std::optional<int> displaySleepInhibitorCount() const override;

private:
    WatchedBus onSystemBus() const;
    WatchedBus onSessionBus() const;
    // The object path of our logind session; found once, looked for again
    // only now and then when it could not be found.
    std::optional<QString> sessionPath() const;
    std::optional<bool> sessionFlag(const QString &property) const;

    std::optional<bool> screenSaverActive() const;
    std::optional<int> loginIdleInhibitors() const;
    std::optional<double> x11IdleSeconds() const;
    std::optional<double> mutterIdleSeconds() const;
    std::optional<double> screenSaverIdleSeconds() const;
    std::optional<int> sessionManagerIdleInhibitors() const;

    const X11Display &m_display;
    QDBusConnection m_system;
    QDBusConnection m_session;
    // Services the desktop does not run are not asked on every look.
    std::unique_ptr<DBusServicePresence> m_systemPresence;
    std::unique_ptr<DBusServicePresence> m_sessionPresence;
    mutable QMutex m_mutex;
    mutable std::optional<QString> m_sessionPath;
    mutable std::optional<std::chrono::steady_clock::time_point> m_lastLookup;
};

} // namespace velmora
