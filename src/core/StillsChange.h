#pragma once

#include "core/StillSample.h"

#include <QList>
#include <algorithm>

namespace velmora {

// One change of the model's stills list, said as what it is, so that what
// follows the list (the day index, the check-in's time index, the replay)
// can update itself instead of starting over.
struct StillsChange {
    enum class Kind {
        appended, // one still at the end
        removed,  // stills the user deleted
        pruned,   // stills whose files the retention removed
        replaced, // the whole list (loading, encoding marks brought up to date)
    };
    Kind kind = Kind::replaced;
    // appended: the new still; removed, pruned: the stills that went, in
    // their list order; replaced: empty.
    QList<StillSample> stills;
    // removed, pruned: where those stills were in the list before the change,
    // ascending.
    QList<qsizetype> positions;
};

// Drops from `items` (one entry per still, in list order) the entries at
// `gone`, ascending positions as a removal or a pruning gives them. False,
// leaving `items` untouched, when a position lies beyond it: then `items`
// did not follow the list and must be built anew.
template <typename PerStill>
bool erasePositions(PerStill &items, const QList<qsizetype> &gone) {
    if (gone.isEmpty())
        return true;
    if (gone.constLast() >= qsizetype(items.size()))
        return false;
    // The retention prunes the oldest stills: the front of the list.
    if (gone.constLast() == gone.size() - 1) {
        items.erase(items.begin(), items.begin() + gone.size());
        return true;
    }
    qsizetype at = 0;
    qsizetype next = 0;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const auto &) {
                                   const bool drop = next < gone.size() && gone.at(next) == at;
                                   next += drop ? 1 : 0;
                                   ++at;
                                   return drop;
                               }),
                items.end());
    return true;
}

} // namespace velmora
