#pragma once

#include "scripting/ScriptFailure.h"
#include "platform/Date.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <optional>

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
// messages of its interface once it has checked the caller.
//
// A script may switch days far faster than the window can show a day (each
// switch rebuilds it): a day switch (ShowDate, or setting SelectedDate) is
// answered at once and only noted. The day last asked for is shown before
// any other call is handled, so that every later call sees it, and else
// soon: once the calls that came in together are answered, and no sooner
// after the day shown before than showing that one took (a few frames at
// least), so the switches in between are never built. Main thread.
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
    // Notes `date` as the day to show, shown soon.
    void showDayLater(Date date);
    // Shows the day last asked for, if one waits.
    void showPendingDay();

    std::function<Date()> m_now;
    QString m_fallbackFolder;
    std::optional<Date> m_pendingDay;
    QTimer m_pendingDayTimer;
    QElapsedTimer m_sinceDayShown;
    qint64 m_dayShowGapMs = 0;
};

} // namespace velmora
