#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QRegion>

#include <xcb/xcb.h>

#include <optional>

namespace velmora {

// Where top-level popups (windows that bypass the window manager, children
// of the root) have left their pixels. Without a compositing manager a popup
// hidden, destroyed or moved leaves its pixels on the screen until the
// windows there draw themselves again, however long that takes (a hung app
// never does): that area is the popup's residue. It is kept from the root's
// structure events, handed in as they are read, and made smaller by what the
// server reports drawn since (drawn), which only counts for a residue that
// was there before the report began: the drawing reported with a residue's
// own going may be the popup's own. Bounded, and safe to use from any thread.
class X11PopupTraces {
public:
    // A destroyed popup whose residue is left.
    struct Gone {
        xcb_window_t window = XCB_WINDOW_NONE;
        QRegion residue; // root coordinates
        // Its client's process, once asked (the window is gone, the client
        // may go too).
        std::optional<qint64> pid;
        bool pidAsked = false;
    };

    // Windows of `ownIdBase` under `ownIdMask` are the reader's own and
    // are not followed.
    X11PopupTraces(xcb_window_t root, uint32_t ownIdBase, uint32_t ownIdMask)
        : m_root(root), m_ownIdBase(ownIdBase), m_ownIdMask(ownIdMask) {}

    // Takes in one event; events of any other kind are ignored.
    void note(const xcb_generic_event_t *event);
    // A popup found among the root's children in a reply to the request
    // numbered `sequence`. One no event told of (there before the events
    // were followed) has an unknown past: when hidden, where it is counts as
    // its residue.
    void seen(xcb_window_t window, const QRect &area, bool mapped, uint32_t sequence);

    // The residue of a popup that is still there (shown or hidden).
    QRegion residue(xcb_window_t window) const;
    // The destroyed popups with a residue, newest first.
    QList<Gone> destroyed() const;
    void setPid(xcb_window_t window, std::optional<qint64> pid);

    // Someone wants the residue of `window` (still there or destroyed) to
    // go: the area the windows there are to draw anew, when that has not
    // been asked since the residue last grew; empty otherwise.
    QRegion follow(xcb_window_t window);
    // The server has reported `area` drawn between its previous report and
    // the request numbered `sequence` (the first report: nothing drawn
    // before it). Residues from before the previous report lose that area;
    // those from before `sequence` count from here on.
    void drawn(const QRegion &area, uint32_t sequence);
    // Reports stopped: nothing drawn counts until they start again.
    void stopDrawnReports();
    // A residue someone follows is left: drawing is worth reporting.
    bool anyFollowed() const;

    static constexpr qsizetype maxKnown = 4096;
    static constexpr qsizetype maxDestroyed = 256;

private:
    struct Trace {
        QRegion residue;
        uint32_t since = 0;    // the event that last made it grow
        bool counts = false;   // drawing reported from now on takes from it
        bool followed = false; // asked to go since it last grew
    };
    struct Popup {
        QRect area; // root coordinates, border included
        bool mapped = false;
        Trace trace;
    };
    struct Destroyed {
        Gone gone;
        Trace trace;
    };

    bool isOwn(xcb_window_t window) const { return (window & ~m_ownIdMask) == m_ownIdBase; }
    static void grow(Trace &trace, const QRegion &area, uint32_t sequence);
    // The popup leaves the root: a residue it left is kept on its own.
    void forget(QHash<xcb_window_t, Popup>::iterator it, uint32_t sequence);
    Trace *traceOf(xcb_window_t window);

    const xcb_window_t m_root;
    const uint32_t m_ownIdBase;
    const uint32_t m_ownIdMask;
    mutable QMutex m_mutex;
    QHash<xcb_window_t, Popup> m_known;
    QList<Destroyed> m_destroyed; // oldest first
};

} // namespace velmora
