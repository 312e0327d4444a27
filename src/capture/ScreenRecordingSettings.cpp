#include "capture/ScreenRecordingSettings.h"

namespace velmora {

bool openScreenRecordingSettings() { return false; }

} // namespace velmora
