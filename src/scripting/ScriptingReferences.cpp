#include "scripting/ScriptingReferences.h"

#include "model/AppModel.h"

namespace velmora {

QPointer<AppModel> &scriptingModel() {
    static QPointer<AppModel> model;
    return model;
}

} // namespace velmora
