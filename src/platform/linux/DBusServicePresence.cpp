#include "platform/linux/DBusServicePresence.h"

#include <QDBusError>
#include <QDBusServiceWatcher>

namespace velmora {

DBusServicePresence::DBusServicePresence(const QDBusConnection &bus, const QStringList &names)
    : m_watcher(std::make_unique<QDBusServiceWatcher>()) {
    m_watcher->setConnection(bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_watcher->setWatchedServices(names);
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, m_watcher.get(),
                     [this](const QString &name, const QString &, const QString &newOwner) {
                         ownerChanged(name, !newOwner.isEmpty());
                     });
}

DBusServicePresence::~DBusServicePresence() = default;

bool DBusServicePresence::knownAbsent(const QString &name) const {
    QMutexLocker lock(&m_mutex);
    return m_absent.contains(name);
}

quint64 DBusServicePresence::stamp() const {
    QMutexLocker lock(&m_mutex);
    return m_changes;
}

void DBusServicePresence::noOwner(const QString &name, quint64 stampBeforeCall) {
    QMutexLocker lock(&m_mutex);
    if (m_changes == stampBeforeCall)
        m_absent.insert(name);
}

void DBusServicePresence::ownerChanged(const QString &name, bool hasOwner) {
    QMutexLocker lock(&m_mutex);
    ++m_changes;
    if (hasOwner)
        m_absent.remove(name);
    else
        m_absent.insert(name);
}

bool DBusServicePresence::isNoOwnerError(const QString &errorName) {
    return errorName == QDBusError::errorString(QDBusError::ServiceUnknown)
           || errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace velmora
