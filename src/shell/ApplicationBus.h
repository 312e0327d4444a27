#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <functional>

namespace velmora {

// The program's own name and object on the session bus.
inline const QString applicationBusService = QStringLiteral("org.velmora.Velmora");
inline const QString applicationBusPath = QStringLiteral("/org/velmora/Velmora");

// The process's object at applicationBusPath. Every interface we offer there
// (the single-instance one, scripting) is added to it, before or after it is
// exported. It answers only callers of our own user: a session bus is the
// user's own, but a bus may be shared, and the check covers the properties
// too, which Qt's adaptors would answer without telling us who asks.
class ApplicationBusObject : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Answers a method call of its interface, or a Properties call naming
    // it; false when the message is not its own.
    using Handler = std::function<bool(const QDBusMessage &, const QDBusConnection &)>;

    using QDBusVirtualObject::QDBusVirtualObject;

    // `introspection` is the interface's <interface> element.
    void addInterface(const QString &name, const QString &introspection, Handler handler);
    void removeInterface(const QString &name);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    struct Interface {
        QString introspection;
        Handler handler;
    };
    QMap<QString, Interface> m_interfaces;
};

// The process's one bus object. Main thread only.
ApplicationBusObject &applicationBusObject();

} // namespace velmora
