#include "settings/PermissionRequests.h"

#include "capture/AccessibilityPermission.h"
#include "capture/PrivacySettings.h"
#include "capture/ScreenRecordingSettings.h"
#include "model/AppModel.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "settings/ConsentDialog.h"
#include "settings/PrivacyDialog.h"

#include <QPointer>

namespace velmora {

namespace {

// The settings and a poll, for a permission not granted by this action.
void openScreenRecordingSettingsAndPoll(AppModel &model) {
    // The poll runs whether or not the settings opened: the session may
    // become readable some other way, and the capture loop reads it anyway.
    openScreenRecordingSettings();
    model.pollScreenRecordingPermission();
}

// Shows the consent dialog. An answer that leaves the permission missing
// ("Don't Allow", closing it, or "Allow" where it cannot be granted) goes on
// as every later action does: the screen-recording settings and a poll, or
// a poll of the trust.
void ask(AppModel &model, ConsentSubject subject) {
    QPointer<AppModel> target(&model);
    showConsentDialog(subject, model.platform().screenCapture->displayReadable(), [target, subject](bool allowed) {
        if (!target)
            return;
        if (subject == ConsentSubject::screenRecording) {
            if (allowed)
                allowScreenRecording(*target);
            if (target->status() == WatcherStatus::needsScreenRecording)
                openScreenRecordingSettingsAndPoll(*target);
            return;
        }
        if (allowed)
            allowAccessibility(*target);
        if (!target->accessibilityTrusted())
            target->pollAccessibilityPermission();
    });
}

} // namespace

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
        ask(model, ConsentSubject::screenRecording);
        return;
    }
    openScreenRecordingSettingsAndPoll(model);
}

void requestAccessibility(AppModel &model) {
    if (model.platform().accessibility->isTrusted()) {
        model.refreshAccessibilityTrust();
        return;
    }
    if (!accessibilityPromptShown()) {
        accessibilityPromptShown() = true;
        ask(model, ConsentSubject::accessibility);
        return;
    }
    openAccessibilitySettings();
    model.pollAccessibilityPermission();
}

void grantAccessibility(AppModel &model) { requestAccessibility(model); }

void refreshPermissions(AppModel &model) {
    model.updateScreenRecordingStatus(model.platform().screenCapture->preflight());
    model.refreshAccessibilityTrust();
}

void allowScreenRecording(AppModel &model) {
    model.updateScreenRecordingStatus(model.platform().screenCapture->request());
}

void revokeScreenRecording(AppModel &model) {
    ScreenCapturePermission &permission = *model.platform().screenCapture;
    permission.revoke();
    model.updateScreenRecordingStatus(permission.preflight());
}

void allowAccessibility(AppModel &model) {
    model.platform().accessibility->requestTrust();
    model.refreshAccessibilityTrust();
}

void revokeAccessibility(AppModel &model) {
    model.platform().accessibility->revoke();
    model.refreshAccessibilityTrust();
}

void installPrivacySettings(AppModel &model) {
    QPointer<AppModel> target(&model);
    setPrivacySettingsOpener([target] {
        if (target)
            showPrivacyDialog(*target);
    });
}

} // namespace velmora
