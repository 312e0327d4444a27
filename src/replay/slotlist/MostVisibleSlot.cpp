#include "replay/slotlist/MostVisibleSlot.h"

#include <cmath>

namespace velmora {

void pickMostVisibleSegmentID(const QList<QUuid> &slotOrder, const QHash<QUuid, SlotVisibility> &visibilities,
                              std::optional<QUuid> &current) {
    constexpr double tolerance = 0.005;
    const SlotVisibility *best = nullptr;
    for (const QUuid &id : slotOrder) {
        const auto found = visibilities.constFind(id);
        if (found == visibilities.cend())
            continue;
        const SlotVisibility &entry = *found;
        if (entry.fraction <= 0 && entry.visibleHeight <= 0)
            continue;
        if (!best || entry.fraction > best->fraction + tolerance ||
            (std::abs(entry.fraction - best->fraction) <= tolerance && entry.visibleHeight > best->visibleHeight))
            best = &entry;
    }
    const std::optional<QUuid> result = best ? std::optional<QUuid>(best->id) : std::nullopt;
    if (result != current)
        current = result;
}

} // namespace velmora
