#include "platform/linux/LinuxPlatform.h"

#include "platform/AppListChooser.h"

#include "platform/linux/AppIdentity.h"
#include "platform/linux/AtSpiAccessibilityBackend.h"
#include "platform/linux/AtSpiAccessibilityTrust.h"
#include "platform/linux/DesktopEntryAppCatalog.h"
#include "platform/linux/JsonFileUserDefaults.h"
#include "platform/linux/LinuxDayEvents.h"
#include "platform/linux/LinuxMediaDevices.h"
#include "platform/linux/LinuxSessionProbe.h"
#include "platform/linux/PortalDesktopPrefs.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/QtScreenScale.h"
#include "platform/linux/RandrDisplays.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11ScreenCapturePermission.h"
#include "platform/linux/X11WindowImages.h"
#include "platform/linux/X11WindowServer.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/BackgroundExecutor.h"

namespace velmora {

// Declared in the order they depend on each other: the display connection
// and the app catalog first, the services that read them after.
struct LinuxPlatform::Services {
    SystemClock clock;
    QtScheduler scheduler;
    JsonFileUserDefaults defaults{JsonFileUserDefaults::defaultFilePath()};
    X11Display display;
    DesktopEntryAppCatalog apps;
    AppIdentityResolver identity{apps};
    X11ScreenCapturePermission screenCapture{defaults};
    AtSpiAccessibilityTrust accessibility{defaults};
    X11Workspace workspace{display, identity};
    AtSpiAccessibilityBackend accessibilityBackend{workspace, display};
    LinuxDayEvents dayEvents;
    LinuxSessionProbe session{display};
    X11WindowServer windows{display, identity};
    X11WindowImages windowImages{display};
    LinuxMediaDevices media;
    RandrDisplays displays{display};
    AppListChooser appChooser;
    XdgAutostartLoginItem loginItem;
    QtScreenScale screenScale;
    PortalDesktopPrefs desktopPrefs;
};

LinuxPlatform::LinuxPlatform() : m_services(std::make_unique<Services>()) {
    Services &s = *m_services;
    m_platform.clock = &s.clock;
    m_platform.scheduler = &s.scheduler;
    m_platform.defaults = &s.defaults;
    m_platform.supportFolder = SupportFolderLocation::forCurrentUser();
    m_platform.screenCapture = &s.screenCapture;
    m_platform.accessibility = &s.accessibility;
    m_platform.accessibilityBackend = &s.accessibilityBackend;
    m_platform.workspace = &s.workspace;
    m_platform.dayEvents = &s.dayEvents;
    m_platform.apps = &s.apps;
    m_platform.session = &s.session;
    m_platform.windows = &s.windows;
    m_platform.windowImages = &s.windowImages;
    m_platform.media = &s.media;
    m_platform.displays = &s.displays;
    m_platform.appIcons = &s.apps;
    m_platform.appChooser = &s.appChooser;
    m_platform.loginItem = &s.loginItem;
    m_platform.screenScale = &s.screenScale;
    m_platform.desktopPrefs = &s.desktopPrefs;
}

LinuxPlatform::~LinuxPlatform() {
    // A capture still running on a worker reads the display and the window
    // images; they go only once it has ended (quitting mid-capture).
    waitForBackgroundWork();
}

} // namespace velmora
