#include "checkin/FocusCheckInWindowRules.h"

#include <QStringView>
#include <initializer_list>

namespace velmora::FocusCheckInWindowRules {

namespace {

// Text tables. Entries are lower case and are compared with lower-cased text:
// contains = plain substring, equals = whole text, beginsWith = prefix. None
// folds diacritics or widths.

constexpr QStringView browserNeedles[] = {
    u"chrome", u"safari", u"firefox", u"edge", u"brave", u"arc",
};
// Browsers whose Linux IDs and names carry none of the needles above.
constexpr QStringView linuxBrowserNeedles[] = {
    u"chromium",
};

constexpr QStringView meetingNeedles[] = {
    u"meeting",     u"in call",       u"in-call",          u"video call",
    u"voice call",  u"ongoing call",  u"call with",        u"huddle",
    u"mini window", u"call controls", u"meeting controls", u"zoom workplace meeting",
};

constexpr QStringView zoomMeetingTitles[] = {
    u"zoom meeting",
    u"zoom webinar",
};

constexpr QStringView systemInterfaceBundleIDs[] = {
    u"com.apple.controlcenter",
    u"com.apple.systemuiserver",
    u"com.apple.screencaptureui",
    u"com.apple.replayd",
};

constexpr QStringView systemInterfaceOwnerNames[] = {
    u"control center",
    u"systemuiserver",
    u"screencaptureui",
    u"replayd",
};

// "you're sharing" uses the plain ASCII apostrophe.
constexpr QStringView sharingNeedles[] = {
    u"stop sharing",     u"you are sharing", u"you're sharing",     u"screen sharing",
    u"sharing your screen", u"screen recording", u"stop recording", u"sharing toolbar",
    u"screensharing",    u"recording controls", u"sharing control bar",
};

// The bars and indicator windows that browsers and meeting clients put up
// on Linux while they share: the browser's "<site> is sharing …" bar (it
// names a window or a tab as well as the screen) and the indicator window a
// browser opens during a capture.
constexpr QStringView linuxSharingNeedles[] = {
    u"is sharing a window", u"is sharing a tab", u"is sharing this tab", u"is sharing your entire screen",
    u"sharing indicator",
};

// Looked for in the titles of system interface windows only.
constexpr QStringView captureNeedles[] = {
    u"video conference",
    u"videoconference",
    u"screen capture",
};
// The desktop portal's dialogs where the user picks what to share: its
// screen-cast chooser is the system's capture interface on Linux.
constexpr QStringView linuxSystemInterfaceIDs[] = {
    u"xdg-desktop-portal-gnome",
    u"xdg-desktop-portal-gtk",
    u"xdg-desktop-portal-kde",
    u"org.freedesktop.impl.portal.desktop.kde",
    u"xdg-desktop-portal-hyprland",
    u"hyprland-share-picker",
};
constexpr QStringView linuxCaptureNeedles[] = {
    u"screen share", u"share screen", u"screencast", u"screen cast", u"choose what to share", u"select what to share",
};

// The meeting client's floating video window, on each platform it names it
// differently.
constexpr QStringView zoomFloatingVideoNeedles[] = {
    u"zoom_float_video_window",
    u"zoom_linux_float_video_window",
};
constexpr QStringView zoomProcessName = u"zoom.us";
constexpr QStringView webMeetingProductName = u"google meet";
constexpr QStringView webMeetingHostName = u"meet.google.com";
// A web meeting tab's title begins with the product's short name and a dash
// (en dash or hyphen-minus).
constexpr QStringView webMeetingTitlePrefixes[] = {
    u"meet \u2013",
    u"meet -",
};

constexpr QStringView zoomSharingToolbarTitle = u"as_toolbar";
// On Linux the meeting client also shows a preview of what it shares and a
// frame around the shared area, each a window of its own with these titles.
constexpr QStringView linuxZoomSharingTitles[] = {
    u"as_preview",
    u"cpt_frame_xcb_window",
};
constexpr QStringView zoomSharingToolbarNeedle = u"share_toolbar";
constexpr QStringView screenSharingAppBundleID = u"com.apple.screensharing";
constexpr QStringView faceTimeIdleTitle = u"facetime";

enum Family : unsigned {
    zoom = 1u << 0,
    teams = 1u << 1,
    webex = 1u << 2,
    faceTime = 1u << 3,
    slack = 1u << 4,
    discord = 1u << 5,
    recorder = 1u << 6,
};
enum class Field { bundleID, owner };
enum class Match { equals, contains, beginsWith };

struct IdentityRule {
    Family family;
    Field field;
    Match match;
    QStringView needle;
};

// Which app a window belongs to, by its owner's ID or name.
constexpr IdentityRule identityRules[] = {
    {zoom, Field::bundleID, Match::equals, u"us.zoom.xos"},
    {zoom, Field::owner, Match::contains, zoomProcessName},
    {teams, Field::bundleID, Match::beginsWith, u"com.microsoft.teams"},
    {teams, Field::owner, Match::contains, u"microsoft teams"},
    {webex, Field::bundleID, Match::contains, u"webex"},
    {webex, Field::owner, Match::contains, u"webex"},
    {faceTime, Field::bundleID, Match::equals, u"com.apple.facetime"},
    {faceTime, Field::owner, Match::equals, u"facetime"},
    {slack, Field::bundleID, Match::equals, u"com.tinyspeck.slackmacgap"},
    {slack, Field::owner, Match::equals, u"slack"},
    {discord, Field::bundleID, Match::beginsWith, u"com.hnc.discord"},
    {discord, Field::owner, Match::equals, u"discord"},
    {recorder, Field::bundleID, Match::equals, u"com.obsproject.obs-studio"},
    {recorder, Field::bundleID, Match::beginsWith, u"com.loom."},
    {recorder, Field::bundleID, Match::beginsWith, u"com.telestream.screenflow"},
};

// The same apps as packaged for Linux: desktop-file IDs of the distribution,
// Flatpak and Snap packages, and the names their windows report.
constexpr IdentityRule linuxIdentityRules[] = {
    {zoom, Field::bundleID, Match::equals, u"us.zoom.zoom"},
    {zoom, Field::bundleID, Match::equals, u"zoom"},
    {zoom, Field::bundleID, Match::equals, u"zoom-client_zoom-client"},
    {zoom, Field::owner, Match::equals, u"zoom"},
    {zoom, Field::owner, Match::equals, u"zoom workplace"},
    {teams, Field::bundleID, Match::equals, u"teams"},
    {teams, Field::bundleID, Match::equals, u"teams-insiders"},
    {teams, Field::bundleID, Match::equals, u"teams-for-linux"},
    {teams, Field::bundleID, Match::beginsWith, u"com.github.ismaelmartinez.teams_for_linux"},
    {teams, Field::owner, Match::equals, u"teams-for-linux"},
    {teams, Field::owner, Match::equals, u"teams for linux"},
    {slack, Field::bundleID, Match::equals, u"slack"},
    {slack, Field::bundleID, Match::equals, u"com.slack.slack"},
    {slack, Field::bundleID, Match::equals, u"slack_slack"},
    {discord, Field::bundleID, Match::equals, u"discord"},
    {discord, Field::bundleID, Match::equals, u"discord-ptb"},
    {discord, Field::bundleID, Match::equals, u"discord-canary"},
    {discord, Field::bundleID, Match::equals, u"discord_discord"},
    {discord, Field::bundleID, Match::beginsWith, u"com.discordapp.discord"},
    {recorder, Field::bundleID, Match::equals, u"com.obsproject.studio"},
    {recorder, Field::bundleID, Match::equals, u"obs"},
    {recorder, Field::bundleID, Match::equals, u"simplescreenrecorder"},
    {recorder, Field::bundleID, Match::equals, u"kazam"},
    {recorder, Field::bundleID, Match::equals, u"com.uploadedlobster.peek"},
    {recorder, Field::bundleID, Match::equals, u"io.github.seadve.kooha"},
    {recorder, Field::owner, Match::equals, u"obs studio"},
    {recorder, Field::owner, Match::equals, u"simplescreenrecorder"},
};

// Remote-desktop viewers and desktop-sharing servers: a window of one of
// them may mean that this screen is seen elsewhere, or that the user is
// looking at another, whatever its title says. Desktop-file IDs and the
// names their windows report, as the distributions ship them.
struct SharingAppRule {
    Field field;
    Match match;
    QStringView needle;
};
constexpr SharingAppRule screenSharingApps[] = {
    {Field::bundleID, Match::equals, u"org.remmina.remmina"},
    {Field::bundleID, Match::equals, u"remmina_remmina"},
    {Field::owner, Match::equals, u"remmina"},
    {Field::bundleID, Match::equals, u"vinagre"},
    {Field::bundleID, Match::equals, u"org.gnome.vinagre"},
    {Field::owner, Match::equals, u"remote desktop viewer"},
    {Field::bundleID, Match::equals, u"org.gnome.connections"},
    {Field::bundleID, Match::equals, u"org.kde.krdc"},
    {Field::owner, Match::equals, u"krdc"},
    {Field::bundleID, Match::equals, u"xtigervncviewer"},
    {Field::owner, Match::equals, u"tigervnc viewer"},
    {Field::owner, Match::equals, u"vncviewer"},
    {Field::bundleID, Match::equals, u"realvnc-vncviewer"},
    {Field::owner, Match::equals, u"vnc viewer"},
    {Field::owner, Match::equals, u"xfreerdp"},
    {Field::bundleID, Match::equals, u"x11vnc"},
    {Field::owner, Match::equals, u"x11vnc server"},
    {Field::bundleID, Match::equals, u"org.kde.krfb"},
    {Field::owner, Match::equals, u"krfb"},
};

bool matches(Match match, const QString &text, QStringView needle) {
    switch (match) {
    case Match::equals:
        return text == needle;
    case Match::contains:
        return text.contains(needle);
    case Match::beginsWith:
        return text.startsWith(needle);
    }
    return false;
}

template <typename Table>
bool containsAny(const QString &text, const Table &needles) {
    for (QStringView needle : needles)
        if (text.contains(needle))
            return true;
    return false;
}

template <typename Table>
bool equalsAny(const QString &text, const Table &entries) {
    for (QStringView entry : entries)
        if (text == entry)
            return true;
    return false;
}

template <typename Table>
bool beginsWithAny(const QString &text, const Table &prefixes) {
    for (QStringView prefix : prefixes)
        if (text.startsWith(prefix))
            return true;
    return false;
}

struct Classified {
    unsigned families = 0;
    bool browser = false;
    bool systemInterface = false;

    bool is(Family f) const { return (families & f) != 0; }
    bool meetingApp() const { return (families & (zoom | teams | webex | faceTime)) != 0; }
    bool chatApp() const { return (families & (slack | discord)) != 0; }
};

template <typename Rules>
void applyIdentityRules(const Rules &rules, const QString &b, const QString &o, Classified &c) {
    for (const IdentityRule &rule : rules)
        if (matches(rule.match, rule.field == Field::bundleID ? b : o, rule.needle))
            c.families |= rule.family;
}

bool isScreenSharingApp(const QString &b, const QString &o) {
    for (const SharingAppRule &rule : screenSharingApps)
        if (matches(rule.match, rule.field == Field::bundleID ? b : o, rule.needle))
            return true;
    return false;
}

Classified classify(const QString &b, const QString &o) {
    Classified c;
    applyIdentityRules(identityRules, b, o, c);
    applyIdentityRules(linuxIdentityRules, b, o, c);
    c.browser = containsAny(b, browserNeedles) || containsAny(o, browserNeedles)
        || containsAny(b, linuxBrowserNeedles) || containsAny(o, linuxBrowserNeedles);
    c.systemInterface = equalsAny(b, systemInterfaceBundleIDs) || equalsAny(o, systemInterfaceOwnerNames)
        || equalsAny(b, linuxSystemInterfaceIDs) || equalsAny(o, linuxSystemInterfaceIDs);
    return c;
}

} // namespace

FocusCheckInSignals signals(const QList<Window> &windows) {
    using S = FocusCheckInSignal;
    S meeting = S::clear;
    S sharing = S::clear;

    for (const Window &window : windows) {
        const QString b = window.bundleID.toLower();
        const QString o = window.owner.toLower();
        const QString t = window.title ? window.title->toLower().trimmed() : QString();
        const Classified c = classify(b, o);

        // Later steps win over earlier ones for the same window.
        if ((c.meetingApp() || c.chatApp()) && containsAny(t, meetingNeedles))
            meeting = S::active;
        if (c.is(faceTime) && !t.isEmpty() && t != faceTimeIdleTitle)
            meeting = S::uncertain;
        if (c.is(zoom) && (containsAny(t, zoomFloatingVideoNeedles) || equalsAny(t, zoomMeetingTitles)))
            meeting = S::active;
        if (c.browser
            && (t.contains(webMeetingProductName) || beginsWithAny(t, webMeetingTitlePrefixes)
                || t.contains(webMeetingHostName)))
            meeting = S::active;
        // A meeting client's untitled window is most often its call window.
        if (c.meetingApp() && t.isEmpty())
            meeting = S::uncertain;

        if (c.meetingApp() || c.chatApp() || c.browser || c.systemInterface || c.is(recorder)) {
            if (containsAny(t, sharingNeedles) || containsAny(t, linuxSharingNeedles))
                sharing = S::active;
            if (c.is(zoom)
                && (t == zoomSharingToolbarTitle || t.contains(zoomSharingToolbarNeedle)
                    || equalsAny(t, linuxZoomSharingTitles)))
                sharing = S::active;
            if (c.systemInterface && (containsAny(t, captureNeedles) || containsAny(t, linuxCaptureNeedles)))
                sharing = S::uncertain;
        }
        if (b == screenSharingAppBundleID || isScreenSharingApp(b, o))
            sharing = S::uncertain;
    }

    FocusCheckInSignals result;
    result.meeting = meeting;
    result.screenSharing = sharing;
    return result;
}

} // namespace velmora::FocusCheckInWindowRules
