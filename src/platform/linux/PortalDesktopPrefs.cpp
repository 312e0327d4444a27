#include "platform/linux/PortalDesktopPrefs.h"

#include <QDBusMessage>
#include <optional>

namespace velmora {

namespace {

constexpr int kTimeoutMs = 300;

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
const QString kA11yBus = QStringLiteral("org.a11y.Bus");
const QString kA11yPath = QStringLiteral("/org/a11y/bus");
const QString kA11yStatus = QStringLiteral("org.a11y.Status");
const QString kScreenReaderEnabled = QStringLiteral("ScreenReaderEnabled");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Portal replies wrap the value in one or two variants (ReadOne and Read).
QVariant unwrapped(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<QVariant> callForValue(const QDBusConnection &bus, const QString &service, const QString &path,
                                     const QString &interface, const QString &method, const QList<QVariant> &args) {
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    // Asking about a preference must not start a service.
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrapped(reply.arguments().first());
}

std::optional<QVariant> portalSetting(const QDBusConnection &bus, const QString &group, const QString &key) {
    if (auto value = callForValue(bus, kPortal, kPortalPath, kPortalSettings, QStringLiteral("ReadOne"), {group, key}))
        return value;
    // Portals older than ReadOne offer only Read.
    return callForValue(bus, kPortal, kPortalPath, kPortalSettings, QStringLiteral("Read"), {group, key});
}

// The appearance key says 1 for "reduce"; GNOME's key says false for no animations.
std::optional<bool> reduceMotionFrom(const QString &group, const QString &key, const QVariant &value) {
    if (group == kAppearance && key == kReducedMotion && value.canConvert<uint>())
        return value.toUInt() == 1;
    if (group == kGnomeInterface && key == kEnableAnimations && value.metaType() == QMetaType::fromType<bool>())
        return !value.toBool();
    return std::nullopt;
}

} // namespace

PortalDesktopPrefs::PortalDesktopPrefs(QDBusConnection bus, QObject *parent) : DesktopPrefs(parent), m_bus(bus) {
    if (m_bus.isConnected()) {
        m_bus.connect(QString(), kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                      SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        m_bus.connect(QString(), kA11yPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(accessibilityPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    refresh();
}

void PortalDesktopPrefs::refresh() {
    bool reduce = false;
    for (const auto &[group, key] : {std::pair{kAppearance, kReducedMotion}, std::pair{kGnomeInterface, kEnableAnimations}}) {
        const auto value = portalSetting(m_bus, group, key);
        if (!value)
            continue;
        // Either source asking for less motion is enough ("no preference" is not an answer).
        if (reduceMotionFrom(group, key, *value).value_or(false)) {
            reduce = true;
            break;
        }
    }
    const auto reader = callForValue(m_bus, kA11yBus, kA11yPath, kProperties, QStringLiteral("Get"),
                                     {kA11yStatus, kScreenReaderEnabled});
    const bool screenReader = reader && reader->metaType() == QMetaType::fromType<bool>() && reader->toBool();
    const bool differs = reduce != m_reduceMotion || screenReader != m_screenReader;
    m_reduceMotion = reduce;
    m_screenReader = screenReader;
    if (differs)
        Q_EMIT changed();
}

void PortalDesktopPrefs::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &) {
    if ((group == kAppearance && key == kReducedMotion) || (group == kGnomeInterface && key == kEnableAnimations))
        refresh();
}

void PortalDesktopPrefs::accessibilityPropertiesChanged(const QString &interface, const QVariantMap &,
                                                        const QStringList &) {
    if (interface == kA11yStatus)
        refresh();
}

} // namespace velmora
