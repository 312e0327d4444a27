#pragma once

#include "platform/WindowServer.h"

#include <QHash>
#include <QMargins>
#include <QMutex>
#include <QRect>
#include <QSet>

namespace velmora {

class AppIdentityResolver;
class X11Connection;
class X11Display;

// The window types a window manager tells apart (_NET_WM_WINDOW_TYPE).
enum class X11WindowKind {
    none, // no type given: an ordinary window
    normal,
    dialog,
    desktop,
    dock,
    toolbar,
    menu,
    utility,
    splash,
    dropdownMenu,
    popupMenu,
    tooltip,
    notification,
    combo,
    dnd,
};

// What the X server says about one managed window.
struct X11WindowFacts {
    quint32 id = 0;
    bool viewable = false;              // mapped, and every ancestor too
    bool hidden = false;                // _NET_WM_STATE_HIDDEN (minimised, shaded)
    bool above = false;                 // _NET_WM_STATE_ABOVE
    std::optional<quint32> desktop;     // _NET_WM_DESKTOP; 0xFFFFFFFF = every desktop
    X11WindowKind kind = X11WindowKind::none;
    std::optional<QRect> geometry;      // the X window, root coordinates
    std::optional<QMargins> clientShadow; // _GTK_FRAME_EXTENTS
    std::optional<QString> title;
    std::optional<qint64> pid;
};

// 0 for ordinary app windows and dialogs; kept above, docks, menus, tooltips
// and the like get the (non-zero) level they float at.
int x11WindowLayer(X11WindowKind kind, bool above);
// Visible now: viewable, not hidden, and on the current desktop (or all).
bool x11WindowIsOnScreen(const X11WindowFacts &facts, std::optional<quint32> currentDesktop);
// The window's own area: the X window less the shadow the client draws.
QRect x11WindowBounds(const QRect &geometry, const std::optional<QMargins> &clientShadow);
// The listing of one window, the owning app's name and ID left to the caller.
WindowInfo x11WindowInfo(const X11WindowFacts &facts, std::optional<quint32> currentDesktop);

// The window manager's list (EWMH), front to back, on a connection of our own.
class X11WindowServer final : public WindowServer {
public:
    X11WindowServer(const X11Display &display, const AppIdentityResolver &identity);
    std::optional<QList<WindowInfo>> windowList(WindowListScope scope) const override;
    // The same windows asked only what tells their owner and title: one
    // question each for the title (two for one titled the old way), one for
    // every window's client pid, all sent with the question for the list
    // itself for the windows the last listing found; a second round only
    // for what that left open (a window new since, a pid the server could
    // not tell, the hints of an app not known yet).
    std::optional<QList<WindowLabel>> windowLabels() const override;
    std::optional<WindowInfo> activeWindow() const override;
    // The root's viewable children in stacking order, override-redirect ones
    // included; a manager's frame is listed as the client inside it (found by
    // WM_STATE) with the frame's whole area. Unmapped override-redirect
    // children are listed too while they have a residue, not on screen, and
    // in front of everything those destroyed with a residue left (gone, not
    // on screen, with the app of their client as last seen on one of its
    // windows).
    std::optional<QList<WindowInfo>> screenStack() const override;
    // Through the connection's popup traces (X11Connection::followPopupResidue).
    void followResidue(quint32 number) const override;

private:
    QList<WindowInfo> describe(const X11Connection &x, const QList<quint32> &windows,
                               std::optional<quint32> currentDesktop, bool onScreenOnly) const;
    // The destroyed popups with a residue, as screenStack lists them.
    QList<WindowInfo> destroyedPopups(const X11Connection &x) const;

    const X11Display &m_display;
    const AppIdentityResolver &m_identity;
    // What the last windowLabels found: its windows, front to back, and
    // those that had only an old-style title (WM_NAME).
    struct LastLabelled {
        QList<quint32> order;
        QSet<quint32> oldStyleTitles;
    };
    mutable QMutex m_labelsMutex;
    mutable LastLabelled m_lastLabelled;
    // The app last seen on a window of each process: a destroyed popup can
    // no longer be asked for its own hints.
    mutable QMutex m_appsMutex;
    mutable QHash<qint64, std::pair<std::optional<QString>, QString>> m_appByPid;
};

} // namespace velmora
