#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QDBusServiceWatcher;

namespace velmora {

// Which of some well-known names on one bus have no owner, so that a service
// the desktop does not run is asked once rather than on every look. A name
// counts as absent from the moment a call to it found no owner (or the bus
// said its owner left) until the bus says it has one again; a name never
// asked counts as present. The bus's word comes through a service watcher
// living on the constructing thread; the answers may be read from any thread.
class DBusServicePresence {
public:
    DBusServicePresence(const QDBusConnection &bus, const QStringList &names);
    ~DBusServicePresence();

    bool knownAbsent(const QString &name) const;
    // Taken before a call, handed to noOwner after it: an owner that came
    // while the call was under way is not lost to the call's stale answer.
    quint64 stamp() const;
    void noOwner(const QString &name, quint64 stampBeforeCall);

    // Whether an error reply says the name has no owner (as opposed to a
    // refusal or timeout of a service that is there).
    static bool isNoOwnerError(const QString &errorName);

private:
    void ownerChanged(const QString &name, bool hasOwner);

    mutable QMutex m_mutex;
    QSet<QString> m_absent;
    quint64 m_changes = 0;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

// A bus connection with what is known of its services' presence.
struct WatchedBus {
    const QDBusConnection &connection;
    DBusServicePresence &presence;
};

} // namespace velmora
