#include "capture/FrontWindow.h"

#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace velmora {

bool isSidePanel(const QRectF &rect, const QList<Screen> &screens) {
    if (screens.isEmpty())
        return false;
    QRectF screen = screens.first().frame;
    for (const Screen &s : screens) {
        if (s.frame.intersects(rect)) {
            screen = s.frame;
            break;
        }
    }
    if (!(screen.width() > 0) || !(screen.height() > 0))
        return false;
    if (rect.width() > sidePanelMaxWidthShare * screen.width())
        return false;
    if (rect.height() > sidePanelMaxHeightShare * screen.height())
        return false;
    const double band = sidePanelEdgeBandShare * screen.width();
    if (rect.right() <= screen.left() + band)
        return true;
    return rect.left() >= screen.right() - band;
}

bool isSidePanel(const QRectF &rect, const Displays &displays) { return isSidePanel(rect, displays.screens()); }

bool isQualifyingWindow(const WindowInfo &window, const QList<Screen> &screens) {
    if (window.layer && *window.layer != 0)
        return false;
    if (!window.bounds)
        return false;
    const QRectF &b = *window.bounds;
    if (!(b.width() > minimumWindowSide) || !(b.height() > minimumWindowSide))
        return false;
    return !isSidePanel(b, screens);
}

std::optional<FrontWindow> frontWindowInfo(const Platform &platform, qint64 pid) {
    const std::optional<QList<WindowInfo>> list = platform.windows->windowList(WindowListScope::onScreen);
    if (!list)
        return std::nullopt;
    std::optional<QList<Screen>> screens; // read once, and only when a window needs it
    for (const WindowInfo &w : *list) {
        if (w.ownerPid != pid)
            continue;
        if (!screens)
            screens = platform.displays->screens();
        if (isQualifyingWindow(w, *screens))
            return FrontWindow{w.title.value_or(QString()), w.number};
    }
    return std::nullopt;
}

std::optional<QString> frontWindowTitleFallback(const Platform &platform, qint64 pid) {
    const std::optional<WindowInfo> active = platform.windows->activeWindow();
    if (!active || active->ownerPid != pid || !active->title)
        return std::nullopt;
    const QString title = active->title->trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

FrontmostInfo frontmostInfoOf(const Platform &platform, const FrontApplication &app) {
    FrontmostInfo info;
    info.appName = app.name.isEmpty() ? QStringLiteral("Unknown") : app.name;
    info.bundleID = app.bundleID;
    if (const auto window = frontWindowInfo(platform, app.pid)) {
        info.windowTitle = window->title;
        info.windowID = window->number;
    } else {
        info.windowTitle = frontWindowTitleFallback(platform, app.pid).value_or(QString());
    }
    return info;
}

std::optional<FrontmostInfo> currentFrontmostInfo(const Platform &platform) {
    const std::optional<FrontApplication> app = platform.workspace->frontmostApplication();
    if (!app)
        return std::nullopt;
    return frontmostInfoOf(platform, *app);
}

} // namespace velmora
