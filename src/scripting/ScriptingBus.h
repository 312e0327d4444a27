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
// A script may switch days, or show and hide the settings, far faster than
// the window can follow (each switch rebuilds it, each showing builds the
// settings afresh): such a change (ShowDate, setting SelectedDate, and
// ShowSettings or HideSettings while the window is shown) is checked,
// answered at once with what the call would have answered and only noted.
// The day and the settings last asked for are shown before any other call
// is handled, so that every later call sees them, and else soon: once the
// calls that came in together are answered, and no sooner after the last
// changes were made than making those took (a few frames at least), so the
// changes in between are never built. Main thread.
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
    // Makes the noted changes soon.
    void applyLater();
    // Makes the noted changes, if any wait.
    void applyPending();

    std::function<Date()> m_now;
    QString m_fallbackFolder;
    // The noted changes: the day to show, whether the settings show, and
    // whether a show was among the settings calls.
    std::optional<Date> m_pendingDay;
    std::optional<bool> m_pendingSettings;
    bool m_pendingSettingsShown = false;
    QTimer m_pendingTimer;
    QElapsedTimer m_sinceApplied;
    qint64 m_applyGapMs = 0;
};

} // namespace velmora
