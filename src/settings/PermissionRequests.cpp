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

void askOnce(AppModel &model, ConsentSubject subject) {
    QPointer<AppModel> target(&model);
    showConsentDialog(subject, model.platform().screenCapture->displayReadable(),
                      [target, subject](bool allowed) {
                          if (!target || !allowed)
                              return;
                          if (subject == ConsentSubject::screenRecording)
                              allowScreenRecording(*target);
                          else
                              allowAccessibility(*target);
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
    // A "Don't Allow" ends the action: the user has just answered, and asking
    // again in the privacy settings at once would only repeat the question.
    if (!screenRecordingRequested()) {
        screenRecordingRequested() = true;
        askOnce(model, ConsentSubject::screenRecording);
        return;
    }
    // The poll runs whether or not the settings opened: the session may
    // become readable some other way, and the capture loop reads it anyway.
    openScreenRecordingSettings();
    model.pollScreenRecordingPermission();
}

void requestAccessibility(AppModel &model) {
    if (model.platform().accessibility->isTrusted()) {
        model.refreshAccessibilityTrust();
        return;
    }
    if (!accessibilityPromptShown()) {
        accessibilityPromptShown() = true;
        askOnce(model, ConsentSubject::accessibility);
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
