#include "shell/ApplicationBus.h"

#include "shell/BusArgumentSize.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBus, "velmora.bus")

namespace velmora {

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString busInterface = QStringLiteral("org.freedesktop.DBus");
// How long the bus may take to tell a caller's user; the call waits so long
// at most, then is refused.
constexpr int askUserTimeoutMs = 10000;

// Interfaces Qt answers for us, whoever asks.
bool isAnsweredToAnyone(const QString &interface) {
    return interface == QStringLiteral("org.freedesktop.DBus.Introspectable")
           || interface == QStringLiteral("org.freedesktop.DBus.Peer");
}

} // namespace

ApplicationBusObject::ApplicationBusObject(QObject *parent)
    : QDBusVirtualObject(parent),
      m_gate(
          uint(::getuid()), [this](const QString &sender) { askUser(sender); },
          [this](const QDBusMessage &call, BusCallerGate::Verdict verdict) { decide(call, verdict); }) {
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &ApplicationBusObject::handleQueued);
}

ApplicationBusObject::~ApplicationBusObject() = default;

void ApplicationBusObject::addInterface(const QString &name, const QString &introspection, Handler handler) {
    m_interfaces.insert(name, Interface{introspection, std::move(handler)});
}

void ApplicationBusObject::removeInterface(const QString &name) { m_interfaces.remove(name); }

QString ApplicationBusObject::introspect(const QString &) const {
    QString xml;
    for (const Interface &interface : m_interfaces)
        xml += interface.introspection;
    return xml;
}

bool ApplicationBusObject::handleMessage(const QDBusMessage &message, const QDBusConnection &connection) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (!withinBusArgumentLimits(message.arguments())) {
        QDBusConnection(connection).send(
            message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("The arguments are too large.")));
        return true;
    }
    if (isAnsweredToAnyone(message.interface()))
        return false;
    if (!m_connection)
        bind(connection);
    if (m_connection->name() != connection.name()) {
        QDBusConnection(connection).send(
            message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the user's own programs may ask.")));
        return true;
    }
    std::optional<bool> handledNow;
    m_handledNow = &handledNow;
    m_gate.admit(message);
    m_handledNow = nullptr;
    if (handledNow)
        return *handledNow;
    // Answered once the caller's user is known.
    message.setDelayedReply(true);
    return true;
}

void ApplicationBusObject::decide(const QDBusMessage &message, BusCallerGate::Verdict verdict) {
    QDBusConnection connection = *m_connection;
    bool handled = true;
    switch (verdict) {
    case BusCallerGate::Verdict::allowed:
        if (!m_interfaces.contains(targetInterface(message))) {
            // Not ours, or a mistake: answered at once.
            handled = dispatch(message, connection);
        } else if (qsizetype(m_queue.size()) >= maxQueued) {
            connection.send(message.createErrorReply(QDBusError::LimitsExceeded,
                                                     QStringLiteral("Too many calls are waiting. Try again shortly.")));
        } else {
            message.setDelayedReply(true);
            m_queue.push_back(message);
            if (!m_turn.isActive())
                m_turn.start();
        }
        break;
    case BusCallerGate::Verdict::otherUser:
        qCWarning(lcBus) << "refused" << message.interface() << message.member() << "from" << message.service();
        connection.send(
            message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the user's own programs may ask.")));
        break;
    case BusCallerGate::Verdict::busy:
        connection.send(message.createErrorReply(QDBusError::LimitsExceeded,
                                                 QStringLiteral("Too many calls are waiting. Try again shortly.")));
        break;
    }
    if (m_handledNow) {
        *m_handledNow = handled;
        return;
    }
    // Decided later: Qt no longer answers for us.
    if (!handled)
        connection.send(message.createErrorReply(QDBusError::UnknownMethod,
                                                 QStringLiteral("No such method ") + message.member()));
}

QString ApplicationBusObject::targetInterface(const QDBusMessage &message) {
    const bool properties = message.interface() == QStringLiteral("org.freedesktop.DBus.Properties");
    return properties && !message.arguments().isEmpty() ? message.arguments().at(0).toString() : message.interface();
}

bool ApplicationBusObject::dispatch(const QDBusMessage &message, const QDBusConnection &connection) {
    const bool properties = message.interface() == QStringLiteral("org.freedesktop.DBus.Properties");
    const QString target = targetInterface(message);
    const auto it = m_interfaces.constFind(target);
    if (it == m_interfaces.cend()) {
        if (properties && target.isEmpty()) {
            // GetAll without an interface: nothing of ours is unnamed.
            QDBusConnection(connection).send(message.createErrorReply(
                QDBusError::InvalidArgs, QStringLiteral("Name the interface whose properties you want.")));
            return true;
        }
        return false;
    }
    // Copy: a handler may add or remove interfaces while it runs.
    const Handler handler = it->handler;
    return handler(message, connection);
}

void ApplicationBusObject::handleQueued() {
    QElapsedTimer slice;
    slice.start();
    while (!m_queue.empty() && slice.elapsed() < sliceMs) {
        const QDBusMessage message = std::move(m_queue.front());
        m_queue.pop_front();
        QDBusConnection connection = *m_connection;
        if (!dispatch(message, connection))
            connection.send(message.createErrorReply(QDBusError::UnknownMethod,
                                                     QStringLiteral("No such method ") + message.member()));
    }
    // The rest after the timers, input and pictures that came meanwhile.
    if (!m_queue.empty())
        m_turn.start();
}

void ApplicationBusObject::bind(const QDBusConnection &connection) {
    m_connection = connection;
    // A unique name is never used again once its connection goes: forget it then.
    m_connection->connect(busService, busPath, busInterface, QStringLiteral("NameOwnerChanged"), this,
                          SLOT(nameOwnerChanged(QString, QString, QString)));
}

void ApplicationBusObject::askUser(const QString &sender) {
    QDBusMessage ask = QDBusMessage::createMethodCall(busService, busPath, busInterface,
                                                      QStringLiteral("GetConnectionUnixUser"));
    ask << sender;
    auto *watcher = new QDBusPendingCallWatcher(m_connection->asyncCall(ask, askUserTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sender](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        m_gate.userFound(sender, reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
    });
}

void ApplicationBusObject::nameOwnerChanged(const QString &name, const QString &, const QString &newOwner) {
    if (newOwner.isEmpty() && name.startsWith(QLatin1Char(':')))
        m_gate.senderGone(name);
}

ApplicationBusObject &applicationBusObject() {
    static ApplicationBusObject object;
    return object;
}

} // namespace velmora
