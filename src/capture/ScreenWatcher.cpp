#include "capture/ScreenWatcher.h"

namespace velmora {

void ScreenWatcher::start() { m_started = true; }

} // namespace velmora
