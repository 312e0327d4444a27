#include "platform/linux/RandrDisplays.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(RandrDisplays, OutputsSharingAPictureAreMirrors) {
    struct Case {
        const char *label;
        QList<RandrCrtcFacts> crtcs;
        QList<OnlineDisplay> expected;
    };
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 2560, 1440);
    const Case cases[] = {
        {"side by side", {{left, {"eDP-1"}}, {right, {"DP-1"}}},
         {{"eDP-1", QRectF(left), false}, {"DP-1", QRectF(right), false}}},
        {"one CRTC, two outputs", {{left, {"eDP-1", "HDMI-1"}}, {right, {"DP-1"}}},
         {{"eDP-1", QRectF(left), true}, {"HDMI-1", QRectF(left), true}, {"DP-1", QRectF(right), false}}},
        {"two CRTCs, one area", {{left, {"eDP-1"}}, {left, {"HDMI-1"}}, {right, {"DP-1"}}},
         {{"eDP-1", QRectF(left), true}, {"HDMI-1", QRectF(left), true}, {"DP-1", QRectF(right), false}}},
        {"overlapping is not mirroring", {{left, {"eDP-1"}}, {QRect(0, 0, 1280, 720), {"HDMI-1"}}},
         {{"eDP-1", QRectF(left), false}, {"HDMI-1", QRectF(0, 0, 1280, 720), false}}},
        {"nothing lit", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(randrOnlineDisplays(c.crtcs), c.expected);
    }
}

TEST(RandrDisplays, PrimaryScreenFirstAndMirrorsOnce) {
    const QRect a(0, 0, 1920, 1080), b(1920, 0, 2560, 1440), c(-1280, 0, 1280, 1024);
    EXPECT_EQ(randrScreens({{a, false}, {b, true}, {c, false}}),
              (QList<Screen>{{QRectF(b)}, {QRectF(a)}, {QRectF(c)}}));
    EXPECT_EQ(randrScreens({{a, false}, {a, false}, {b, false}}), (QList<Screen>{{QRectF(a)}, {QRectF(b)}}));
    EXPECT_EQ(randrScreens({{QRect(), true}, {a, false}}), (QList<Screen>{{QRectF(a)}}));
}

} // namespace

TEST(X11WorkArea, TheCurrentDesktopsEntryAndTheScreenWithinIt) {
    const QList<quint32> values{0, 25, 1440, 845, 0, 0, 1440, 900};
    EXPECT_EQ(x11WorkArea(values, 0), QRectF(0, 25, 1440, 845));
    EXPECT_EQ(x11WorkArea(values, 1), QRectF(0, 0, 1440, 900));
    EXPECT_EQ(x11WorkArea(values, 2), std::nullopt);
    EXPECT_EQ(x11WorkArea({0, 0, 0, 0}, 0), std::nullopt);
    EXPECT_EQ(x11WorkArea({0, 0, 10}, 0), std::nullopt);

    const Screen screen{QRectF(1440, 0, 1920, 1080)};
    EXPECT_EQ(visibleFrame(screen, QRectF(0, 0, 3360, 1050)), QRectF(1440, 0, 1920, 1050));
    EXPECT_EQ(visibleFrame(screen, std::nullopt), screen.frame);
    EXPECT_EQ(visibleFrame(screen, QRectF(0, 0, 1440, 900)), screen.frame); // does not meet it
}
