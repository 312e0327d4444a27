#pragma once

#include <QHash>
#include <QList>
#include <QUuid>
#include <optional>

namespace velmora {

// How much of one slot row the list shows, as the list measured it.
struct SlotVisibility {
    QUuid id;
    double fraction = 0;      // visible part of the row's height, 0…1, to two decimals
    double visibleHeight = 0; // points, rounded

    friend bool operator==(const SlotVisibility &, const SlotVisibility &) = default;
};

// Leaves in `current` the id of the most visible slot row, or none when no
// row shows: a row leads when its fraction is more than 0.005 above the
// leader's, or within 0.005 of it and taller. Fractions within 0.005 of each
// other can chain, so the rows are looked at in slot order (`slotOrder`; a
// measurement of an id not in it is ignored) and equal measurements always
// give the same answer. `current` is assigned only when the answer differs.
void pickMostVisibleSegmentID(const QList<QUuid> &slotOrder, const QHash<QUuid, SlotVisibility> &visibilities,
                              std::optional<QUuid> &current);

} // namespace velmora
