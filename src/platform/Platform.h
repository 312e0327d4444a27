#pragma once

#include "platform/SupportFolder.h"

namespace velmora {

class AccessibilityBackend;
class AccessibilityTrust;
class AppCatalog;
class AppChooser;
class AppIconResolver;
class Clock;
class DayEvents;
class DesktopPrefs;
class Displays;
class LoginItem;
class MediaDevices;
class Scheduler;
class ScreenCapturePermission;
class ScreenScale;
class SessionProbe;
class UserDefaults;
class WindowImages;
class WindowServer;
class Workspace;

// Every platform service the subsystems use, in one place. main() fills it
// with the Linux implementations, tests with the simulated ones (SimWorld).
// The owner of the services outlives everything that holds this.
struct Platform {
    Clock *clock = nullptr;
    Scheduler *scheduler = nullptr;
    UserDefaults *defaults = nullptr;
    SupportFolderLocation supportFolder{QString()};
    ScreenCapturePermission *screenCapture = nullptr;
    AccessibilityTrust *accessibility = nullptr;
    AccessibilityBackend *accessibilityBackend = nullptr; // none: nothing can be observed
    Workspace *workspace = nullptr;
    DayEvents *dayEvents = nullptr;
    AppCatalog *apps = nullptr;
    SessionProbe *session = nullptr;
    WindowServer *windows = nullptr;
    MediaDevices *media = nullptr;
    Displays *displays = nullptr;
    WindowImages *windowImages = nullptr;
    AppIconResolver *appIcons = nullptr;
    AppChooser *appChooser = nullptr;
    LoginItem *loginItem = nullptr;
    ScreenScale *screenScale = nullptr;
    DesktopPrefs *desktopPrefs = nullptr;
};

} // namespace velmora
