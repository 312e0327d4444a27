#include "core/TextContrast.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(TextContrast, RatiosAsTheGuidelinesMeasureThem) {
    struct Case {
        const char *what;
        QColor a, b;
        double ratio;
    };
    const Case cases[] = {
        {"black on white", Qt::black, Qt::white, 21.0},
        {"either way round", Qt::white, Qt::black, 21.0},
        {"a colour on itself", QColor(0x33, 0x66, 0x99), QColor(0x33, 0x66, 0x99), 1.0},
        {"#777 on white, just short of 4.5", QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {"#767676 on white, just enough", QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {"disabled grey on a light window", QColor(0xbe, 0xbe, 0xbe), QColor(0xef, 0xef, 0xef), 1.61},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01) << c.what;
    EXPECT_EQ(composited(QColor(0, 0, 0, 128), Qt::white), QColor(0x7f, 0x7f, 0x7f));
}

TEST(TextContrast, ReadableOnChangesAColourOnlyAsFarAsItMust) {
    struct Case {
        const char *what;
        QColor colour, background, ink;
        bool unchanged;
    };
    QColor halfBlack(0, 0, 0, 128), halfWhite(255, 255, 255, 128);
    const Case cases[] = {
        {"already readable", QColor(0x40, 0x40, 0x40), Qt::white, Qt::black, true},
        {"half-transparent text on a light window", halfBlack, QColor(0xef, 0xef, 0xef), Qt::black, false},
        {"half-transparent text on a dark window", halfWhite, QColor(0x2b, 0x2b, 0x2e), Qt::white, false},
        {"green on light", QColor(0x2e, 0x9e, 0x44), QColor(0xef, 0xef, 0xef), Qt::black, false},
        {"orange on dark", QColor(0xb3, 0x5c, 0x00), QColor(0x2b, 0x2b, 0x2e), QColor(0xe8, 0xe8, 0xea), false},
        {"an ink that cannot reach it: black or white", QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80),
         QColor(0x90, 0x90, 0x90), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QColor readable = readableOn(c.colour, c.background, c.ink);
        EXPECT_GE(contrastRatio(readable, c.background), minimumTextContrast);
        EXPECT_EQ(readable.alpha(), 255);
        if (c.unchanged)
            EXPECT_EQ(readable, c.colour);
        else
            EXPECT_NE(readable, composited(c.ink, c.background)) << "stays a secondary tone, not the ink itself";
    }
}
