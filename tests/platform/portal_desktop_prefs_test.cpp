#include "platform/linux/PortalDesktopPrefs.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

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
    FakeDesktop(bool reduce, bool reader) {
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
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    for (const auto &[reduce, reader] : {std::pair{true, true}, std::pair{false, false}, std::pair{true, false}}) {
        FakeDesktop desktop(reduce, reader);
        PortalDesktopPrefs prefs;
        EXPECT_EQ(prefs.reduceMotion(), reduce);
        EXPECT_EQ(prefs.screenReaderRunning(), reader);
    }
}

#include "portal_desktop_prefs_test.moc"
