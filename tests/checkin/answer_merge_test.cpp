#include "checkin/CheckInAnswerMerge.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(MergeCheckInAnswer, JoinsReplacesOrLeavesTheNote) {
    const struct {
        const char *name;
        QString answer;
        QString note;
        std::optional<QString> expected;
    } cases[] = {
        {"empty note", "Wrote tests", "", QString("Wrote tests")},
        {"blank note is replaced", "Wrote tests", " \n\t ", QString("Wrote tests")},
        {"note is the answer", "Wrote tests", "Wrote tests", std::nullopt},
        {"note is the answer with blanks", "Wrote tests", "  Wrote tests\n\n", std::nullopt},
        {"note ends with the answer on its own line", "Wrote tests", "Planned\nWrote tests", std::nullopt},
        {"note ends with the answer and blank lines", "Wrote tests", "Planned\nWrote tests\n\n", std::nullopt},
        {"answer only at the end of a line is new", "tests", "Wrote tests", QString("Wrote tests\ntests")},
        {"another line is appended", "Fixed the build", "Planned", QString("Planned\nFixed the build")},
        {"trailing blank lines go before the answer", "Fixed", "Planned\n\n  \n", QString("Planned\nFixed")},
        {"leading blanks of the note go too", "Fixed", "\n  Planned", QString("Planned\nFixed")},
        {"canonically equal texts match", QString::fromUtf8("Caf\u00e9"), QString::fromUtf8("Cafe\u0301"),
         std::nullopt},
        {"the answer is not trimmed here", " x ", "", QString(" x ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mergeCheckInAnswer(c.answer, c.note), c.expected);
    }
}

TEST(PreferNonBlank, KeepsTheFirstUnlessOnlyItIsBlank) {
    const struct {
        QString first, second, expected;
    } cases[] = {
        {"  ", "note", "note"},
        {"draft", "note", "draft"},
        {" \n", "\t", " \n"},
        {" draft ", "", " draft "},
        {"", "  note\n", "  note\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(preferNonBlank(c.first, c.second), c.expected) << c.first.toStdString();
}

} // namespace
