#include "capture/PrivacySettings.h"

namespace velmora {

namespace {
std::function<void()> &opener() {
    static std::function<void()> installed;
    return installed;
}
} // namespace

void setPrivacySettingsOpener(std::function<void()> open) { opener() = std::move(open); }

bool openPrivacySettings() {
    if (!opener())
        return false;
    opener()();
    return true;
}

} // namespace velmora
