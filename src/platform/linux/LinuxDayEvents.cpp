#include "platform/linux/LinuxDayEvents.h"

#include "platform/SystemTimeZone.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimeZone>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace velmora {

LinuxDayEvents::LinuxDayEvents(QObject *parent) : DayEvents(parent) {
    armClockChangeTimer();

    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                       SLOT(onPrepareForSleep(bool)));
        system.connect(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                       SLOT(onTimedatePropertiesChanged(QString, QVariantMap, QStringList)));
    }

    m_zoneId = QTimeZone::systemTimeZoneId();
    watchZoneFile();

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                Q_EMIT applicationBecameActive();
        });
    }
}

LinuxDayEvents::~LinuxDayEvents() {
    if (m_timerFd >= 0)
        ::close(m_timerFd);
}

void LinuxDayEvents::armClockChangeTimer() {
    if (m_timerFd < 0) {
        m_timerFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_timerFd < 0)
            return;
        m_timerNotifier = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
        connect(m_timerNotifier, &QSocketNotifier::activated, this, [this] { onClockTimerReadable(); });
    }
    itimerspec farFuture{};
    farFuture.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2; // never expires on its own
    ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farFuture, nullptr);
}

void LinuxDayEvents::onClockTimerReadable() {
    quint64 expirations = 0;
    const ssize_t n = ::read(m_timerFd, &expirations, sizeof expirations);
    if (n < 0 && errno == ECANCELED) {
        // The realtime clock was set; the timer must be armed again.
        armClockChangeTimer();
        Q_EMIT systemClockChanged();
    }
}

void LinuxDayEvents::onPrepareForSleep(bool start) {
    if (!start)
        Q_EMIT didWake();
}

void LinuxDayEvents::onTimedatePropertiesChanged(const QString &, const QVariantMap &changed,
                                                 const QStringList &invalidated) {
    if (changed.contains(QStringLiteral("Timezone")) || invalidated.contains(QStringLiteral("Timezone"))) {
        // Whoever hears of the change reads the new zone, whichever watcher
        // of the file system speaks first.
        forgetSystemTimeZone();
        m_zoneId = QTimeZone::systemTimeZoneId();
        Q_EMIT timeZoneChanged();
    }
}

void LinuxDayEvents::watchZoneFile() {
    m_zoneWatcher = new QFileSystemWatcher(this);
    // /etc/localtime is replaced (not written) when the zone changes, so watch
    // the folder as well as the link itself.
    const QString localtime = QStringLiteral("/etc/localtime");
    if (QFileInfo::exists(localtime))
        m_zoneWatcher->addPath(localtime);
    m_zoneWatcher->addPath(QStringLiteral("/etc"));
    auto check = [this] {
        const QByteArray id = QTimeZone::systemTimeZoneId();
        if (id != m_zoneId) {
            m_zoneId = id;
            forgetSystemTimeZone();
            Q_EMIT timeZoneChanged();
        }
        const QString localtime = QStringLiteral("/etc/localtime");
        if (QFileInfo::exists(localtime) && !m_zoneWatcher->files().contains(localtime))
            m_zoneWatcher->addPath(localtime);
    };
    connect(m_zoneWatcher, &QFileSystemWatcher::fileChanged, this, check);
    connect(m_zoneWatcher, &QFileSystemWatcher::directoryChanged, this, check);
}

} // namespace velmora
