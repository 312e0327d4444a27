#include "scripting/ScriptingBus.h"

#include "model/AppModel.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptingReferences.h"
#include "scripting/ScriptSlot.h"
#include "scripting/ScriptingProperties.h"
#include "scripting/WindowScreenshot.h"
#include "scripting/ScriptingInterfaceXml.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace velmora {

namespace {

using SlotDictionaries = QList<QVariantMap>;

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

const QStringList propertyNames = {
    QStringLiteral("WatcherStatus"),   QStringLiteral("Paused"),        QStringLiteral("SelectedDate"),
    QStringLiteral("SettingsShowing"), QStringLiteral("BreakdownShowing"), QStringLiteral("SetupShowing"),
    QStringLiteral("ReplayVisible"),   QStringLiteral("SlotIndex"),     QStringLiteral("StillIndex"),
    QStringLiteral("Slots"),           QStringLiteral("FocusedSlot"),
};

QDBusMessage failureReply(const QDBusMessage &message, const ScriptFailure &failure) {
    return message.createErrorReply(scriptErrorName(failure.code), failure.message);
}

QDBusMessage outcomeReply(const QDBusMessage &message, const ScriptOutcome &outcome) {
    return outcome ? failureReply(message, *outcome) : message.createReply();
}

QDBusMessage invalidArguments(const QDBusMessage &message, const QString &text) {
    return message.createErrorReply(QDBusError::InvalidArgs, text);
}

// The least time between two applications of a script's noted changes.
constexpr qint64 minimumApplyGapMs = 50;

// The value inside a "v" argument.
QVariant variantArgument(const QVariant &argument) { return argument.value<QDBusVariant>().variant(); }

} // namespace

QString scriptErrorName(qint64 code) {
    switch (code) {
    case ScriptFailure::appStateCode: return QStringLiteral("org.velmora.Velmora.Error.AppState");
    case ScriptFailure::missingParameterCode: return QStringLiteral("org.velmora.Velmora.Error.MissingParameter");
    case ScriptFailure::noSuchObjectCode: return QStringLiteral("org.velmora.Velmora.Error.NoSuchObject");
    case ScriptFailure::screenshotFailedCode: return QStringLiteral("org.velmora.Velmora.Error.ScreenshotFailed");
    }
    return QStringLiteral("org.velmora.Velmora.Error.Failed");
}

QVariantMap scriptSlotDictionary(const ScriptSlot &slot) {
    return {
        {QStringLiteral("name"), slot.name()},
        {QStringLiteral("kind"), slot.kind()},
        {QStringLiteral("kindMix"), slot.kindMixText()},
        {QStringLiteral("start"), qlonglong(slot.start().wholeSeconds())},
        {QStringLiteral("end"), qlonglong(slot.end().wholeSeconds())},
        {QStringLiteral("index"), qlonglong(slot.index())},
        {QStringLiteral("id"), slot.id()},
        {QStringLiteral("stillCount"), qlonglong(slot.stillCount)},
        {QStringLiteral("timeRange"), slot.timeRange()},
    };
}

ScriptingBus::ScriptingBus(std::function<Date()> now, QString fallbackFolder)
    : m_now(std::move(now)), m_fallbackFolder(std::move(fallbackFolder)) {
    qDBusRegisterMetaType<SlotDictionaries>();
    // Zero: once the event loop has taken in what is queued, calls included.
    m_pendingTimer.setSingleShot(true);
    m_pendingTimer.setInterval(0);
    QObject::connect(&m_pendingTimer, &QTimer::timeout, &m_pendingTimer, [this] { applyPending(); });
}

void ScriptingBus::applyLater() {
    if (m_pendingTimer.isActive())
        return;
    const qint64 since = m_sinceApplied.isValid() ? m_sinceApplied.elapsed() : m_applyGapMs;
    m_pendingTimer.start(int(std::max<qint64>(0, m_applyGapMs - since)));
}

void ScriptingBus::applyPending() {
    m_pendingTimer.stop();
    const std::optional<Date> day = std::exchange(m_pendingDay, std::nullopt);
    const std::optional<bool> settings = std::exchange(m_pendingSettings, std::nullopt);
    const bool settingsShown = std::exchange(m_pendingSettingsShown, false);
    if (!day && !settings)
        return;
    QElapsedTimer applying;
    applying.start();
    // A day and the settings are independent of each other: the order in
    // which they were asked for does not matter.
    if (day)
        setScriptSelectedDate(*day);
    if (AppModel *model = scriptingModel(); settings && model) {
        // A show among them did what a show does (the window forward, the
        // breakdown closed), even if a hide came last.
        if (settingsShown)
            model->openSettings();
        if (!*settings)
            model->closeSettings();
    }
    m_applyGapMs = std::max(minimumApplyGapMs, applying.elapsed());
    m_sinceApplied.start();
}

QString ScriptingBus::introspection() {
    const QString xml = QString::fromUtf8(scriptingInterfaceXml);
    const qsizetype begin = xml.indexOf(QStringLiteral("<interface "));
    const QString endTag = QStringLiteral("</interface>");
    const qsizetype end = xml.indexOf(endTag, begin);
    return begin < 0 || end < 0 ? QString() : xml.mid(begin, end + endTag.size() - begin) + QLatin1Char('\n');
}

bool ScriptingBus::handleMessage(const QDBusMessage &message, const QDBusConnection &connection) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    const QString signature = message.signature();
    QDBusConnection bus(connection);

    const bool forUs = message.interface() == scriptingBusInterface ||
                       (message.interface() == propertiesInterface && !args.isEmpty() &&
                        args.at(0).toString() == scriptingBusInterface);
    if (!forUs)
        return false;
    if (message.interface() == scriptingBusInterface && member == QStringLiteral("ShowDate") &&
        signature == QStringLiteral("v")) {
        const auto checked = checkShowDate(variantArgument(args.at(0)));
        if (const ScriptFailure *failure = std::get_if<ScriptFailure>(&checked)) {
            bus.send(failureReply(message, *failure));
        } else {
            m_pendingDay = std::get<Date>(checked);
            applyLater();
            bus.send(message.createReply());
        }
        return true;
    }
    if (message.interface() == propertiesInterface && member == QStringLiteral("Set") &&
        signature == QStringLiteral("ssv") && args.at(1).toString() == QStringLiteral("SelectedDate")) {
        const QVariant value = variantArgument(args.at(2));
        if (value.metaType().id() != QMetaType::LongLong) {
            bus.send(invalidArguments(message, QStringLiteral("SelectedDate is seconds since 1970 (x)")));
        } else {
            if (scriptingModel()) {
                m_pendingDay = Date(double(value.toLongLong()));
                applyLater();
            }
            bus.send(message.createReply());
        }
        return true;
    }
    if (message.interface() == scriptingBusInterface &&
        (member == QStringLiteral("ShowSettings") || member == QStringLiteral("HideSettings")) && signature.isEmpty()) {
        const bool show = member == QStringLiteral("ShowSettings");
        const ScriptOutcome failure = show ? checkShowSettings() : checkHideSettings();
        // Shown at once where a show would open the window: later calls find it.
        const bool note = !failure && windowsShowSettingsInPlace();
        if (!note)
            applyPending();
        if (failure) {
            bus.send(failureReply(message, *failure));
        } else if (note) {
            m_pendingSettings = show;
            m_pendingSettingsShown = m_pendingSettingsShown || show;
            applyLater();
            bus.send(message.createReply());
        } else {
            bus.send(outcomeReply(message, show ? showSettingsCommand() : hideSettingsCommand()));
        }
        return true;
    }
    // Whatever else is asked sees the day and the settings last asked for.
    applyPending();

    if (message.interface() == propertiesInterface) {
        if (args.isEmpty() || args.at(0).toString() != scriptingBusInterface)
            return false;
        if (member == QStringLiteral("Get") && signature == QStringLiteral("ss"))
            bus.send(property(message, args.at(1).toString()));
        else if (member == QStringLiteral("GetAll") && signature == QStringLiteral("s"))
            bus.send(allProperties(message));
        else if (member == QStringLiteral("Set") && signature == QStringLiteral("ssv"))
            bus.send(setProperty(message, args.at(1).toString(), variantArgument(args.at(2))));
        else
            bus.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
        return true;
    }
    if (message.interface() != scriptingBusInterface)
        return false;

    using Command = ScriptOutcome (*)();
    static const QHash<QString, Command> plain = {
        {QStringLiteral("ShowReplay"), &showReplayCommand},   {QStringLiteral("ShowSettings"), &showSettingsCommand},
        {QStringLiteral("HideSettings"), &hideSettingsCommand}, {QStringLiteral("ShowBreakdown"), &showBreakdownCommand},
        {QStringLiteral("HideBreakdown"), &hideBreakdownCommand},
    };
    using NumberCommand = ScriptOutcome (*)(const QVariant &);
    static const QHash<QString, NumberCommand> withParameter = {
        {QStringLiteral("ShowDate"), &showDateCommand},
        {QStringLiteral("ShowSlot"), &showSlotCommand},
        {QStringLiteral("ShowStill"), &showStillCommand},
    };
    if (const auto it = plain.constFind(member); it != plain.cend()) {
        if (!signature.isEmpty())
            bus.send(invalidArguments(message, QStringLiteral("%1 takes no arguments").arg(member)));
        else
            bus.send(outcomeReply(message, (*it)()));
    } else if (const auto it = withParameter.constFind(member); it != withParameter.cend()) {
        if (signature != QStringLiteral("v"))
            bus.send(invalidArguments(message, QStringLiteral("%1 takes one variant").arg(member)));
        else
            bus.send(outcomeReply(message, (*it)(variantArgument(args.at(0)))));
    } else if (member == QStringLiteral("CaptureScreenshot")) {
        if (signature != QStringLiteral("a{sv}"))
            bus.send(invalidArguments(message, QStringLiteral("CaptureScreenshot takes a{sv}")));
        else
            captureScreenshot(message, connection);
    } else {
        bus.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ") + member));
    }
    return true;
}

QVariant ScriptingBus::propertyValue(const QString &name) const {
    if (name == QStringLiteral("WatcherStatus"))
        return scriptWatcherStatus();
    if (name == QStringLiteral("Paused"))
        return scriptPaused();
    if (name == QStringLiteral("SelectedDate"))
        return qlonglong(scriptSelectedDate(m_now()).wholeSeconds());
    if (name == QStringLiteral("SettingsShowing"))
        return scriptSettingsShowing();
    if (name == QStringLiteral("BreakdownShowing"))
        return scriptBreakdownShowing();
    if (name == QStringLiteral("SetupShowing"))
        return scriptSetupShowing();
    if (name == QStringLiteral("ReplayVisible"))
        return scriptReplayVisible();
    if (name == QStringLiteral("SlotIndex"))
        return qlonglong(scriptSlotIndex());
    if (name == QStringLiteral("StillIndex"))
        return qlonglong(scriptStillIndex());
    if (name == QStringLiteral("Slots")) {
        SlotDictionaries slots;
        for (const ScriptSlot &slot : scriptSlots())
            slots.append(scriptSlotDictionary(slot));
        return QVariant::fromValue(slots);
    }
    if (name == QStringLiteral("FocusedSlot")) {
        const std::optional<ScriptSlot> slot = scriptFocusedSlot();
        return slot ? scriptSlotDictionary(*slot) : QVariantMap();
    }
    return {};
}

QDBusMessage ScriptingBus::property(const QDBusMessage &message, const QString &name) const {
    const QVariant value = propertyValue(name);
    if (!value.isValid())
        return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No such property ") + name);
    return message.createReply(QVariant::fromValue(QDBusVariant(value)));
}

QDBusMessage ScriptingBus::allProperties(const QDBusMessage &message) const {
    QVariantMap all;
    for (const QString &name : propertyNames)
        all.insert(name, propertyValue(name));
    return message.createReply(QVariant::fromValue(all));
}

QDBusMessage ScriptingBus::setProperty(const QDBusMessage &message, const QString &name, const QVariant &value) {
    if (name == QStringLiteral("Paused")) {
        if (value.metaType().id() != QMetaType::Bool)
            return invalidArguments(message, QStringLiteral("Paused is a boolean"));
        setScriptPaused(value.toBool());
        return message.createReply();
    }
    if (propertyNames.contains(name))
        return message.createErrorReply(QDBusError::PropertyReadOnly, name + QStringLiteral(" is read-only"));
    return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No such property ") + name);
}

void ScriptingBus::captureScreenshot(const QDBusMessage &message, const QDBusConnection &connection) {
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
    // A name given as anything but text is no name: the shot is taken under
    // the time, as without one.
    const auto named = options.constFind(QStringLiteral("named"));
    std::optional<QString> name;
    if (named != options.cend() && named->metaType().id() == QMetaType::QString)
        name = named->toString();
    // Answered later, from the event loop, so the grab happens after the
    // window has drawn whatever the last commands changed.
    const QString base = screenshotBaseFolder(m_fallbackFolder);
    const Date now = m_now();
    QTimer::singleShot(0, [message, connection, name, base, now] {
        const std::variant<QString, WindowShotError> result = runWindowScreenshot(name, base, now);
        QDBusConnection bus(connection);
        if (const QString *path = std::get_if<QString>(&result))
            bus.send(message.createReply(*path));
        else
            bus.send(failureReply(message,
                                  ScriptFailure::screenshotFailed(windowShotErrorText(std::get<WindowShotError>(result)))));
    });
}

} // namespace velmora
