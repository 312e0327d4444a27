#include "shell/ApplicationBus.h"

namespace velmora {

QObject &applicationBusObject() {
    static QObject object;
    return object;
}

} // namespace velmora
