#pragma once

#include "platform/DesktopPrefs.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QString>
#include <memory>

namespace velmora {

// Reduce motion from the desktop portal's settings (the freedesktop
// "reduced-motion" appearance key, else GNOME's "enable-animations");
// increased contrast from the freedesktop "contrast" appearance key, else
// GNOME's "high-contrast" (through the portal, or straight from GSettings
// where no portal serves it); the screen reader from the accessibility bus's
// org.a11y.Status; the colour scheme from the freedesktop "color-scheme"
// appearance key (1 dark, 2 light; GNOME's dark style and KDE's dark
// schemes set it). Read once when made and again whenever the portal, GSettings
// or the accessibility bus announce a change; never starts any service.
// Unreadable means off.
class PortalDesktopPrefs final : public DesktopPrefs {
    Q_OBJECT
public:
    explicit PortalDesktopPrefs(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~PortalDesktopPrefs() override;

    bool reduceMotion() const override { return m_reduceMotion; }
    bool increasedContrast() const override { return m_increasedContrast; }
    bool screenReaderRunning() const override { return m_screenReader; }
    ColorScheme colorScheme() const override { return m_colorScheme; }

private Q_SLOTS:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
    void accessibilityPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    class GSettingsKey;
    void refresh();
    bool readIncreasedContrast() const;

    QDBusConnection m_bus;
    std::unique_ptr<GSettingsKey> m_highContrast;
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;
    bool m_screenReader = false;
    ColorScheme m_colorScheme = ColorScheme::noPreference;
};

} // namespace velmora
