#include "checkin/FocusCheckInWindowRules.h"
#include "checkin/SignalPrinting.h"

#include <gtest/gtest.h>

using namespace velmora;
using FocusCheckInWindowRules::Window;
using S = FocusCheckInSignal;

namespace {

Window titled(const char *bundleID, const char *owner, const QString &title) {
    return Window{QString::fromUtf8(bundleID), QString::fromUtf8(owner), title};
}
Window untitled(const char *bundleID, const char *owner) {
    return Window{QString::fromUtf8(bundleID), QString::fromUtf8(owner), std::nullopt};
}

const char *const zoomMac = "us.zoom.xos";
const char *const teamsMac = "com.microsoft.teams2";
const char *const faceTimeMac = "com.apple.FaceTime";
const char *const slackMac = "com.tinyspeck.slackmacgap";
const char *const chromeMac = "com.google.Chrome";

struct Case {
    const char *name;
    QList<Window> windows;
    S meeting;
    S screenSharing;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class WindowRules : public testing::TestWithParam<Case> {};

TEST_P(WindowRules, SignalsOfSnapshot) {
    const Case &c = GetParam();
    const FocusCheckInSignals signals = FocusCheckInWindowRules::signals(c.windows);
    EXPECT_EQ(signals.meeting, c.meeting);
    EXPECT_EQ(signals.screenSharing, c.screenSharing);
    EXPECT_EQ(signals.microphone, S::clear);
    EXPECT_EQ(signals.camera, S::clear);
}

const Case meetingCases[] = {
    {"empty snapshot", {}, S::clear, S::clear},
    {"zoom meeting title", {titled(zoomMac, "zoom.us", "Zoom Meeting")}, S::active, S::clear},
    {"zoom webinar title", {titled(zoomMac, "zoom.us", "Zoom Webinar")}, S::active, S::clear},
    {"zoom title with meeting needle", {titled(zoomMac, "zoom.us", "Zoom Meeting 40 minutes")}, S::active, S::clear},
    {"zoom home window", {titled(zoomMac, "zoom.us", "Zoom Workplace")}, S::clear, S::clear},
    {"zoom by owner name only", {titled("", "zoom.us", "Zoom Meeting")}, S::active, S::clear},
    {"zoom floating video", {titled(zoomMac, "zoom.us", "zoom_float_video_window")}, S::active, S::clear},
    {"title lower-cased and trimmed", {titled(zoomMac, "zoom.us", "  ZOOM MEETING \n")}, S::active, S::clear},
    {"facetime idle title", {titled(faceTimeMac, "FaceTime", "FaceTime")}, S::clear, S::clear},
    {"facetime with a person", {titled(faceTimeMac, "FaceTime", "Ana Silva")}, S::uncertain, S::clear},
    {"facetime untitled", {untitled(faceTimeMac, "FaceTime")}, S::uncertain, S::clear},
    {"facetime video call ends uncertain", {titled(faceTimeMac, "FaceTime", "Video call with Ana")}, S::uncertain,
     S::clear},
    {"teams empty title", {titled(teamsMac, "Microsoft Teams", "")}, S::uncertain, S::clear},
    {"teams blank title", {titled(teamsMac, "Microsoft Teams", " \t\n")}, S::uncertain, S::clear},
    {"teams untitled by owner", {untitled("", "Microsoft Teams")}, S::uncertain, S::clear},
    {"webex in call", {titled("Cisco-Systems.Spark", "Webex", "In call | Team sync")}, S::active, S::clear},
    {"slack huddle", {titled(slackMac, "Slack", "Huddle with Ana")}, S::active, S::clear},
    {"slack untitled", {untitled(slackMac, "Slack")}, S::clear, S::clear},
    {"discord voice call", {titled("com.hnc.Discord", "Discord", "Voice call - general")}, S::active, S::clear},
    {"browser meet en dash", {titled(chromeMac, "Google Chrome", QStringLiteral("Meet \u2013 abc-defg-hij"))},
     S::active, S::clear},
    {"browser meet hyphen", {titled(chromeMac, "Google Chrome", "Meet - abc-defg-hij")}, S::active, S::clear},
    {"browser meet host", {titled("org.mozilla.firefox", "Firefox", "meet.google.com/abc")}, S::active, S::clear},
    {"browser meet product", {titled("com.apple.Safari", "Safari", "Google Meet")}, S::active, S::clear},
    {"browser meeting notes", {titled(chromeMac, "Google Chrome", "Meeting notes")}, S::clear, S::clear},
    {"browser meet without dash", {titled(chromeMac, "Google Chrome", "Meetup events")}, S::clear, S::clear},
    {"editor meeting notes", {titled("com.apple.TextEdit", "TextEdit", "Meeting notes")}, S::clear, S::clear},
    {"recorder is no meeting app", {untitled("com.obsproject.obs-studio", "OBS")}, S::clear, S::clear},
    {"last window decides: uncertain",
     {titled(zoomMac, "zoom.us", "zoom meeting"), untitled(teamsMac, "Microsoft Teams")}, S::uncertain, S::clear},
    {"last window decides: active",
     {untitled(teamsMac, "Microsoft Teams"), titled(zoomMac, "zoom.us", "zoom meeting")}, S::active, S::clear},
    {"never back to clear",
     {untitled(teamsMac, "Microsoft Teams"), titled(zoomMac, "zoom.us", "Zoom Workplace"),
      titled("com.apple.TextEdit", "TextEdit", "Notes")},
     S::uncertain, S::clear},
};
INSTANTIATE_TEST_SUITE_P(Meeting, WindowRules, testing::ValuesIn(meetingCases));

const Case sharingCases[] = {
    {"browser stop sharing", {titled(chromeMac, "Google Chrome", "Stop sharing")}, S::clear, S::active},
    {"owner name merely containing a browser needle", {titled("com.apple.archiveutility", "Archive Utility",
                                                               "Stop sharing")},
     S::clear, S::active},
    {"ascii apostrophe", {titled(slackMac, "Slack", "You're sharing your screen")}, S::clear, S::active},
    {"zoom sharing toolbar", {titled(zoomMac, "zoom.us", "as_toolbar")}, S::clear, S::active},
    {"zoom share toolbar needle", {titled(zoomMac, "zoom.us", "share_toolbar_window")}, S::clear, S::active},
    {"teams has no toolbar rule", {titled(teamsMac, "Microsoft Teams", "as_toolbar")}, S::clear, S::clear},
    {"recorder", {titled("com.loom.desktop", "Loom", "Recording controls")}, S::clear, S::active},
    {"screen sharing app untitled", {untitled("com.apple.screensharing", "Screen Sharing")}, S::clear, S::uncertain},
    {"screen sharing app any title", {titled("com.apple.ScreenSharing", "Screen Sharing", "Stop sharing")},
     S::clear, S::uncertain},
    {"system interface capture", {titled("", "Control Center", "Screen Capture")}, S::clear, S::uncertain},
    {"system interface by id", {titled("com.apple.replayd", "", "Video conference")}, S::clear, S::uncertain},
    {"system interface sharing needle", {titled("com.apple.controlcenter", "", "Screen recording")}, S::clear,
     S::active},
    {"capture needle outside system interface", {titled(chromeMac, "Google Chrome", "Screen capture tips")},
     S::clear, S::clear},
    {"editor stop sharing", {titled("com.apple.TextEdit", "TextEdit", "Stop sharing")}, S::clear, S::clear},
    {"last window decides between active and uncertain",
     {titled(chromeMac, "Google Chrome", "Stop sharing"), titled("", "Control Center", "Screen Capture")},
     S::clear, S::uncertain},
    {"meeting and sharing from one window", {titled(zoomMac, "zoom.us", "Meeting controls - stop sharing")},
     S::active, S::active},
};
INSTANTIATE_TEST_SUITE_P(ScreenSharing, WindowRules, testing::ValuesIn(sharingCases));

// The same apps as Linux names them: desktop-file IDs (distribution, Flatpak,
// Snap) and the names their windows carry.
const Case linuxCases[] = {
    {"zoom flatpak", {titled("us.zoom.Zoom", "Zoom Workplace", "Zoom Meeting")}, S::active, S::clear},
    {"zoom desktop file", {untitled("Zoom", "Zoom")}, S::uncertain, S::clear},
    {"zoom snap", {titled("zoom-client_zoom-client", "", "")}, S::uncertain, S::clear},
    {"zoom by window class", {titled("", "zoom", "zoom_linux_float_video_window")}, S::active, S::clear},
    {"zoom sharing toolbar", {titled("us.zoom.Zoom", "zoom", "as_toolbar")}, S::clear, S::active},
    {"zoom-like names are not zoom", {titled("zoomit", "ZoomIt", "")}, S::clear, S::clear},
    {"teams flatpak untitled", {titled("com.microsoft.Teams", "", "")}, S::uncertain, S::clear},
    {"teams for linux", {titled("teams-for-linux", "Teams for Linux", "Meeting with Ana | Microsoft Teams")},
     S::active, S::clear},
    {"teams for linux flatpak", {untitled("com.github.IsmaelMartinez.teams_for_linux", "")}, S::uncertain, S::clear},
    {"slack flatpak huddle", {titled("com.slack.Slack", "", "Huddle with Ana")}, S::active, S::clear},
    {"slack snap", {titled("slack_slack", "", "Stop sharing")}, S::clear, S::active},
    {"discord flatpak", {titled("com.discordapp.Discord", "", "Voice call - general")}, S::active, S::clear},
    {"discord desktop file", {titled("discord", "", "You are sharing")}, S::clear, S::active},
    {"obs", {titled("com.obsproject.Studio", "OBS Studio", "Stop recording")}, S::clear, S::active},
    {"chromium meet", {titled("chromium", "Chromium", QStringLiteral("Meet \u2013 abc-defg-hij"))}, S::active,
     S::clear},
    {"chromium flatpak sharing", {titled("org.chromium.Chromium", "", "Stop sharing")}, S::clear, S::active},
    {"google chrome meet", {titled("google-chrome", "Google Chrome", "Meet - abc")}, S::active, S::clear},
    {"firefox esr meet", {titled("firefox-esr", "Firefox ESR", "meet.google.com")}, S::active, S::clear},
    {"firefox flatpak sharing", {titled("org.mozilla.firefox", "", "Sharing your screen")}, S::clear, S::active},
    {"linux editor", {titled("org.gnome.TextEditor", "Text Editor", "Meeting notes - stop sharing")}, S::clear,
     S::clear},
};
INSTANTIATE_TEST_SUITE_P(Linux, WindowRules, testing::ValuesIn(linuxCases));

// How screen sharing shows itself on a Linux desktop: the browsers' sharing
// bars and indicator, the meeting client's share windows, the portal's
// chooser and the screen recorders.
const Case linuxSharingCases[] = {
    {"chromium sharing the screen", {titled("chromium", "Chromium", "meet.google.com is sharing your screen.")},
     S::active, S::active},
    {"chrome sharing a window", {titled("google-chrome", "Google Chrome", "app.example.org is sharing a window.")},
     S::clear, S::active},
    {"chrome sharing a tab", {titled("google-chrome", "Google Chrome", "app.example.org is sharing this tab.")},
     S::clear, S::active},
    {"chromium sharing the entire screen",
     {titled("chromium", "Chromium", "app.example.org is sharing your entire screen.")}, S::clear, S::active},
    {"firefox sharing indicator", {titled("firefox-esr", "Firefox ESR", "Firefox — Sharing Indicator")},
     S::clear, S::active},
    {"firefox indicator by window class", {titled("", "firefox", "Firefox - Sharing Indicator")}, S::clear,
     S::active},
    {"zoom share preview", {titled("us.zoom.Zoom", "zoom", "as_preview")}, S::clear, S::active},
    {"zoom shared area frame", {titled("", "zoom", "cpt_frame_xcb_window")}, S::clear, S::active},
    {"frame title from another app", {titled("", "xterm", "cpt_frame_xcb_window")}, S::clear, S::clear},
    {"portal chooser", {titled("xdg-desktop-portal-gnome", "Portal", "Screen Share")}, S::clear, S::uncertain},
    {"kde portal chooser", {titled("org.freedesktop.impl.portal.desktop.kde", "", "Screen Sharing")}, S::clear,
     S::active},
    {"portal file chooser", {titled("xdg-desktop-portal-gnome", "Portal", "Open File")}, S::clear, S::clear},
    {"screen recorder", {titled("simplescreenrecorder", "SimpleScreenRecorder", "Stop recording")}, S::clear,
     S::active},
    {"sharing words in an editor", {titled("org.gnome.TextEditor", "Text Editor", "Firefox Sharing Indicator.txt")},
     S::clear, S::clear},
};
INSTANTIATE_TEST_SUITE_P(LinuxSharing, WindowRules, testing::ValuesIn(linuxSharingCases));

// Remote-desktop viewers and desktop-sharing servers, whatever their titles
// say, by the IDs and window names they ship with.
const Case remoteDesktopCases[] = {
    {"remmina", {titled("org.remmina.Remmina", "Remmina", "Remmina Remote Desktop Client")}, S::clear, S::uncertain},
    {"remmina snap", {untitled("remmina_remmina", "")}, S::clear, S::uncertain},
    {"vinagre", {titled("vinagre", "Remote Desktop Viewer", "office-pc")}, S::clear, S::uncertain},
    {"connections", {titled("org.gnome.Connections", "Connections", "Connections")}, S::clear, S::uncertain},
    {"krdc", {titled("org.kde.krdc", "KRDC", "KRDC")}, S::clear, S::uncertain},
    {"krdc by window class", {titled("", "krdc", "office-pc")}, S::clear, S::uncertain},
    {"tigervnc viewer", {titled("xtigervncviewer", "TigerVNC Viewer", "office-pc:1 - TigerVNC")}, S::clear,
     S::uncertain},
    {"tightvnc viewer", {titled("", "Vncviewer", "TightVNC: office-pc")}, S::clear, S::uncertain},
    {"realvnc viewer", {titled("realvnc-vncviewer", "VNC Viewer", "office-pc")}, S::clear, S::uncertain},
    {"freerdp", {titled("", "xfreerdp", "FreeRDP: office-pc")}, S::clear, S::uncertain},
    {"x11vnc", {titled("x11vnc", "X11VNC Server", "tkx11vnc")}, S::clear, S::uncertain},
    {"krfb", {titled("org.kde.krfb", "Krfb", "Desktop Sharing")}, S::clear, S::uncertain},
    {"a viewer after an active share",
     {titled("chromium", "Chromium", "app.example.org is sharing a window."), untitled("org.kde.krfb", "krfb")},
     S::clear, S::uncertain},
    {"names alike", {titled("org.example.remminaplugin", "Remmina Notes", "krdc")}, S::clear, S::clear},
};
INSTANTIATE_TEST_SUITE_P(RemoteDesktop, WindowRules, testing::ValuesIn(remoteDesktopCases));

} // namespace
