#include "core/SessionChecks.h"

#include "platform/SessionProbe.h"

namespace velmora {

bool isScreenLocked(const SessionProbe &probe) {
    if (probe.screenLocked() == true)
        return true;
    // Only a session known to be away from its seat counts; an unknown one
    // does not.
    return probe.sessionOnConsole() == false;
}

bool isDisplaySleepPrevented(const SessionProbe &probe) {
    const std::optional<int> count = probe.displaySleepInhibitorCount();
    return count && *count > 0;
}

bool isMainDisplayAsleep(const SessionProbe &probe) {
    return probe.mainDisplayAsleep().value_or(false);
}

} // namespace velmora
