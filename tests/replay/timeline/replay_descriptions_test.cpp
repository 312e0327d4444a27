#include "replay/timeline/ReplayDescriptions.h"
#include "core/TimeTexts.h"
#include "replay/ReplayPrinting.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(ReplayDescriptions, MostlyNamesTheFirstShareAsGiven) {
    struct Case {
        QList<KindShare> mix;
        QString expected;
    } cases[] = {
        {{}, ""},
        {{{"coding", 4, 0.4}, {"ai", 6, 0.6}}, "Mostly Coding, 40%"},
        {{{"browsing", 1, 0.125}}, "Mostly Web, 13%"},
        {{{"ai", 1, 0.005}}, "Mostly AI, 1%"},
        {{{"reading", 1, 0.004}}, "Mostly Reading, 0%"},
        {{{" ", 1, 1.0}}, "Mostly Other, 100%"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mostlyDescription(c.mix), c.expected);
}

TEST(ReplayDescriptions, BreakdownRowSaysKindShareStillsAndTime) {
    EXPECT_EQ(kindRowAccessibilityText("browsing", 1, 0.25), "Web, 25%, 1 still, " + aboutDuration(30));
    EXPECT_EQ(kindRowAccessibilityText("coding", 0, 0), "Coding, 0%, 0 stills, " + aboutDuration(0));
    EXPECT_EQ(kindRowAccessibilityText("ai", 2, 0.5), "AI, 50%, 2 stills, " + aboutDuration(60));
    EXPECT_EQ(kindRowAccessibilityText("design", -3, 0.1), "Design, 10%, -3 stills, " + aboutDuration(0));
    EXPECT_EQ(aboutDuration(30), "about 30 seconds");
}
