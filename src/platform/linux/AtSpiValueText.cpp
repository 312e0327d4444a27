#include "platform/linux/AtSpiValueText.h"

#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMap>
#include <QMetaObject>

namespace velmora {

namespace {

// Where Qt's bridge serves the elements: one path per element, its
// accessibility id after the prefix, on its connection to the accessibility bus.
const QString bridgeConnection = QStringLiteral("a11y");
const QString accessiblePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString elementPrefix = accessiblePath + QLatin1Char('/');
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString valueInterface = QStringLiteral("org.a11y.atspi.Value");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

using AttributeSet = QMap<QString, QString>;

QAccessibleInterface *elementAt(const QString &path) {
    if (!path.startsWith(elementPrefix))
        return nullptr;
    bool ok = false;
    const QAccessible::Id id = path.mid(elementPrefix.size()).toUInt(&ok);
    return ok ? QAccessible::accessibleInterface(id) : nullptr;
}

// The value text of an element that is not a text field: a field's value is
// what was typed in it, which the Text interface already gives (and a
// password field never gives).
QString valueTextOf(QAccessibleInterface *element) {
    if (!element || !element->isValid() || element->textInterface() || element->editableTextInterface()
        || element->state().passwordEdit)
        return {};
    return element->text(QAccessible::Value);
}

} // namespace

void AtSpiValueText::install() {
    static AtSpiValueText *const instance = [] {
        qDBusRegisterMetaType<AttributeSet>();
        auto *object = new AtSpiValueText;
        object->setParent(QCoreApplication::instance());
        QAccessible::installActivationObserver(object);
        return object;
    }();
    if (QAccessible::isActive())
        instance->accessibilityActiveChanged(true);
}

void AtSpiValueText::accessibilityActiveChanged(bool active) {
    if (!active)
        return;
    // The bridge registers its object right after it turns accessibility on.
    QMetaObject::invokeMethod(this, &AtSpiValueText::stepInFront, Qt::QueuedConnection);
}

void AtSpiValueText::stepInFront() {
    QDBusConnection bus(bridgeConnection);
    if (!bus.isConnected())
        return;
    auto *bridge = qobject_cast<QDBusVirtualObject *>(bus.objectRegisteredAt(accessiblePath));
    if (!bridge || bridge == this)
        return;
    bus.unregisterObject(accessiblePath);
    if (!bus.registerVirtualObject(accessiblePath, this, QDBusConnection::SubPath)) {
        // Never leave the bridge off the bus.
        bus.registerVirtualObject(accessiblePath, bridge, QDBusConnection::SubPath);
        return;
    }
    m_bridge = bridge;
}

QString AtSpiValueText::introspect(const QString &path) const {
    return m_bridge ? m_bridge->introspect(path) : QString();
}

bool AtSpiValueText::handleMessage(const QDBusMessage &message, const QDBusConnection &connection) {
    if (answer(message, connection))
        return true;
    return m_bridge && m_bridge->handleMessage(message, connection);
}

bool AtSpiValueText::answer(const QDBusMessage &message, const QDBusConnection &connection) const {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QList<QVariant> arguments = message.arguments();
    if (message.interface() == propertiesInterface && message.member() == QLatin1String("Get")
        && arguments.size() == 2 && arguments.at(0).toString() == valueInterface
        && arguments.at(1).toString() == QLatin1String("Text")) {
        QAccessibleInterface *element = elementAt(message.path());
        if (!element || !element->valueInterface())
            return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(valueTextOf(element)))));
        return true;
    }
    if (message.interface() == accessibleInterface && message.member() == QLatin1String("GetAttributes")) {
        const QString text = valueTextOf(elementAt(message.path()));
        if (text.isEmpty())
            return false;
        connection.send(message.createReply(QVariant::fromValue(AttributeSet{{QStringLiteral("valuetext"), text}})));
        return true;
    }
    return false;
}

} // namespace velmora
