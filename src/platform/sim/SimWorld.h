#pragma once

#include "platform/DayEvents.h"
#include "platform/Platform.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "platform/sim/SimAccessibilityBackend.h"
#include "platform/sim/SimAppCatalog.h"
#include "platform/sim/SimAppChooser.h"
#include "platform/sim/SimAppIcons.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimDesktopPrefs.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimLoginItem.h"
#include "platform/sim/SimMediaDevices.h"
#include "platform/sim/SimPermissions.h"
#include "platform/sim/SimScreenScale.h"
#include "platform/sim/SimScheduler.h"
#include "platform/sim/SimSessionProbe.h"
#include "platform/sim/SimWindowImages.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

#include <QTemporaryDir>

namespace velmora {

// The simulated desktop the tests drive: a clock and timers that move only
// when told, in-memory preferences, a temporary support folder, and scripted
// apps, windows, sessions and devices.
struct SimWorld {
    SimWorld() : scheduler(clock) {
        platform.clock = &clock;
        platform.scheduler = &scheduler;
        platform.defaults = &defaults;
        platform.supportFolder = SupportFolderLocation(folder.path() + QStringLiteral("/Velmora"));
        platform.screenCapture = &screenCapture;
        platform.accessibility = &accessibility;
        platform.accessibilityBackend = &accessibilityBackend;
        platform.workspace = &workspace;
        platform.dayEvents = &dayEvents;
        platform.apps = &apps;
        platform.session = &session;
        platform.windows = &windows;
        platform.media = &media;
        platform.displays = &displays;
        platform.windowImages = &windowImages;
        platform.appIcons = &appIcons;
        platform.appChooser = &appChooser;
        platform.loginItem = &loginItem;
        platform.screenScale = &screenScale;
        platform.desktopPrefs = &desktopPrefs;
    }
    SimWorld(const SimWorld &) = delete;
    SimWorld &operator=(const SimWorld &) = delete;

    // The user's earlier "Allow" in the consent dialogs, as a preference
    // kept from a previous run.
    void allowScreenRecording() { defaults.set(ConsentKey::screenRecordingAllowed, true); }
    void allowAccessibility() { defaults.set(ConsentKey::accessibilityAllowed, true); }

    QString supportPath() const { return folder.path() + QStringLiteral("/Velmora"); }

    QTemporaryDir folder;
    SimClock clock;
    SimScheduler scheduler;
    MemoryUserDefaults defaults;
    SimScreenCapturePermission screenCapture{defaults};
    SimAccessibilityTrust accessibility{defaults};
    SimAccessibilityBackend accessibilityBackend;
    SimWorkspace workspace;
    DayEvents dayEvents;
    SimAppCatalog apps;
    SimSessionProbe session;
    SimWindowServer windows;
    SimMediaDevices media;
    SimDisplays displays;
    SimWindowImages windowImages;
    SimAppIcons appIcons;
    SimAppChooser appChooser;
    SimLoginItem loginItem;
    SimScreenScale screenScale;
    SimDesktopPrefs desktopPrefs;
    Platform platform;
};

} // namespace velmora
