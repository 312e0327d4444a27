#include "replay/slotlist/SlotAppIcons.h"

#include "core/AppIconCache.h"

namespace velmora {

std::optional<QIcon> slotAppIcon(const QString &appName, const QString &bundleID) {
    return appIconCache().appIconByBundleOrName(appName, bundleID);
}

} // namespace velmora
