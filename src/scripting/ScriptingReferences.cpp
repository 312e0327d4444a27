#include "scripting/ScriptingReferences.h"

#include "model/AppModel.h"

namespace velmora {

QPointer<AppModel> &scriptingModel() {
    static QPointer<AppModel> model;
    return model;
}

ScriptReplayLookup &scriptingReplayLookup() {
    static ScriptReplayLookup lookup;
    return lookup;
}

ScriptReplayAccess *scriptingReplay() {
    const ScriptReplayLookup &lookup = scriptingReplayLookup();
    return lookup ? lookup() : nullptr;
}

ScriptWindowAccess *&scriptingWindows() {
    static ScriptWindowAccess *windows = nullptr;
    return windows;
}

QString windowShotErrorText(WindowShotError error) {
    switch (error) {
    case WindowShotError::noWindow: return QStringLiteral("Velmora has no window to capture.");
    case WindowShotError::notOnScreen:
        return QStringLiteral(
            "The system is not drawing the Velmora window, so there is nothing to capture. It does not have to be "
            "frontmost \u2014 sitting behind other windows is fine \u2014 but it does have to be on screen. "
            "Minimized, hidden, or parked in the Stage Manager strip all stop it being drawn.");
    case WindowShotError::noEncoder: return QStringLiteral("Could not encode the PNG.");
    }
    return {};
}

} // namespace velmora
