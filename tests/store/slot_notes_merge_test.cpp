#include "store/SlotNotesMerge.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// One key per row: what the file held when last read or written here, the
// program's note now, the file's now; what is kept and whether the file's
// text lost. "-" is no note.
struct Row {
    const char *what;
    const char *saved, *ours, *theirs;
    const char *kept;
    bool conflict;
};

SlotNotes at(const char *text) { return QString::fromUtf8(text) == "-" ? SlotNotes{} : SlotNotes{{"k", text}}; }

} // namespace

TEST(SlotNotesMerge, KeepsWhatEachSideChangedAndTheProgramsTextWhereBothDid) {
    const Row rows[] = {
        {"untouched", "a", "a", "a", "a", false},
        {"changed outside only", "a", "a", "b", "b", false},
        {"added outside", "-", "-", "b", "b", false},
        {"removed outside", "a", "a", "-", "-", false},
        {"changed here only", "a", "c", "a", "c", false},
        {"added here", "-", "c", "-", "c", false},
        {"removed here", "a", "-", "a", "-", false},
        {"the same change on both sides", "a", "c", "c", "c", false},
        {"changed on both sides", "a", "c", "b", "c", true},
        {"added differently on both sides", "-", "c", "b", "c", true},
        {"removed here, changed outside", "a", "-", "b", "-", true},
        {"changed here, removed outside", "a", "c", "-", "c", false},
    };
    for (const Row &r : rows) {
        const SlotNotesMerge merge = mergeSlotNotes(at(r.saved), at(r.ours), at(r.theirs));
        EXPECT_EQ(merge.notes, at(r.kept)) << r.what;
        EXPECT_EQ(merge.conflicts, r.conflict ? QStringList{"k"} : QStringList{}) << r.what;
    }
    // Keys go their own ways.
    const SlotNotesMerge merge = mergeSlotNotes({{"1", "one"}, {"2", "two"}}, {{"1", "ONE"}, {"2", "two"}},
                                                {{"1", "one"}, {"2", "TWO"}, {"3", "three"}});
    EXPECT_EQ(merge.notes, (SlotNotes{{"1", "ONE"}, {"2", "TWO"}, {"3", "three"}}));
    EXPECT_TRUE(merge.conflicts.isEmpty());
}
