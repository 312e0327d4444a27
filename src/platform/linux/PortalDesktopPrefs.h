#pragma once

#include "platform/DesktopPrefs.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QString>

namespace velmora {

// Reduce motion from the desktop portal's settings (the freedesktop
// "reduced-motion" appearance key, else GNOME's "enable-animations"), and the
// screen reader from the accessibility bus's org.a11y.Status. Read once when
// made and again whenever the portal or the accessibility bus announce a
// change; never starts either service. Unreadable means off.
class PortalDesktopPrefs final : public DesktopPrefs {
    Q_OBJECT
public:
    explicit PortalDesktopPrefs(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool reduceMotion() const override { return m_reduceMotion; }
    bool screenReaderRunning() const override { return m_screenReader; }

private Q_SLOTS:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
    void accessibilityPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void refresh();

    QDBusConnection m_bus;
    bool m_reduceMotion = false;
    bool m_screenReader = false;
};

} // namespace velmora
