#include "scripting/ScriptingReferences.h"

#include "model/AppModel.h"

namespace velmora {

QPointer<AppModel> &scriptingModel() {
    static QPointer<AppModel> model;
    return model;
}

ScriptingSessionReference &scriptingSession() {
    static ScriptingSessionReference session;
    return session;
}

} // namespace velmora
