#include "store/SlotNotesMerge.h"

#include <QSet>
#include <optional>

namespace velmora {

namespace {

std::optional<QString> noteAt(const SlotNotes &notes, const QString &key) {
    const auto it = notes.constFind(key);
    return it == notes.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace

SlotNotesMerge mergeSlotNotes(const SlotNotes &saved, const SlotNotes &ours, const SlotNotes &theirs) {
    QSet<QString> keys;
    for (const SlotNotes *notes : {&saved, &ours, &theirs})
        for (auto it = notes->constBegin(); it != notes->constEnd(); ++it)
            keys.insert(it.key());
    SlotNotesMerge merge;
    for (const QString &key : std::as_const(keys)) {
        const std::optional<QString> base = noteAt(saved, key);
        const std::optional<QString> mine = noteAt(ours, key);
        const std::optional<QString> other = noteAt(theirs, key);
        std::optional<QString> kept = mine == base ? other : mine;
        if (mine != base && other != base && other != mine && other)
            merge.conflicts.append(key);
        if (kept)
            merge.notes.insert(key, *kept);
    }
    merge.conflicts.sort();
    return merge;
}

} // namespace velmora
