#pragma once

#include "shell/BusCallerGate.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

namespace velmora {

// The program's own name and object on the session bus.
inline const QString applicationBusService = QStringLiteral("org.velmora.Velmora");
inline const QString applicationBusPath = QStringLiteral("/org/velmora/Velmora");

// The process's object at applicationBusPath. Every interface we offer there
// (the single-instance one, scripting) is added to it, before or after it is
// exported. It answers only callers of our own user: a session bus is the
// user's own, but a bus may be shared, and the check covers the properties
// too, which Qt's adaptors would answer without telling us who asks.
//
// Nothing a caller sends can hold up the main thread or pile up here: a
// call whose arguments are far larger than any of ours take is refused
// before anything else (BusArgumentLimits); the caller's user is asked of
// the bus once per connection and without waiting (BusCallerGate), the call
// answered once it is known; calls beyond the gate's bounds are refused as
// busy. Calls let through wait in turn and are handled a slice of time at a
// time, the event loop running between slices, so that a flood of calls
// that each take a while holds up neither the capture loop's timer nor the
// drawing; beyond maxQueued waiting calls, more are refused as busy.
// Introspection and Peer calls are answered to anyone: they tell nothing the
// installed interface files do not. The object serves the one connection
// its first call came on.
class ApplicationBusObject : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Answers a method call of its interface, or a Properties call naming
    // it; false when the message is not its own.
    using Handler = std::function<bool(const QDBusMessage &, const QDBusConnection &)>;

    // Calls let through that may wait for their turn, and how long one slice
    // of handling them may take before the event loop runs again.
    static constexpr qsizetype maxQueued = 4096;
    static constexpr qint64 sliceMs = 20;

    explicit ApplicationBusObject(QObject *parent = nullptr);
    ~ApplicationBusObject() override;

    // `introspection` is the interface's <interface> element.
    void addInterface(const QString &name, const QString &introspection, Handler handler);
    void removeInterface(const QString &name);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    const BusCallerGate &callerGate() const { return m_gate; }
    qsizetype queuedCount() const { return qsizetype(m_queue.size()); }

private Q_SLOTS:
    void nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    struct Interface {
        QString introspection;
        Handler handler;
    };
    // The interface a call is for (a Properties call names it first).
    static QString targetInterface(const QDBusMessage &message);
    // Hands `message` to the interface it names; false when none is ours.
    bool dispatch(const QDBusMessage &message, const QDBusConnection &connection);
    // Handles the waiting calls for one slice of time.
    void handleQueued();
    void decide(const QDBusMessage &message, BusCallerGate::Verdict verdict);
    void askUser(const QString &sender);
    void bind(const QDBusConnection &connection);

    QMap<QString, Interface> m_interfaces;
    BusCallerGate m_gate;
    std::optional<QDBusConnection> m_connection;
    // While a call is admitted: where its verdict, when given at once, puts
    // whether it was handled.
    std::optional<bool> *m_handledNow = nullptr;
    std::deque<QDBusMessage> m_queue;
    QTimer m_turn;
};

// The process's one bus object. Main thread only.
ApplicationBusObject &applicationBusObject();

} // namespace velmora
