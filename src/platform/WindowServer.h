#pragma once

#include <QList>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace velmora {

// One top-level window as the window manager lists it. Fields the desktop
// does not give stay absent, which is not the same as empty: a window with
// no title at all differs from one titled "".
struct WindowInfo {
    quint32 number = 0;               // the window's id; 0 when none
    std::optional<qint64> ownerPid;   // process that owns it
    std::optional<QString> ownerName; // the owning app's name
    QString bundleID;                 // desktop-file ID of the owning app; "" when unknown
    std::optional<QString> title;
    std::optional<int> layer;         // 0 = ordinary app window
    std::optional<QRectF> bounds;     // root coordinates, top-left origin
    bool isOnScreen = true;           // false: minimised, hidden or on another desktop
    // Where the screen may still show this window's pixels though the window
    // is no longer there (root coordinates): a popup hidden, destroyed or
    // moved leaves them until the windows there draw themselves again.
    QRegion residue;

    friend bool operator==(const WindowInfo &, const WindowInfo &) = default;
};

// Whose a window is and what it is called: what a reader of every window's
// owner and title needs, had for far fewer questions to the window manager
// than a WindowInfo. The fields mean what WindowInfo's of the same names do.
struct WindowLabel {
    quint32 number = 0;
    std::optional<qint64> ownerPid;
    std::optional<QString> ownerName;
    QString bundleID;
    std::optional<QString> title;

    friend bool operator==(const WindowLabel &, const WindowLabel &) = default;
};

enum class WindowListScope {
    onScreen, // what the user can see now
    all,      // every managed window, minimised, hidden and other desktops included
};

// The window manager's window list.
class WindowServer {
public:
    virtual ~WindowServer() = default;
    // Front to back; nullopt when no list can be had at all.
    virtual std::optional<QList<WindowInfo>> windowList(WindowListScope scope) const = 0;
    // The windows of windowList(WindowListScope::all), in its order, each
    // with only its owner and title; nullopt when no list can be had.
    virtual std::optional<QList<WindowLabel>> windowLabels() const = 0;
    // The window that has the input focus (_NET_ACTIVE_WINDOW), whatever its
    // size or type; nullopt when there is none or it cannot be read.
    virtual std::optional<WindowInfo> activeWindow() const { return std::nullopt; }
    // Every window the screen shows, front to back, whether the window
    // manager lists it or not (menus, popups and tooltips bypass it): each
    // with its app as far as it can be told (no ownerName and no bundleID
    // when it cannot) and the whole area it covers. A managed window is
    // listed under its own number. Popups that bypass the manager come with
    // their residue; those unmapped or destroyed come too while it lasts,
    // with isOnScreen false. nullopt when no list can be had.
    virtual std::optional<QList<WindowInfo>> screenStack() const { return windowList(WindowListScope::onScreen); }

    // Asks for the residue of the window `number` (as screenStack lists it)
    // to go: the windows there are made to draw themselves again, and from
    // here on screenStack lists the residue less what has been drawn there.
    // Until then it stays whole, however long.
    virtual void followResidue(quint32 number) const { Q_UNUSED(number); }
};

} // namespace velmora
