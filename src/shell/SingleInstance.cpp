#include "shell/SingleInstance.h"

#include "shell/ApplicationBus.h"
#include "core/ElapsedTime.h"
#include "platform/FileSafety.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "velmora.instance")

namespace velmora {

namespace {

const char instanceIntrospection[] = "<interface name=\"org.velmora.Velmora.Instance\">\n"
                                    "  <method name=\"ShowWindow\"/>\n"
                                    "</interface>\n";

// An unreadable lock file younger than this may be one that another launch is
// writing this very moment.
constexpr double unreadableLockGrace = 10.0;

} // namespace

InstanceLock::InstanceLock(const QString &path) : m_path(path), m_file(path) {
    // The holder's process number decides, never the file's age: a program
    // may run for weeks without touching its lock.
    m_file.setStaleLockTime(0);
}

InstanceLock::Result InstanceLock::acquire() {
    // Opened without following a link and without waiting: a FIFO in the
    // lock's place would hold the start up for good, and a folder or a
    // dangling link would pass for a running program. Such a lock is kept
    // aside like a damaged file and a fresh one made.
    if (readRegularFile(m_path).outcome == RegularFileRead::Outcome::notRegular)
        keepDamagedFileAside(m_path, QStringLiteral("a new lock is made"));
    if (m_file.tryLock(0)) {
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return Result::acquired;
    }
    if (m_file.error() != QLockFile::LockFailedError)
        return Result::failed;
    qint64 pid = 0;
    QString host, app;
    if (!m_file.getLockInfo(&pid, &host, &app)) {
        // A crash while the lock was being written leaves a file without a
        // holder that Qt never calls stale; take it over once it is old.
        const QDateTime modified = QFileInfo(m_path).lastModified();
        const Date touched = Date::fromQDateTime(modified);
        const Date now = Date::fromQDateTime(QDateTime::currentDateTimeUtc());
        if (modified.isValid() && !happenedWithin(touched, now, unreadableLockGrace) && m_file.removeStaleLockFile()
            && m_file.tryLock(0)) {
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return Result::acquired;
        }
    }
    return Result::heldByAnother;
}

InstanceService::InstanceService(QDBusConnection bus, QString serviceName, ApplicationBusObject &busObject,
                                 QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_serviceName(std::move(serviceName)), m_busObject(&busObject) {
    QPointer<InstanceService> self(this);
    m_busObject->addInterface(instanceBusInterface, QString::fromLatin1(instanceIntrospection),
                              [self](const QDBusMessage &message, const QDBusConnection &connection) {
                                  if (!self || message.interface() != instanceBusInterface
                                      || message.member() != QStringLiteral("ShowWindow"))
                                      return false;
                                  QDBusConnection(connection).send(message.createReply());
                                  self->showWindowRequested();
                                  return true;
                              });
}

InstanceService::~InstanceService() {
    if (m_published) {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(applicationBusPath);
    }
    m_busObject->removeInterface(instanceBusInterface);
}

bool InstanceService::publish() {
    if (m_published)
        return true;
    if (!m_bus.isConnected()) {
        qCInfo(lcInstance) << "no session bus; a second launch cannot reach this one";
        return false;
    }
    if (!m_bus.registerVirtualObject(applicationBusPath, m_busObject)) {
        qCWarning(lcInstance) << "cannot export" << applicationBusPath << m_bus.lastError().message();
        return false;
    }
    if (!m_bus.registerService(m_serviceName)) {
        qCWarning(lcInstance) << "cannot own" << m_serviceName << m_bus.lastError().message();
        m_bus.unregisterObject(applicationBusPath);
        return false;
    }
    m_published = true;
    return true;
}

void InstanceService::setShowWindowHandler(std::function<void()> handler) {
    m_showWindow = std::move(handler);
    if (m_showWindow && m_pendingShow) {
        m_pendingShow = false;
        m_showWindow();
    }
}

void InstanceService::showWindowRequested() {
    // The bus object has made sure the caller is our own user.
    if (m_showWindow)
        m_showWindow();
    else
        m_pendingShow = true;
}

bool InstanceService::askToShowWindow(QDBusConnection bus, const QString &serviceName, double waitSeconds) {
    if (!bus.isConnected())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, applicationBusPath, instanceBusInterface,
                                                             QStringLiteral("ShowWindow"));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Blocking with the event loop running, so an answer from this very
        // process (tests) can be delivered.
        const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        // The holder of the lock may not have claimed its name yet.
        if (reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
            || waited.elapsed() >= waitSeconds * 1000)
            return false;
        QThread::msleep(100);
    }
}

StartRole claimSingleInstance(InstanceLock &lock, InstanceService &service) {
    switch (lock.acquire()) {
    case InstanceLock::Result::heldByAnother:
        return StartRole::leaveToRunning;
    case InstanceLock::Result::acquired:
        // Without the name a second launch cannot reach us; the lock still guards.
        service.publish();
        return StartRole::run;
    case InstanceLock::Result::failed:
        // Two programs on one folder overwrite each other's records.
        return service.publish() ? StartRole::run : StartRole::runWithoutCapture;
    }
    return StartRole::runWithoutCapture;
}

} // namespace velmora
