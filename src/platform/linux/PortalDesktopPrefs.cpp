#include "platform/linux/PortalDesktopPrefs.h"

#include "platform/linux/GLibHandles.h"

#include <QDBusMessage>
#include <functional>
#include <optional>

namespace velmora {

namespace {

constexpr int kTimeoutMs = 300;

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kContrast = QStringLiteral("contrast");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeA11yInterface = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString kHighContrast = QStringLiteral("high-contrast");
const QString kEnableAnimations = QStringLiteral("enable-animations");
const QString kA11yBus = QStringLiteral("org.a11y.Bus");
const QString kA11yPath = QStringLiteral("/org/a11y/bus");
const QString kA11yStatus = QStringLiteral("org.a11y.Status");
const QString kScreenReaderEnabled = QStringLiteral("ScreenReaderEnabled");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

bool isBool(const QVariant &value) { return value.metaType() == QMetaType::fromType<bool>(); }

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
    if (group == kGnomeInterface && key == kEnableAnimations && isBool(value))
        return !value.toBool();
    return std::nullopt;
}

// The appearance key: 0 no preference, 1 prefer dark, 2 prefer light.
ColorScheme colorSchemeFrom(const std::optional<QVariant> &value) {
    if (!value || !value->canConvert<uint>())
        return ColorScheme::noPreference;
    switch (value->toUInt()) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return ColorScheme::noPreference;
    }
}

} // namespace

// One boolean key of an installed GSettings schema, watched for changes (GIO
// delivers them through the GLib main context that Qt's event loop runs).
// Without the schema or the key it reads nothing.
class PortalDesktopPrefs::GSettingsKey {
public:
    GSettingsKey(const char *schemaId, const char *key, std::function<void()> changed)
        : m_key(key), m_changed(std::move(changed)) {
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        // g_settings_new aborts on a schema that is not installed: look first.
        GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
        if (!schema)
            return;
        const bool hasKey = g_settings_schema_has_key(schema, key);
        g_settings_schema_unref(schema);
        if (!hasKey)
            return;
        m_settings.reset(g_settings_new(schemaId));
        const QByteArray signal = QByteArrayLiteral("changed::") + m_key;
        m_handler = g_signal_connect(m_settings.get(), signal.constData(), G_CALLBACK(&GSettingsKey::onChanged), this);
    }
    ~GSettingsKey() {
        if (m_handler)
            g_signal_handler_disconnect(m_settings.get(), m_handler);
    }
    GSettingsKey(const GSettingsKey &) = delete;
    GSettingsKey &operator=(const GSettingsKey &) = delete;

    std::optional<bool> value() const {
        if (!m_settings)
            return std::nullopt;
        return g_settings_get_boolean(m_settings.get(), m_key.constData()) != FALSE;
    }

private:
    static void onChanged(GSettings *, gchar *, gpointer self) { static_cast<GSettingsKey *>(self)->m_changed(); }

    QByteArray m_key;
    std::function<void()> m_changed;
    GObjectPtr<GSettings> m_settings;
    gulong m_handler = 0;
};

PortalDesktopPrefs::PortalDesktopPrefs(QDBusConnection bus, QObject *parent)
    : DesktopPrefs(parent), m_bus(bus),
      m_highContrast(std::make_unique<GSettingsKey>(kGnomeA11yInterface.toUtf8().constData(), kHighContrast.toUtf8().constData(),
                                                    [this] { refresh(); })) {
    if (m_bus.isConnected()) {
        // The signal's slot takes a QDBusVariant: without its meta type known
        // first, the first connection in a process fails and no change is heard.
        qRegisterMetaType<QDBusVariant>();
        m_bus.connect(QString(), kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                      SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        m_bus.connect(QString(), kA11yPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(accessibilityPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    refresh();
}

PortalDesktopPrefs::~PortalDesktopPrefs() = default;

bool PortalDesktopPrefs::readIncreasedContrast() const {
    // The appearance key says 1 for "higher contrast" (0 is "no preference").
    const auto appearance = portalSetting(m_bus, kAppearance, kContrast);
    if (appearance && appearance->canConvert<uint>() && appearance->toUInt() == 1)
        return true;
    // GNOME's own switch, through the portal where it serves GNOME's keys,
    // else read where GNOME keeps it.
    if (const auto gnome = portalSetting(m_bus, kGnomeA11yInterface, kHighContrast); gnome && isBool(*gnome))
        return gnome->toBool();
    return m_highContrast && m_highContrast->value().value_or(false);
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
    const bool screenReader = reader && isBool(*reader) && reader->toBool();
    const bool contrast = readIncreasedContrast();
    const ColorScheme scheme = colorSchemeFrom(portalSetting(m_bus, kAppearance, kColorScheme));
    const bool differs = reduce != m_reduceMotion || contrast != m_increasedContrast || screenReader != m_screenReader
                         || scheme != m_colorScheme;
    m_reduceMotion = reduce;
    m_increasedContrast = contrast;
    m_screenReader = screenReader;
    m_colorScheme = scheme;
    if (differs)
        Q_EMIT changed();
}

void PortalDesktopPrefs::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &) {
    if ((group == kAppearance && (key == kReducedMotion || key == kContrast || key == kColorScheme))
        || (group == kGnomeInterface && key == kEnableAnimations)
        || (group == kGnomeA11yInterface && key == kHighContrast))
        refresh();
}

void PortalDesktopPrefs::accessibilityPropertiesChanged(const QString &interface, const QVariantMap &,
                                                        const QStringList &) {
    if (interface == kA11yStatus)
        refresh();
}

} // namespace velmora
