#include "settings/PermissionRequests.h"

#include "model/AppModel.h"
#include "capture/AccessibilityPermission.h"
#include "capture/ScreenRecordingSettings.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"

namespace velmora {

bool &screenRecordingRequested() {
    static bool requested = false;
    return requested;
}

void requestScreenRecording(AppModel &model) {
    ScreenCapturePermission &permission = *model.platform().screenCapture;
    if (permission.preflight()) {
        model.updateScreenRecordingStatus(true);
        return;
    }
    if (!screenRecordingRequested()) {
        screenRecordingRequested() = true;
        if (permission.request()) {
            model.updateScreenRecordingStatus(true);
            return;
        }
    }
    // The poll runs whether or not a settings page opened: the user may grant
    // the permission some other way, and the capture loop reads it anyway.
    openScreenRecordingSettings();
    model.pollScreenRecordingPermission();
}

void grantAccessibility(AppModel &model) {
    if (requestAccessibility(*model.platform().accessibility)) {
        model.refreshAccessibilityTrust();
        return;
    }
    model.pollAccessibilityPermission();
}

void refreshPermissions(AppModel &model) {
    model.updateScreenRecordingStatus(model.platform().screenCapture->preflight());
    model.refreshAccessibilityTrust();
}

} // namespace velmora
