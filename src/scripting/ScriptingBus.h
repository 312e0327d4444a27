#pragma once

#include "scripting/ScriptFailure.h"
#include "platform/Date.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace velmora {

class Clock;
struct ScriptSlot;

inline const QString scriptingBusInterface = QStringLiteral("org.velmora.Velmora.Application");

// The D-Bus error name that carries a failure's number.
QString scriptErrorName(qint64 code);

// A slot as the bus sends it (a{sv}).
QVariantMap scriptSlotDictionary(const ScriptSlot &slot);

// The scripting interface on the bus: answers its methods and the
// Properties calls for it. The application's bus object hands it the
// messages of its interface once it has checked the caller. Main thread.
class ScriptingBus {
public:
    // `now` gives the current time (screenshot names, the selected date
    // without a model); `fallbackFolder` the folder for screenshots when
    // there is no Downloads folder.
    ScriptingBus(std::function<Date()> now, QString fallbackFolder);

    // The introspection data of the interface (the installed XML's interface).
    static QString introspection();

    // Answers `message`, a method call of this interface or a Properties
    // call naming it; false when it is neither.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection);

private:
    QDBusMessage property(const QDBusMessage &message, const QString &name) const;
    QDBusMessage allProperties(const QDBusMessage &message) const;
    QDBusMessage setProperty(const QDBusMessage &message, const QString &name, const QVariant &value);
    QVariant propertyValue(const QString &name) const;
    void captureScreenshot(const QDBusMessage &message, const QDBusConnection &connection);

    std::function<Date()> m_now;
    QString m_fallbackFolder;
};

} // namespace velmora
