#include "shell/SingleInstance.h"

#include "shell/ApplicationBus.h"
#include "platform/FileSafety.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "velmora.instance")

namespace velmora {

namespace {

const char instanceIntrospection[] = "<interface name=\"org.velmora.Velmora.Instance\">\n"
                                    "  <method name=\"ShowWindow\"/>\n"
                                    "</interface>\n";

} // namespace

InstanceLock::InstanceLock(const QString &path) : m_path(path) {}

InstanceLock::~InstanceLock() {
    // Closing lets go of the hold. The file stays: removing it could let a
    // launch that opened it a moment ago hold a file nobody else sees.
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::Result InstanceLock::acquire() {
    if (m_fd >= 0)
        return Result::acquired;
    // Opened without following a link and without waiting: a FIFO in the
    // lock's place would hold the start up for good, and a folder or a
    // dangling link would pass for a running program. Such a lock is kept
    // aside like a damaged file and a fresh one made.
    RegularFileRead::Outcome found{};
    if (const int fd = openRegularFile(m_path, std::numeric_limits<qint64>::max(), found); fd >= 0)
        ::close(fd);
    if (found == RegularFileRead::Outcome::notRegular)
        keepDamagedFileAside(m_path, QStringLiteral("a new lock is made"));
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return Result::failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Result::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::heldByAnother : Result::failed;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // Who holds it, for whoever looks; nothing reads it back.
    const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        writeAllChecked(fd, holder);
    m_fd = fd;
    return Result::acquired;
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
