#include "platform/linux/PortalDesktopPrefs.h"
#include "Requirements.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <optional>

using namespace velmora;

namespace {

// The desktop portal's settings as a desktop serves them.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QVariantMap values; // "group key" → value
public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key) {
        return QDBusVariant(values.value(group + QLatin1Char(' ') + key, QVariant(QString())));
    }
};

class FakeA11yStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool ScreenReaderEnabled READ screenReaderEnabled)
public:
    bool enabled = false;
    bool screenReaderEnabled() const { return enabled; }
};

// Serves the fakes from a thread of their own on a connection of their own,
// so the prefs' blocking calls from this thread are answered.
struct FakeDesktop {
    FakeDesktop(bool reduce, bool reader, QVariantMap more = {}) {
        portal.values = more;
        portal.values[QStringLiteral("org.gnome.desktop.interface enable-animations")] = !reduce;
        a11y.enabled = reader;
        thread.start();
        portal.moveToThread(&thread);
        a11y.moveToThread(&thread);
        bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots);
        bus.registerObject(QStringLiteral("/org/a11y/bus"), &a11y, QDBusConnection::ExportAllProperties);
        bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.registerService(QStringLiteral("org.a11y.Bus"));
    }
    ~FakeDesktop() {
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterService(QStringLiteral("org.a11y.Bus"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        bus.unregisterObject(QStringLiteral("/org/a11y/bus"));
        thread.quit();
        thread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
    }
    QThread thread;
    FakePortalSettings portal;
    FakeA11yStatus a11y;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-desktop"));
};

} // namespace

TEST(PortalDesktopPrefs, OffWhenTheDesktopDoesNotAnswer) {
    QElapsedTimer timer;
    timer.start();
    PortalDesktopPrefs prefs;
    EXPECT_FALSE(prefs.reduceMotion());
    EXPECT_FALSE(prefs.screenReaderRunning());
    // Nothing is started or waited for when nobody serves the names.
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(PortalDesktopPrefs, ReadsAnimationsAndScreenReaderFromTheDesktop) {
    VELMORA_REQUIRE(QDBusConnection::sessionBus().isConnected(), "a session bus (run under dbus-run-session)");
    for (const auto &[reduce, reader] : {std::pair{true, true}, std::pair{false, false}, std::pair{true, false}}) {
        FakeDesktop desktop(reduce, reader);
        PortalDesktopPrefs prefs;
        EXPECT_EQ(prefs.reduceMotion(), reduce);
        EXPECT_EQ(prefs.screenReaderRunning(), reader);
    }
}

// GNOME's high-contrast switch as GSettings keeps it (in memory: the tests'
// main picks that backend, so the real desktop's settings are left alone).
class GnomeHighContrast {
public:
    GnomeHighContrast() {
        m_settings = g_settings_new("org.gnome.desktop.a11y.interface");
    }
    ~GnomeHighContrast() {
        set(false);
        g_object_unref(m_settings);
    }
    void set(bool on) { g_settings_set_boolean(m_settings, "high-contrast", on); }

private:
    GSettings *m_settings = nullptr;
};

const QString kAppearanceContrast = QStringLiteral("org.freedesktop.appearance contrast");
const QString kGnomePortalHighContrast = QStringLiteral("org.gnome.desktop.a11y.interface high-contrast");

void announceSettingChanged(const QDBusConnection &bus, const QString &group, const QString &key, const QVariant &value) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    bus.send(signal);
}

TEST(PortalDesktopPrefs, IncreasedContrastFromTheAppearanceKeyElseGnomesSwitch) {
    VELMORA_REQUIRE(QDBusConnection::sessionBus().isConnected(), "a session bus (run under dbus-run-session)");
    GnomeHighContrast gsettings;
    struct Case {
        const char *what;
        std::optional<uint> appearance; // the portal's freedesktop key
        std::optional<bool> gnomePortal; // GNOME's key, where the portal serves it
        bool gnomeSettings;              // GNOME's key in GSettings
        bool expected;
    };
    const Case cases[] = {
        {"appearance asks for more", 1u, std::nullopt, false, true},
        {"appearance has no preference", 0u, std::nullopt, false, false},
        {"GNOME's key through the portal", std::nullopt, true, false, true},
        {"GNOME's key through the portal, off", 0u, false, false, false},
        {"a portal without GNOME's keys: GSettings", 0u, std::nullopt, true, true},
        {"nothing says so", std::nullopt, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        QVariantMap values;
        if (c.appearance)
            values[kAppearanceContrast] = QVariant::fromValue(*c.appearance);
        if (c.gnomePortal)
            values[kGnomePortalHighContrast] = *c.gnomePortal;
        gsettings.set(c.gnomeSettings);
        FakeDesktop desktop(false, false, values);
        PortalDesktopPrefs prefs;
        EXPECT_EQ(prefs.increasedContrast(), c.expected) << c.what;
        EXPECT_FALSE(prefs.reduceMotion()) << c.what;
    }
    // Without any portal GNOME's own setting still counts.
    gsettings.set(true);
    EXPECT_TRUE(PortalDesktopPrefs().increasedContrast());
}

TEST(PortalDesktopPrefs, IncreasedContrastIsReadAgainWhenTheDesktopSaysItChanged) {
    VELMORA_REQUIRE(QDBusConnection::sessionBus().isConnected(), "a session bus (run under dbus-run-session)");
    GnomeHighContrast gsettings;
    FakeDesktop desktop(false, false, {{kAppearanceContrast, QVariant::fromValue(0u)}});
    PortalDesktopPrefs prefs;
    ASSERT_FALSE(prefs.increasedContrast());
    QSignalSpy changed(&prefs, &DesktopPrefs::changed);

    // The portal announces the new value; the prefs read it again.
    desktop.portal.values[kAppearanceContrast] = QVariant::fromValue(1u);
    announceSettingChanged(desktop.bus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"),
                           QVariant::fromValue(1u));
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_TRUE(prefs.increasedContrast());

    // GNOME's switch changed in GSettings, with no portal announcing it.
    desktop.portal.values[kAppearanceContrast] = QVariant::fromValue(0u);
    announceSettingChanged(desktop.bus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"),
                           QVariant::fromValue(0u));
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_FALSE(prefs.increasedContrast());
    changed.clear();
    gsettings.set(true);
    if (changed.isEmpty())
        ASSERT_TRUE(changed.wait(2000));
    EXPECT_TRUE(prefs.increasedContrast());
}

// The portal's colour scheme (GNOME's dark style, a KDE dark scheme): read
// when made and again as the portal announces a change.
TEST(PortalDesktopPrefs, ColourSchemeFromThePortalFollowedLive) {
    VELMORA_REQUIRE(QDBusConnection::sessionBus().isConnected(), "a session bus (run under dbus-run-session)");
    const QString key = QStringLiteral("org.freedesktop.appearance color-scheme");
    for (const auto &[value, expected] : {std::pair{1u, ColorScheme::dark}, std::pair{2u, ColorScheme::light},
                                          std::pair{0u, ColorScheme::noPreference}}) {
        FakeDesktop desktop(false, false, {{key, QVariant::fromValue(value)}});
        EXPECT_EQ(PortalDesktopPrefs().colorScheme(), expected) << value;
    }
    EXPECT_EQ(PortalDesktopPrefs().colorScheme(), ColorScheme::noPreference) << "no portal";

    FakeDesktop desktop(false, false, {{key, QVariant::fromValue(0u)}});
    PortalDesktopPrefs prefs;
    QSignalSpy changed(&prefs, &DesktopPrefs::changed);
    desktop.portal.values[key] = QVariant::fromValue(1u);
    announceSettingChanged(desktop.bus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                           QVariant::fromValue(1u));
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(prefs.colorScheme(), ColorScheme::dark);
}

#include "portal_desktop_prefs_test.moc"
