#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace velmora {

// The interface through which a second launch asks the running program to
// show its window.
inline const QString instanceBusInterface = QStringLiteral("org.velmora.Velmora.Instance");

// One running program per user: a lock file in the support folder, held
// (flock) by the running program for its whole life. Two programs would
// overwrite each other's files.
class InstanceLock {
public:
    enum class Result {
        acquired,
        heldByAnother, // a running program holds it
        failed,        // the lock file cannot be made (folder unwritable, …)
    };

    explicit InstanceLock(const QString &path);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    // Takes the lock without waiting. Only a live process holding it keeps
    // it from us: the kernel lets go of a process's hold when it ends, so
    // whatever a lock file left behind says (a process number, garbage,
    // nothing) and however young it is, nobody holding it means it is ours.
    Result acquire();
    bool isLocked() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};

class ApplicationBusObject;

// The running program's end of the instance interface: claims the bus name,
// exports the object, and answers ShowWindow (from processes of the same user,
// as the bus object checks).
class InstanceService : public QObject {
    Q_OBJECT
public:
    InstanceService(QDBusConnection bus, QString serviceName, ApplicationBusObject &busObject,
                    QObject *parent = nullptr);
    ~InstanceService() override;

    // Claims the name and exports the object; false without a bus or when the
    // name belongs to someone else.
    bool publish();
    // What ShowWindow does. A request that came before the handler runs it
    // at once.
    void setShowWindowHandler(std::function<void()> handler);

    // Asks the program that owns `serviceName` to show its window; waits up
    // to `waitSeconds` for it to appear on the bus (it may still be starting).
    static bool askToShowWindow(QDBusConnection bus, const QString &serviceName, double waitSeconds);

private:
    void showWindowRequested();

    QDBusConnection m_bus;
    QString m_serviceName;
    ApplicationBusObject *m_busObject;
    bool m_published = false;
    bool m_pendingShow = false;
    std::function<void()> m_showWindow;
};

// What a launch may do, decided before anything reads or writes a file.
enum class StartRole {
    run,                // this is the only program on the folder
    leaveToRunning,     // another program holds the lock: ask it to show its window
    runWithoutCapture,  // no guard could be had: two programs might share the folder
};

// The lock file first; when it cannot be had (a full disk, an unwritable
// folder), owning the bus name guards alone. Publishes `service` in every
// case but leaveToRunning.
StartRole claimSingleInstance(InstanceLock &lock, InstanceService &service);

} // namespace velmora
