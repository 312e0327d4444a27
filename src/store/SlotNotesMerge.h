#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace velmora {

// Slot key -> note text, as kept in "slot-notes.json".
using SlotNotes = QMap<QString, QString>;

// The notes the program goes on with when "slot-notes.json" changed outside
// it (a sync tool, a restore, an editor) since it last read or wrote the
// file, and the keys both sides changed differently.
struct SlotNotesMerge {
    SlotNotes notes;
    QStringList conflicts; // keys whose outside text lost to the program's
};

// Key by key: a note the program did not change since `saved` (what the file
// held when the program last read or wrote it) takes the file's state now,
// `theirs`, removal included; a note only the program changed keeps `ours`;
// a note both changed differently keeps `ours`, and when the file holds a
// text for it the key is a conflict.
SlotNotesMerge mergeSlotNotes(const SlotNotes &saved, const SlotNotes &ours, const SlotNotes &theirs);

} // namespace velmora
