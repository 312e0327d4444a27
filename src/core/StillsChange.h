#pragma once

#include "core/StillSample.h"

#include <QList>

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

} // namespace velmora
