#include "platform/linux/LinuxPlatform.h"

#include "platform/Displays.h"
#include "platform/MediaDevices.h"
#include "platform/SessionProbe.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/linux/AtSpiAccessibilityTrust.h"
#include "platform/linux/DesktopEntryAppCatalog.h"
#include "platform/linux/JsonFileUserDefaults.h"
#include "platform/linux/LinuxDayEvents.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11ScreenCapturePermission.h"

namespace velmora {

namespace {

// Services this build cannot read yet answer "unreadable"; every caller
// turns that into its own safe answer (no capture, no prompt).
class UnreadableSession final : public SessionProbe {
public:
    std::optional<bool> screenLocked() const override { return std::nullopt; }
    std::optional<bool> sessionOnConsole() const override { return std::nullopt; }
    std::optional<bool> mainDisplayAsleep() const override { return std::nullopt; }
    std::optional<double> inputIdleSeconds() const override { return std::nullopt; }
    std::optional<int> displaySleepInhibitorCount() const override { return std::nullopt; }
};
class UnreadableWindows final : public WindowServer {
public:
    std::optional<QList<WindowInfo>> windowList(WindowListScope) const override { return std::nullopt; }
};
class UnreadableMedia final : public MediaDevices {
public:
    std::optional<QList<QString>> audioDevices() const override { return std::nullopt; }
    std::optional<int> audioInputStreamCount(const QString &) const override { return std::nullopt; }
    std::optional<bool> audioDeviceIsRunning(const QString &) const override { return std::nullopt; }
    std::optional<QList<QString>> videoDevices() const override { return std::nullopt; }
    std::optional<bool> videoDeviceIsRunning(const QString &) const override { return std::nullopt; }
};
class UnreadableDisplays final : public Displays {
public:
    std::optional<QList<OnlineDisplay>> onlineDisplays() const override { return std::nullopt; }
    QList<Screen> screens() const override { return {}; }
};
class NoFrontApplication final : public Workspace {
public:
    std::optional<FrontApplication> frontmostApplication() const override { return std::nullopt; }
};

} // namespace

struct LinuxPlatform::Services {
    SystemClock clock;
    QtScheduler scheduler;
    JsonFileUserDefaults defaults{JsonFileUserDefaults::defaultFilePath()};
    X11ScreenCapturePermission screenCapture;
    AtSpiAccessibilityTrust accessibility;
    NoFrontApplication workspace;
    LinuxDayEvents dayEvents;
    DesktopEntryAppCatalog apps;
    UnreadableSession session;
    UnreadableWindows windows;
    UnreadableMedia media;
    UnreadableDisplays displays;
};

LinuxPlatform::LinuxPlatform() : m_services(std::make_unique<Services>()) {
    Services &s = *m_services;
    m_platform.clock = &s.clock;
    m_platform.scheduler = &s.scheduler;
    m_platform.defaults = &s.defaults;
    m_platform.supportFolder = SupportFolderLocation::forCurrentUser();
    m_platform.screenCapture = &s.screenCapture;
    m_platform.accessibility = &s.accessibility;
    m_platform.workspace = &s.workspace;
    m_platform.dayEvents = &s.dayEvents;
    m_platform.apps = &s.apps;
    m_platform.session = &s.session;
    m_platform.windows = &s.windows;
    m_platform.media = &s.media;
    m_platform.displays = &s.displays;
}

LinuxPlatform::~LinuxPlatform() = default;

} // namespace velmora
