#include "checkin/FocusCheckInSystemSignals.h"
#include "checkin/SignalPrinting.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimMediaDevices.h"
#include "platform/sim/SimWindowServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::FocusCheckInSystemSignals;
using FocusCheckInWindowRules::Window;
using S = FocusCheckInSignal;

namespace {

constexpr qint64 ownPid = 4242;

TEST(MicrophoneSignal, DevicesAndFailures) {
    struct Case {
        const char *name;
        std::optional<QList<SimAudioDevice>> devices;
        S expected;
    };
    const Case cases[] = {
        {"no devices", QList<SimAudioDevice>{}, S::clear},
        {"device list unreadable", std::nullopt, S::uncertain},
        {"running speakers only", QList<SimAudioDevice>{{"speakers", 0, true}}, S::clear},
        {"idle microphone", QList<SimAudioDevice>{{"speakers", 0, true}, {"mic", 2, false}}, S::clear},
        {"running microphone", QList<SimAudioDevice>{{"speakers", 0, false}, {"mic", 1, true}}, S::active},
        {"stream query failed, later microphone running",
         QList<SimAudioDevice>{{"odd", std::nullopt, false}, {"mic", 1, true}}, S::active},
        {"running query failed, later microphone running",
         QList<SimAudioDevice>{{"odd", 1, std::nullopt}, {"mic", 1, true}}, S::active},
        {"stream query failed, none running", QList<SimAudioDevice>{{"odd", std::nullopt, false}, {"mic", 1, false}},
         S::uncertain},
        {"running query failed, none running", QList<SimAudioDevice>{{"mic", 1, false}, {"odd", 1, std::nullopt}},
         S::uncertain},
        // An output-only device is never asked whether it runs, so a failing
        // running query there cannot matter.
        {"output device running query never asked", QList<SimAudioDevice>{{"speakers", 0, std::nullopt}}, S::clear},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimMediaDevices media;
        media.audio = c.devices;
        EXPECT_EQ(microphoneSignal(media), c.expected);
    }
}

TEST(MicrophoneSignal, StopsAtFirstRunningInputAndSkipsOutputs) {
    SimMediaDevices media;
    media.audio = QList<SimAudioDevice>{{"speakers", 0, true}, {"mic", 1, true}, {"usb", 1, true}};
    EXPECT_EQ(microphoneSignal(media), S::active);
    EXPECT_EQ(media.calls, (QStringList{"audioDevices", "audioInputStreamCount:speakers",
                                        "audioInputStreamCount:mic", "audioDeviceIsRunning:mic"}));
}

TEST(CameraSignal, DevicesAndFailures) {
    struct Case {
        const char *name;
        std::optional<QList<SimVideoDevice>> devices;
        S expected;
    };
    const Case cases[] = {
        {"no devices", QList<SimVideoDevice>{}, S::clear},
        {"device list unreadable", std::nullopt, S::uncertain},
        {"idle camera", QList<SimVideoDevice>{{"cam", false}}, S::clear},
        {"running camera", QList<SimVideoDevice>{{"cam", false}, {"usb", true}}, S::active},
        {"query failed, later camera running", QList<SimVideoDevice>{{"odd", std::nullopt}, {"cam", true}}, S::active},
        {"query failed, none running", QList<SimVideoDevice>{{"cam", false}, {"odd", std::nullopt}}, S::uncertain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimMediaDevices media;
        media.video = c.devices;
        EXPECT_EQ(cameraSignal(media), c.expected);
    }
}

TEST(CameraSignal, StopsAtFirstRunningCamera) {
    SimMediaDevices media;
    media.video = QList<SimVideoDevice>{{"cam", true}, {"usb", true}};
    EXPECT_EQ(cameraSignal(media), S::active);
    EXPECT_FALSE(media.calls.contains("videoDeviceIsRunning:usb"));
}

TEST(DisplayMirroringSignal, Displays) {
    struct Case {
        const char *name;
        std::optional<QList<OnlineDisplay>> online;
        S expected;
    };
    const Case cases[] = {
        {"one display", QList<OnlineDisplay>{{"a", QRectF(0, 0, 1920, 1080), false}}, S::clear},
        {"side by side",
         QList<OnlineDisplay>{{"a", QRectF(0, 0, 1920, 1080), false}, {"b", QRectF(1920, 0, 1920, 1080), false}},
         S::clear},
        {"mirrored",
         QList<OnlineDisplay>{{"a", QRectF(0, 0, 1920, 1080), true}, {"b", QRectF(0, 0, 1920, 1080), true}},
         S::active},
        {"no displays", QList<OnlineDisplay>{}, S::clear},
        {"list unreadable", std::nullopt, S::uncertain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimDisplays displays;
        displays.online = c.online;
        EXPECT_EQ(displayMirroringSignal(displays), c.expected);
    }
}

TEST(WindowSnapshot, EveryWindowButOursAndOwnerless) {
    SimWindowServer server;
    server.windows = QList<WindowInfo>{
        {.number = 1, .ownerPid = ownPid, .ownerName = "Velmora", .bundleID = "org.velmora.Velmora", .title = "Check-in"},
        {.number = 2, .ownerPid = std::nullopt, .ownerName = "ghost", .bundleID = "", .title = "Stop sharing"},
        {.number = 3, .ownerPid = 10, .ownerName = "Slack", .bundleID = "com.slack.Slack", .title = std::nullopt,
         .isOnScreen = false},
        {.number = 4, .ownerPid = 11, .ownerName = std::nullopt, .bundleID = "", .title = QString("")},
        {.number = 5, .ownerPid = qint64(1) << 40, .ownerName = "huge", .bundleID = "", .title = "x"},
    };
    const auto snapshot = windowSnapshot(server, ownPid);
    ASSERT_TRUE(snapshot);
    const QList<Window> expected{
        {"com.slack.Slack", "Slack", std::nullopt},
        {"", "", QString("")},
    };
    EXPECT_EQ(*snapshot, expected);
    EXPECT_EQ(server.calls, QStringList{"windowLabels"});
}

TEST(WindowSnapshot, AbsentWithoutWindowList) {
    SimWindowServer server;
    server.windows = std::nullopt;
    EXPECT_FALSE(windowSnapshot(server, ownPid));
}

TEST(CurrentSignals, AssemblesTheFourSignals) {
    const OnlineDisplay mirroredA{"a", QRectF(0, 0, 1920, 1080), true};
    const OnlineDisplay mirroredB{"b", QRectF(0, 0, 1920, 1080), true};
    const WindowInfo sharingBrowser{.number = 9, .ownerPid = 20, .ownerName = "Firefox", .bundleID = "firefox",
                                    .title = "Stop sharing"};
    const WindowInfo ownMeetingTitle{.number = 8, .ownerPid = ownPid, .ownerName = "zoom", .bundleID = "Zoom",
                                     .title = "Zoom Meeting"};
    struct Case {
        const char *name;
        std::optional<QList<WindowInfo>> windows;
        std::optional<QList<OnlineDisplay>> displays;
        FocusCheckInSignals expected;
    };
    const Case cases[] = {
        {"quiet", QList<WindowInfo>{}, QList<OnlineDisplay>{{"a", QRectF(0, 0, 10, 10), false}}, {}},
        {"own windows never count", QList<WindowInfo>{ownMeetingTitle}, QList<OnlineDisplay>{}, {}},
        {"no window list", std::nullopt, QList<OnlineDisplay>{},
         {.meeting = S::uncertain, .screenSharing = S::uncertain}},
        {"mirroring replaces clear sharing", QList<WindowInfo>{}, QList<OnlineDisplay>{mirroredA, mirroredB},
         {.screenSharing = S::active}},
        {"unreadable displays replace active sharing", QList<WindowInfo>{sharingBrowser}, std::nullopt,
         {.screenSharing = S::uncertain}},
        {"clear mirroring keeps window sharing", QList<WindowInfo>{sharingBrowser}, QList<OnlineDisplay>{},
         {.screenSharing = S::active}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimWindowServer windows;
        SimMediaDevices media;
        SimDisplays displays;
        windows.windows = c.windows;
        displays.online = c.displays;
        EXPECT_EQ(currentSignals(windows, media, displays, ownPid), c.expected);
    }
}

TEST(CurrentSignals, MicrophoneAndCameraComeFromTheirProbes) {
    SimWindowServer windows;
    SimMediaDevices media;
    SimDisplays displays;
    media.audio = std::nullopt;
    media.video = QList<SimVideoDevice>{{"cam", true}};
    const FocusCheckInSignals s = currentSignals(windows, media, displays, ownPid);
    EXPECT_EQ(s, (FocusCheckInSignals{.microphone = S::uncertain, .camera = S::active}));
    EXPECT_EQ(windows.calls, QStringList{"windowLabels"});
    EXPECT_EQ(displays.calls, QStringList{"onlineDisplays"});
}

} // namespace
