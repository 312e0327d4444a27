#include "shell/ApplicationBus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLoggingCategory>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBus, "velmora.bus")

namespace velmora {

namespace {

bool isOwnUser(const QDBusConnection &connection, const QString &sender) {
    const QDBusConnectionInterface *bus = connection.interface();
    if (!bus)
        return false;
    const QDBusReply<uint> uid = bus->serviceUid(sender);
    return uid.isValid() && uid.value() == uint(::getuid());
}

} // namespace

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
    if (!isOwnUser(connection, message.service())) {
        qCWarning(lcBus) << "refused" << message.interface() << message.member() << "from" << message.service();
        QDBusConnection(connection).send(
            message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the user's own programs may ask.")));
        return true;
    }
    // A Properties call names its interface in its first argument.
    const bool properties = message.interface() == QStringLiteral("org.freedesktop.DBus.Properties");
    const QString target = properties && !message.arguments().isEmpty() ? message.arguments().at(0).toString()
                                                                         : message.interface();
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

ApplicationBusObject &applicationBusObject() {
    static ApplicationBusObject object;
    return object;
}

} // namespace velmora
