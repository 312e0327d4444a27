#include "checkin/FocusCheckInGate.h"
#include "checkin/FocusCheckInSystemSignals.h"
#include "checkin/SignalPrinting.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimMediaDevices.h"
#include "platform/sim/SimWindowServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using S = FocusCheckInSignal;

namespace {

FocusCheckInSignal FocusCheckInSignals::*const fields[] = {
    &FocusCheckInSignals::microphone,
    &FocusCheckInSignals::camera,
    &FocusCheckInSignals::meeting,
    &FocusCheckInSignals::screenSharing,
};

TEST(FocusCheckInGate, AnySignalNotClearBlocksAndAllClearLetsThrough) {
    int calls = 0;
    FocusCheckInSignals reported;
    FocusCheckInGate gate{[&] {
        ++calls;
        return reported;
    }};
    EXPECT_FALSE(gate.shouldBlock());
    EXPECT_EQ(calls, 1);

    for (auto field : fields) {
        for (S value : {S::active, S::uncertain}) {
            reported = FocusCheckInSignals{};
            reported.*field = value;
            SCOPED_TRACE(testing::PrintToString(reported));
            calls = 0;
            EXPECT_TRUE(gate.shouldBlock());
            EXPECT_EQ(calls, 1);
        }
    }
}

TEST(FocusCheckInGate, WithoutSignalSourceBlocks) {
    EXPECT_TRUE(FocusCheckInGate{}.shouldBlock());
}

// A gate over the simulated desktop, as the check-in service wires it: a
// probe that cannot read its source keeps check-ins away like a detected one.
struct SimDesktop {
    SimWindowServer windows;
    SimMediaDevices media;
    SimDisplays displays;
    FocusCheckInGate gate{[this] {
        return FocusCheckInSystemSignals::currentSignals(windows, media, displays, 4242);
    }};
    // The service's gate: the cheapest probes first, the window list last.
    FocusCheckInGate firstBlocking{{}, [this] {
        return FocusCheckInSystemSignals::anyNotClear(windows, media, displays, 4242);
    }};
};

TEST(FocusCheckInGate, UnreadableOrActiveProbesBlockOverSimulatedDesktop) {
    struct Case {
        const char *name;
        std::function<void(SimDesktop &)> script;
        bool blocks;
    };
    const Case cases[] = {
        {"quiet desktop", [](SimDesktop &) {}, false},
        {"quiet desktop with idle devices",
         [](SimDesktop &d) {
             d.media.audio = QList<SimAudioDevice>{{"speakers", 0, true}, {"mic", 1, false}};
             d.media.video = QList<SimVideoDevice>{{"cam", false}};
         },
         false},
        {"no window list", [](SimDesktop &d) { d.windows.windows = std::nullopt; }, true},
        {"audio device list unreadable", [](SimDesktop &d) { d.media.audio = std::nullopt; }, true},
        {"microphone query fails",
         [](SimDesktop &d) { d.media.audio = QList<SimAudioDevice>{{"mic", 1, std::nullopt}}; }, true},
        {"microphone running", [](SimDesktop &d) { d.media.audio = QList<SimAudioDevice>{{"mic", 1, true}}; }, true},
        {"camera list unreadable", [](SimDesktop &d) { d.media.video = std::nullopt; }, true},
        {"camera running", [](SimDesktop &d) { d.media.video = QList<SimVideoDevice>{{"cam", true}}; }, true},
        {"display list unreadable", [](SimDesktop &d) { d.displays.online = std::nullopt; }, true},
        {"mirrored displays",
         [](SimDesktop &d) {
             d.displays.online = QList<OnlineDisplay>{{"a", QRectF(0, 0, 1920, 1080), true},
                                                      {"b", QRectF(0, 0, 1920, 1080), true}};
         },
         true},
        {"meeting window",
         [](SimDesktop &d) {
             d.windows.windows = QList<WindowInfo>{{.number = 7, .ownerPid = 99, .ownerName = "zoom",
                                                    .bundleID = "us.zoom.Zoom", .title = "Zoom Meeting"}};
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop desktop;
        c.script(desktop);
        EXPECT_EQ(desktop.gate.shouldBlock(), c.blocks);

        // Reading until the first probe that blocks decides the same, and
        // reads the window list (the costliest) only when the devices and
        // displays let the prompt through.
        SimDesktop lazy;
        c.script(lazy);
        EXPECT_EQ(lazy.firstBlocking.shouldBlock(), c.blocks);
        const bool blockedByWindows = QByteArray(c.name).contains("window");
        EXPECT_EQ(lazy.windows.calls.isEmpty(), c.blocks && !blockedByWindows);
    }
}

} // namespace
