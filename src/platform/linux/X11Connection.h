#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QString>

#include "platform/linux/X11PopupTraces.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace velmora {

// Frees an xcb reply (or error) with free(), as xcb wants.
struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// Waits for the reply to `cookie`; nullptr when the server answered with an
// error (a window gone meanwhile, say), which is dropped.
template <class Reply, class Cookie, class Fn>
XcbReply<Reply> xcbReply(xcb_connection_t *c, Cookie cookie, Fn replyFn) {
    xcb_generic_error_t *error = nullptr;
    XcbReply<Reply> reply(replyFn(c, cookie, &error));
    std::free(error);
    return reply;
}

// The atoms the platform layer reads, interned once per connection.
enum class X11Atom {
    netClientListStacking,
    netClientList,
    netCurrentDesktop,
    netActiveWindow,
    netWmDesktop,
    netWmState,
    netWmStateHidden,
    netWmStateAbove,
    netWmWindowType,
    netWmWindowTypeNormal,
    netWmWindowTypeDialog,
    netWmWindowTypeDesktop,
    netWmWindowTypeDock,
    netWmWindowTypeToolbar,
    netWmWindowTypeMenu,
    netWmWindowTypeUtility,
    netWmWindowTypeSplash,
    netWmWindowTypeDropdownMenu,
    netWmWindowTypePopupMenu,
    netWmWindowTypeTooltip,
    netWmWindowTypeNotification,
    netWmWindowTypeCombo,
    netWmWindowTypeDnd,
    netWmName,
    netWmPid,
    utf8String,
    compoundText,
    gtkFrameExtents,
    gtkApplicationId,
    kdeNetWmDesktopFile,
    netWorkarea,
    wmState,
    atSpiBus, // the accessibility bus's address, on the root
    compositingManager, // _NET_WM_CM_S<screen>
    count
};

// One connection of our own to the X server (never Qt's), with the root of
// its default screen, the atoms above and which optional extensions answer.
// xcb connections are thread-safe, and everything here is fixed once made,
// so one connection serves every thread.
class X11Connection {
public:
    // Connects to `display` ($DISPLAY when empty); nullptr when no server answers.
    static std::shared_ptr<X11Connection> open(const QByteArray &display = {});
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    xcb_connection_t *raw() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    QRect rootGeometry() const { return m_rootGeometry; }
    xcb_atom_t atom(X11Atom which) const { return m_atoms[static_cast<size_t>(which)]; }
    bool isBroken() const { return xcb_connection_has_error(m_connection) != 0; }

    // XRes 1.2 (client ids, hence the pid of a window's owner).
    bool hasResourcePids() const { return m_hasResourcePids; }
    // RandR 1.3 (screen resources, CRTCs, outputs) and 1.5 (monitors).
    bool hasRandr13() const { return m_randrMinor >= 3; }
    bool hasRandrMonitors() const { return m_randrMinor >= 5; }
    // RandR's notices of a changed screen, CRTC or output read so far (by
    // discardEvents); nullopt when the server sends us none. The server
    // writes a notice out with its answer to whoever made the change.
    std::optional<quint64> randrChanges() const;
    bool hasComposite() const { return m_hasComposite; }
    bool hasDpms() const { return m_hasDpms; }
    bool hasScreenSaver() const { return m_hasScreenSaver; }
    // DAMAGE 1.1 with XFixes 2 regions: what gets drawn on the screen can be told.
    bool hasDamage() const { return m_hasDamage; }

    // Reads the events that came: the root's structure events are noted
    // (popupTraces), the rest (keyboard mapping and the like, sent to every
    // client) dropped. Every user calls it before asking anything, so
    // nothing piles up.
    void discardEvents() const;

    // Where top-level popups left their pixels, as far as the events read so
    // far (discardEvents) and the drawing taken in (updatePopupResidues)
    // tell: under a server hold, after a reply, every change before the hold.
    X11PopupTraces &popupTraces() const { return *m_popupTraces; }
    // Takes in what has been drawn on the screen since the last time, while
    // a residue is followed (followPopupResidue); nothing to do otherwise.
    void updatePopupResidues() const;
    // Follows the residue of the popup `window`: the windows under it are
    // made to draw themselves again (their pixels may have come before we
    // looked), and from here on what is drawn there takes from it. Drawing
    // is followed only while a followed residue is left. Without DAMAGE
    // nothing happens: residues stay whole.
    void followPopupResidue(xcb_window_t window) const;

    // The owner of the compositing-manager selection is running now.
    bool compositingManagerRuns() const;

    // A property's raw reply; nullptr when the window is gone or the property absent.
    xcb_get_property_cookie_t requestProperty(xcb_window_t window, X11Atom property,
                                              xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY,
                                              quint32 maxLongs = 1024) const;
    XcbReply<xcb_get_property_reply_t> takeProperty(xcb_get_property_cookie_t cookie) const;

    // Typed readers over takeProperty's result.
    static std::optional<QList<quint32>> cardinals(const xcb_get_property_reply_t *reply);
    static std::optional<QByteArray> bytes(const xcb_get_property_reply_t *reply);

    // The pid of the client that made `window`, by XRes: ask for many
    // first, then take the answers. Without XRes the answer is nullopt.
    std::optional<xcb_res_query_client_ids_cookie_t> requestClientPid(xcb_window_t window) const;
    std::optional<qint64> takeClientPid(std::optional<xcb_res_query_client_ids_cookie_t> cookie) const;
    // The pids of the clients that made `windows`, in one question; the
    // answer maps clientOf(window) to the pid. Without XRes it is empty.
    std::optional<xcb_res_query_client_ids_cookie_t> requestClientPids(const QList<quint32> &windows) const;
    QHash<quint32, qint64> takeClientPids(std::optional<xcb_res_query_client_ids_cookie_t> cookie) const;
    // The client a window is of, as the server names clients: the part of
    // the window's id that the server hands out per client.
    quint32 clientOf(xcb_window_t window) const { return window & ~m_resourceIdMask; }

private:
    X11Connection() = default;

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    quint32 m_resourceIdMask = 0;
    QRect m_rootGeometry;
    std::array<xcb_atom_t, static_cast<size_t>(X11Atom::count)> m_atoms{};
    bool m_hasResourcePids = false;
    int m_randrMinor = -1;
    int m_randrFirstEvent = -1; // set while RandR's notices come to us
    mutable std::atomic<quint64> m_randrChanges{0};
    bool m_hasComposite = false;
    bool m_hasDpms = false;
    bool m_hasScreenSaver = false;
    bool m_hasDamage = false;
    std::unique_ptr<X11PopupTraces> m_popupTraces;
    // Following what is drawn on the screen: the DAMAGE object on the root
    // (none while no residue is followed) and the region it is read into.
    void takeDrawn() const;
    void redrawUnder(const QRect &area) const;
    mutable QMutex m_drawnMutex;
    mutable uint32_t m_damage = 0;
    mutable uint32_t m_drawnRegion = 0;
};

// The display the app runs on: one shared connection, opened on first use and
// opened again (at most every few seconds) after the server dropped it.
class X11Display {
public:
    explicit X11Display(QByteArray display = {}) : m_display(std::move(display)) {}
    // The live connection; nullptr when there is no X server to talk to.
    std::shared_ptr<X11Connection> connection() const;

private:
    QByteArray m_display;
    mutable QMutex m_mutex;
    mutable std::shared_ptr<X11Connection> m_connection;
    mutable std::optional<std::chrono::steady_clock::time_point> m_lastAttempt;
};

} // namespace velmora
