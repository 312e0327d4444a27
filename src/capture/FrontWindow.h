#pragma once

#include "core/FrontmostInfo.h"
#include "platform/Displays.h"
#include "platform/Workspace.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace velmora {

class Displays;
struct Platform;
struct WindowInfo;

// A window counts as an app's window only when it is larger than this, in
// both directions (strictly).
inline constexpr double minimumWindowSide = 80.0;

// The side-panel rule: a window at most this share of its screen's width
// wide and of its height tall that lies wholly within the leftmost or
// rightmost edge band is a panel docked to the edge (sidebar, palette), not
// the app's front window.
inline constexpr double sidePanelMaxWidthShare = 0.24;
inline constexpr double sidePanelMaxHeightShare = 0.4;
inline constexpr double sidePanelEdgeBandShare = 0.2;

// The front window found in the window list.
struct FrontWindow {
    QString title;      // "" when the window has none
    quint32 number = 0; // 0 when the list gives none

    friend bool operator==(const FrontWindow &, const FrontWindow &) = default;
};

// Is `rect` (root coordinates) a side panel? It is judged against the first
// of `screens` it intersects, else the first screen (the main one); with no
// screens, or a screen without area, it is not.
bool isSidePanel(const QRectF &rect, const QList<Screen> &screens);
bool isSidePanel(const QRectF &rect, const Displays &displays);

// Could this window-list entry be an app's front window? Layer absent or 0,
// bounds known, larger than minimumWindowSide both ways and not a side panel.
bool isQualifyingWindow(const WindowInfo &window, const QList<Screen> &screens);

// The front-most qualifying on-screen window of process `pid`, or none.
// Reads the window list afresh.
std::optional<FrontWindow> frontWindowInfo(const Platform &platform, qint64 pid);

// The title of the focused window when process `pid` owns it, trimmed; none
// when there is no such window or its title is empty. Stands in for the
// window list when that offers no window of the front app.
std::optional<QString> frontWindowTitleFallback(const Platform &platform, qint64 pid);

// `app` and its front window now (the window list's, else the focused window
// when `app` owns it). Main thread.
FrontmostInfo frontmostInfoOf(const Platform &platform, const FrontApplication &app);

// The front application and its front window now; none when no application
// is in front. Main thread.
std::optional<FrontmostInfo> currentFrontmostInfo(const Platform &platform);

} // namespace velmora
