#include "capture/ScreenRecordingSettings.h"

#include "capture/PrivacySettings.h"

namespace velmora {

bool openScreenRecordingSettings() { return openPrivacySettings(); }

} // namespace velmora
