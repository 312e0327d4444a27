#include "platform/linux/X11WindowServer.h"

#include "platform/linux/AppIdentity.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowProperties.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace velmora {

namespace {

// Levels that floating windows sit at; only "not 0" matters to callers.
constexpr int kDesktopLayer = -1;
constexpr int kFloatingLayer = 3;
constexpr int kDockLayer = 20;
constexpr int kNotificationLayer = 25;
constexpr int kPopUpLayer = 101;
constexpr quint32 kAllDesktops = 0xFFFFFFFF;
// Longer lists than this are not a desktop anyone works on.
constexpr quint32 kMaxWindows = 65536;
// Processes whose app is kept for their destroyed popups, at most.
constexpr qsizetype kMaxKeptApps = 1024;

struct Requests {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t desktop, state, type, netName, name, shadow;
    X11OwnerPidRequest owner;
    X11AppHintsRequest appHints;
};


X11WindowKind kindOf(const X11Connection &x, const QList<quint32> &types) {
    const std::pair<X11Atom, X11WindowKind> known[] = {
        {X11Atom::netWmWindowTypeNormal, X11WindowKind::normal},
        {X11Atom::netWmWindowTypeDialog, X11WindowKind::dialog},
        {X11Atom::netWmWindowTypeDesktop, X11WindowKind::desktop},
        {X11Atom::netWmWindowTypeDock, X11WindowKind::dock},
        {X11Atom::netWmWindowTypeToolbar, X11WindowKind::toolbar},
        {X11Atom::netWmWindowTypeMenu, X11WindowKind::menu},
        {X11Atom::netWmWindowTypeUtility, X11WindowKind::utility},
        {X11Atom::netWmWindowTypeSplash, X11WindowKind::splash},
        {X11Atom::netWmWindowTypeDropdownMenu, X11WindowKind::dropdownMenu},
        {X11Atom::netWmWindowTypePopupMenu, X11WindowKind::popupMenu},
        {X11Atom::netWmWindowTypeTooltip, X11WindowKind::tooltip},
        {X11Atom::netWmWindowTypeNotification, X11WindowKind::notification},
        {X11Atom::netWmWindowTypeCombo, X11WindowKind::combo},
        {X11Atom::netWmWindowTypeDnd, X11WindowKind::dnd},
    };
    // The first type we know wins; the ones before it are other desktops' own.
    for (quint32 type : types) {
        for (const auto &[atom, kind] : known) {
            if (type == x.atom(atom))
                return kind;
        }
    }
    return X11WindowKind::none;
}

// Managed windows bottom to top: the manager's stacking list, else its
// mapping-order list, else (no window manager) the root's mapped children.
// Asked first, taken after, so that other questions can go with it.
struct StackingRequest {
    xcb_get_property_cookie_t stacking, clients;
};

StackingRequest requestStackingOrder(const X11Connection &x) {
    return {x.requestProperty(x.root(), X11Atom::netClientListStacking, XCB_ATOM_WINDOW, kMaxWindows),
            x.requestProperty(x.root(), X11Atom::netClientList, XCB_ATOM_WINDOW, kMaxWindows)};
}

std::optional<QList<quint32>> takeStackingOrder(const X11Connection &x, const StackingRequest &request) {
    const auto stacking = x.takeProperty(request.stacking);
    const auto clients = x.takeProperty(request.clients);
    if (auto list = X11Connection::cardinals(stacking.get()))
        return list;
    if (auto list = X11Connection::cardinals(clients.get()))
        return list;

    xcb_connection_t *c = x.raw();
    auto tree = xcbReply<xcb_query_tree_reply_t>(c, xcb_query_tree(c, x.root()), xcb_query_tree_reply);
    if (!tree)
        return std::nullopt;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    QList<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies << xcb_get_window_attributes(c, children[i]);
    QList<quint32> windows;
    for (int i = 0; i < count; ++i) {
        auto attributes = xcbReply<xcb_get_window_attributes_reply_t>(c, cookies[i], xcb_get_window_attributes_reply);
        // Menus and tooltips bypass a manager (override-redirect); they are no one's window.
        if (attributes && !attributes->override_redirect && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT
            && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            windows << children[i];
    }
    return windows;
}

std::optional<QList<quint32>> stackingOrder(const X11Connection &x) {
    return takeStackingOrder(x, requestStackingOrder(x));
}

} // namespace

int x11WindowLayer(X11WindowKind kind, bool above) {
    switch (kind) {
    case X11WindowKind::none:
    case X11WindowKind::normal:
    case X11WindowKind::dialog:
        return above ? kFloatingLayer : 0;
    case X11WindowKind::desktop:
        return kDesktopLayer;
    case X11WindowKind::dock:
        return kDockLayer;
    case X11WindowKind::toolbar:
    case X11WindowKind::menu:
    case X11WindowKind::utility:
    case X11WindowKind::splash:
        return kFloatingLayer;
    case X11WindowKind::notification:
        return kNotificationLayer;
    case X11WindowKind::dropdownMenu:
    case X11WindowKind::popupMenu:
    case X11WindowKind::tooltip:
    case X11WindowKind::combo:
    case X11WindowKind::dnd:
        return kPopUpLayer;
    }
    return kFloatingLayer;
}

bool x11WindowIsOnScreen(const X11WindowFacts &facts, std::optional<quint32> currentDesktop) {
    if (!facts.viewable || facts.hidden)
        return false;
    if (!facts.desktop || !currentDesktop || *facts.desktop == kAllDesktops)
        return true;
    return *facts.desktop == *currentDesktop;
}

QRect x11WindowBounds(const QRect &geometry, const std::optional<QMargins> &clientShadow) {
    if (!clientShadow)
        return geometry;
    const QMargins &m = *clientShadow;
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return geometry;
    const QRect inner = geometry.marginsRemoved(m);
    // A shadow as large as the window is a wrong hint, not an empty window.
    return inner.width() > 0 && inner.height() > 0 ? inner : geometry;
}

WindowInfo x11WindowInfo(const X11WindowFacts &facts, std::optional<quint32> currentDesktop) {
    WindowInfo info;
    info.number = facts.id;
    info.ownerPid = facts.pid;
    info.title = facts.title;
    info.layer = x11WindowLayer(facts.kind, facts.above);
    if (facts.geometry)
        info.bounds = QRectF(x11WindowBounds(*facts.geometry, facts.clientShadow));
    info.isOnScreen = x11WindowIsOnScreen(facts, currentDesktop);
    return info;
}

X11WindowServer::X11WindowServer(const X11Display &display, const AppIdentityResolver &identity)
    : m_display(display), m_identity(identity) {}

static std::optional<quint32> currentDesktopOf(const X11Connection &x, xcb_get_property_cookie_t cookie) {
    if (const auto values = X11Connection::cardinals(x.takeProperty(cookie).get()); values && !values->isEmpty())
        return values->first();
    return std::nullopt;
}

QList<WindowInfo> X11WindowServer::describe(const X11Connection &x, const QList<quint32> &order,
                                            std::optional<quint32> currentDesktop, bool onScreenOnly) const {
    xcb_connection_t *c = x.raw();
    // Every question first, then every answer: one round trip for the lot.
    QList<Requests> requests;
    requests.reserve(order.size());
    for (quint32 window : order) {
        requests.append(Requests{
            window,
            xcb_get_window_attributes(c, window),
            xcb_get_geometry(c, window),
            xcb_translate_coordinates(c, window, x.root(), 0, 0),
            x.requestProperty(window, X11Atom::netWmDesktop, XCB_ATOM_CARDINAL, 1),
            x.requestProperty(window, X11Atom::netWmState, XCB_ATOM_ATOM, 64),
            x.requestProperty(window, X11Atom::netWmWindowType, XCB_ATOM_ATOM, 64),
            x.requestProperty(window, X11Atom::netWmName, x.atom(X11Atom::utf8String), 4096),
            xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            x.requestProperty(window, X11Atom::gtkFrameExtents, XCB_ATOM_CARDINAL, 4),
            x11RequestWindowOwnerPid(x, window),
            // Asked of every window, known app or not: in this round trip
            // they cost next to nothing, alone they would cost one each.
            x11RequestWindowAppHints(x, window),
        });
    }

    // A process's windows that say the same of it are one app: worked out
    // once per listing (a window manager has a dozen windows of its own).
    QHash<std::pair<qint64, WindowAppHints>, AppIdentity> listed;
    QList<WindowInfo> windows;
    for (const Requests &r : requests) {
        auto attributes = xcbReply<xcb_get_window_attributes_reply_t>(c, r.attributes, xcb_get_window_attributes_reply);
        auto geometry = xcbReply<xcb_get_geometry_reply_t>(c, r.geometry, xcb_get_geometry_reply);
        auto origin = xcbReply<xcb_translate_coordinates_reply_t>(c, r.origin, xcb_translate_coordinates_reply);
        auto desktop = x.takeProperty(r.desktop);
        auto state = x.takeProperty(r.state);
        auto type = x.takeProperty(r.type);
        auto netName = x.takeProperty(r.netName);
        auto name = x.takeProperty(r.name);
        auto shadow = x.takeProperty(r.shadow);
        const std::optional<qint64> pid = x11TakeWindowOwnerPid(x, r.owner);
        const WindowAppHints hints = x11TakeWindowAppHints(x, r.appHints);
        if (!attributes)
            continue; // gone since the list was read

        X11WindowFacts facts;
        facts.id = r.window;
        facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (const auto states = X11Connection::cardinals(state.get())) {
            facts.hidden = states->contains(x.atom(X11Atom::netWmStateHidden));
            facts.above = states->contains(x.atom(X11Atom::netWmStateAbove));
        }
        if (const auto values = X11Connection::cardinals(desktop.get()); values && !values->isEmpty())
            facts.desktop = values->first();
        if (const auto types = X11Connection::cardinals(type.get()))
            facts.kind = kindOf(x, *types);
        if (geometry && origin)
            facts.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        facts.clientShadow = x11ClientShadow(shadow.get());
        facts.title = x11Text(x, netName.get());
        if (!facts.title)
            facts.title = x11Text(x, name.get());
        facts.pid = pid;

        WindowInfo info = x11WindowInfo(facts, currentDesktop);
        if (onScreenOnly && !info.isOnScreen)
            continue;
        const bool hinted = hints != WindowAppHints();
        AppIdentity app;
        if (const auto seen = facts.pid ? listed.constFind({*facts.pid, hints}) : listed.constEnd();
            seen != listed.constEnd()) {
            app = *seen;
        } else {
            app = m_identity.identifyWindow(facts.pid, [&hints] { return hints; });
            if (facts.pid)
                listed.insert({*facts.pid, hints}, app);
        }
        info.ownerName = app.name;
        info.bundleID = app.bundleID;
        // Kept when told by the window itself or tied to a desktop entry: a
        // window seen before its client has named it says no more than the
        // process would.
        if (facts.pid && (hinted || !app.bundleID.isEmpty())) {
            QMutexLocker lock(&m_appsMutex);
            if (m_appByPid.size() >= kMaxKeptApps && !m_appByPid.contains(*facts.pid))
                m_appByPid.clear();
            m_appByPid.insert(*facts.pid, {info.ownerName, info.bundleID});
        }
        windows.append(std::move(info));
    }
    return windows;
}

QList<WindowInfo> X11WindowServer::destroyedPopups(const X11Connection &x) const {
    X11PopupTraces &traces = x.popupTraces();
    QList<X11PopupTraces::Gone> popups = traces.destroyed();
    // Each one's client is asked once: the answers stay with the traces.
    QList<std::pair<qsizetype, std::optional<xcb_res_query_client_ids_cookie_t>>> pidCookies;
    for (qsizetype i = 0; i < popups.size(); ++i)
        if (!popups[i].pidAsked)
            pidCookies.append({i, x.requestClientPid(popups[i].window)}); // its client's, which may still be there
    for (const auto &[i, cookie] : pidCookies) {
        popups[i].pid = x.takeClientPid(cookie);
        traces.setPid(popups[i].window, popups[i].pid);
    }
    QList<WindowInfo> gone;
    for (const X11PopupTraces::Gone &popup : popups) {
        WindowInfo info;
        info.number = popup.window;
        info.bounds = QRectF(popup.residue.boundingRect());
        info.residue = popup.residue;
        info.isOnScreen = false;
        info.ownerPid = popup.pid;
        if (info.ownerPid) {
            QMutexLocker lock(&m_appsMutex);
            if (const auto it = m_appByPid.constFind(*info.ownerPid); it != m_appByPid.cend()) {
                info.ownerName = it->first;
                info.bundleID = it->second;
            }
        }
        if (info.ownerPid && !info.ownerName) {
            const AppIdentity app = m_identity.identifyWindow(info.ownerPid, [] { return WindowAppHints(); });
            info.ownerName = app.name;
            info.bundleID = app.bundleID;
        }
        gone.append(std::move(info));
    }
    return gone;
}

void X11WindowServer::followResidue(quint32 number) const {
    if (const std::shared_ptr<X11Connection> connection = m_display.connection())
        connection->followPopupResidue(number);
}

std::optional<QList<WindowInfo>> X11WindowServer::windowList(WindowListScope scope) const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    const X11Connection &x = *connection;
    x.discardEvents();

    const auto desktopCookie = x.requestProperty(x.root(), X11Atom::netCurrentDesktop, XCB_ATOM_CARDINAL, 1);
    std::optional<QList<quint32>> order = stackingOrder(x);
    const std::optional<quint32> currentDesktop = currentDesktopOf(x, desktopCookie);
    if (!order)
        return std::nullopt;
    std::reverse(order->begin(), order->end()); // front to back
    return describe(x, *order, currentDesktop, scope == WindowListScope::onScreen);
}

namespace {

// A property's reply; `gone` set when the server answered that the window is
// no more. nullptr when the property is absent too.
XcbReply<xcb_get_property_reply_t> takeWindowProperty(const X11Connection &x, xcb_get_property_cookie_t cookie,
                                                      bool &gone) {
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(x.raw(), cookie, &error));
    if (error && error->error_code == XCB_WINDOW)
        gone = true;
    std::free(error);
    if (reply && reply->type == XCB_ATOM_NONE)
        reply.reset();
    return reply;
}

} // namespace

std::optional<QList<WindowLabel>> X11WindowServer::windowLabels() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    const X11Connection &x = *connection;
    xcb_connection_t *c = x.raw();
    x.discardEvents();

    // The windows of the last listing are asked about along with the list
    // itself: a desktop that has not changed since is read in one round
    // trip. The same questions as windowList's, so the same answers.
    struct Asked {
        xcb_get_property_cookie_t netName;
        std::optional<xcb_get_property_cookie_t> name; // asked at once of a window that had only this title
    };
    const auto ask = [&](quint32 window, bool oldStyleTitle) {
        return Asked{x.requestProperty(window, X11Atom::netWmName, x.atom(X11Atom::utf8String), 4096),
                     oldStyleTitle ? std::optional(xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME,
                                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 4096))
                                   : std::nullopt};
    };
    LastLabelled last;
    {
        QMutexLocker lock(&m_labelsMutex);
        last = m_lastLabelled;
    }
    const StackingRequest stackingRequest = requestStackingOrder(x);
    QHash<quint32, Asked> asked;
    for (const quint32 window : std::as_const(last.order))
        asked.insert(window, ask(window, last.oldStyleTitles.contains(window)));
    const auto lastPidsCookie = last.order.isEmpty() ? std::nullopt : x.requestClientPids(last.order);

    std::optional<QList<quint32>> order = takeStackingOrder(x, stackingRequest);
    QList<quint32> fresh;
    for (const quint32 window : order.value_or(QList<quint32>())) {
        if (!asked.contains(window)) {
            asked.insert(window, ask(window, false));
            fresh.append(window);
        }
    }
    const auto freshPidsCookie = fresh.isEmpty() ? std::nullopt : x.requestClientPids(fresh);
    QHash<quint32, qint64> clientPids = x.takeClientPids(lastPidsCookie);
    clientPids.insert(x.takeClientPids(freshPidsCookie));
    if (order)
        std::reverse(order->begin(), order->end()); // front to back
    QSet<quint32> listedNow;
    for (const quint32 window : order.value_or(QList<quint32>()))
        listedNow.insert(window);
    // Gone since the last listing: nothing will take these answers.
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        if (!listedNow.contains(it.key())) {
            xcb_discard_reply(c, it->netName.sequence);
            if (it->name)
                xcb_discard_reply(c, it->name->sequence);
        }
    }
    if (!order) {
        QMutexLocker lock(&m_labelsMutex);
        m_lastLabelled = {};
        return std::nullopt;
    }

    struct Listed {
        WindowLabel label;
        bool gone = false;
        std::optional<xcb_get_property_cookie_t> name, netWmPid;
        std::optional<X11AppHintsRequest> hints;
    };
    QList<Listed> listed;
    listed.reserve(order->size());
    // Whether each process's app is known without its windows' hints.
    QHash<qint64, std::optional<AppIdentity>> knownApps;
    const auto knownApp = [&](qint64 pid) {
        auto it = knownApps.find(pid);
        if (it == knownApps.end())
            it = knownApps.insert(pid, m_identity.knownWindowApp(pid));
        return *it;
    };
    LastLabelled now;
    now.order = *order;
    for (const quint32 window : std::as_const(*order)) {
        Listed l;
        l.label.number = window;
        const Asked &a = asked[window];
        l.label.title = x11Text(x, takeWindowProperty(x, a.netName, l.gone).get());
        if (!l.label.title)
            now.oldStyleTitles.insert(window);
        if (a.name) {
            const auto name = takeWindowProperty(x, *a.name, l.gone);
            if (!l.label.title)
                l.label.title = x11Text(x, name.get());
        } else if (!l.label.title && !l.gone) {
            l.name = xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
        }
        if (const auto pid = clientPids.constFind(x.clientOf(window)); pid != clientPids.cend())
            l.label.ownerPid = *pid;
        listed.append(std::move(l));
    }

    {
        QMutexLocker lock(&m_labelsMutex);
        m_lastLabelled = std::move(now);
    }

    // The rest, where the first round left it open, in a second one.
    for (Listed &l : listed) {
        if (l.gone)
            continue;
        const quint32 window = l.label.number;
        if (!l.label.ownerPid)
            l.netWmPid = x.requestProperty(window, X11Atom::netWmPid, XCB_ATOM_CARDINAL, 1);
        if (!l.label.ownerPid || !knownApp(*l.label.ownerPid))
            l.hints = x11RequestWindowAppHints(x, window);
    }
    QList<WindowLabel> labels;
    labels.reserve(listed.size());
    for (Listed &l : listed) {
        if (l.name)
            l.label.title = x11Text(x, takeWindowProperty(x, *l.name, l.gone).get());
        if (l.netWmPid) {
            const auto reply = takeWindowProperty(x, *l.netWmPid, l.gone);
            if (const auto values = X11Connection::cardinals(reply.get()); values && !values->isEmpty()
                                                                         && values->first() > 0)
                l.label.ownerPid = static_cast<qint64>(values->first());
        }
        const std::optional<WindowAppHints> hints =
            l.hints ? std::optional(x11TakeWindowAppHints(x, *l.hints)) : std::nullopt;
        if (l.gone)
            continue; // gone since the list was read
        // Without hints asked for, the app was known from its process.
        const AppIdentity app = hints ? m_identity.identifyWindow(l.label.ownerPid, [&] { return *hints; })
                                      : *knownApp(*l.label.ownerPid);
        l.label.ownerName = app.name;
        l.label.bundleID = app.bundleID;
        labels.append(std::move(l.label));
    }
    return labels;
}

namespace {

// The children of each window, asked all at once; nullopt for a window gone.
QList<std::optional<QList<xcb_window_t>>> childrenOf(xcb_connection_t *c, const QList<xcb_window_t> &windows) {
    QList<xcb_query_tree_cookie_t> cookies;
    for (xcb_window_t w : windows)
        cookies << xcb_query_tree(c, w);
    QList<std::optional<QList<xcb_window_t>>> result;
    for (const xcb_query_tree_cookie_t &cookie : cookies) {
        auto tree = xcbReply<xcb_query_tree_reply_t>(c, cookie, xcb_query_tree_reply);
        if (!tree) {
            result << std::nullopt;
            continue;
        }
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        result << QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    }
    return result;
}

// Which of `windows` carry WM_STATE: the mark of a client window.
QList<bool> haveWmState(const X11Connection &x, const QList<xcb_window_t> &windows) {
    QList<xcb_get_property_cookie_t> cookies;
    for (xcb_window_t w : windows)
        cookies << xcb_get_property(x.raw(), 0, w, x.atom(X11Atom::wmState), XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    QList<bool> result;
    for (const xcb_get_property_cookie_t &cookie : cookies) {
        auto reply = x.takeProperty(cookie);
        result << (reply && reply->type != XCB_NONE);
    }
    return result;
}

} // namespace

std::optional<QList<WindowInfo>> X11WindowServer::screenStack() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    const X11Connection &x = *connection;
    xcb_connection_t *c = x.raw();
    x.discardEvents();
    x.updatePopupResidues();

    const xcb_query_tree_cookie_t rootCookie = xcb_query_tree(c, x.root());
    auto rootTree = xcbReply<xcb_query_tree_reply_t>(c, rootCookie, xcb_query_tree_reply);
    if (!rootTree)
        return std::nullopt;
    const xcb_window_t *bottom = xcb_query_tree_children(rootTree.get());
    const QList<xcb_window_t> children(bottom, bottom + xcb_query_tree_children_length(rootTree.get())); // to top

    // What the screen shows: viewable InputOutput children, with the area each covers.
    struct Shown {
        xcb_window_t top;
        QRect area;
        bool overrideRedirect;
        xcb_window_t client; // the app's window inside, once found
        xcb_window_t probe;  // where the search for it has got to
        bool mapped;
    };
    QList<xcb_get_window_attributes_cookie_t> attributeCookies;
    QList<xcb_get_geometry_cookie_t> geometryCookies;
    for (xcb_window_t w : children) {
        attributeCookies << xcb_get_window_attributes(c, w);
        geometryCookies << xcb_get_geometry(c, w);
    }
    QList<Shown> shown;
    for (qsizetype i = 0; i < children.size(); ++i) {
        auto attributes = xcbReply<xcb_get_window_attributes_reply_t>(c, attributeCookies[i], xcb_get_window_attributes_reply);
        auto geometry = xcbReply<xcb_get_geometry_reply_t>(c, geometryCookies[i], xcb_get_geometry_reply);
        if (!attributes || !geometry || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const bool mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (!mapped && !(attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_UNMAPPED))
            continue;
        const int border = geometry->border_width;
        shown << Shown{children[i], QRect(geometry->x, geometry->y, geometry->width + 2 * border,
                                          geometry->height + 2 * border),
                       bool(attributes->override_redirect), children[i], children[i], mapped};
    }
    // The popups' comings and goings up to the replies are in.
    x.discardEvents();
    X11PopupTraces &traces = x.popupTraces();
    for (const Shown &s : shown)
        if (s.overrideRedirect)
            traces.seen(s.top, s.area, s.mapped, rootCookie.sequence);
    // A popup unmapped over a window leaves its pixels on the screen until
    // the windows there draw again: it is listed while that lasts.
    shown.removeIf([&](const Shown &s) { return !s.mapped && traces.residue(s.top).isEmpty(); });

    // A managed top-level is usually the manager's frame; the app's window is
    // the descendant marked with WM_STATE (a child, or a grandchild when the
    // frame nests one more level).
    QList<xcb_window_t> tops;
    for (const Shown &s : shown)
        tops << s.top;
    const QList<bool> topIsClient = haveWmState(x, tops);
    QList<qsizetype> framed;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (!topIsClient[i] && !shown[i].overrideRedirect)
            framed << i;
    for (int depth = 0; depth < 2 && !framed.isEmpty(); ++depth) {
        QList<xcb_window_t> parents;
        for (qsizetype i : framed)
            parents << shown[i].probe;
        const auto kids = childrenOf(c, parents);
        QList<xcb_window_t> candidates;
        QList<qsizetype> owners;
        for (qsizetype k = 0; k < framed.size(); ++k) {
            for (xcb_window_t child : kids[k].value_or(QList<xcb_window_t>())) {
                candidates << child;
                owners << framed[k];
            }
        }
        const QList<bool> marked = haveWmState(x, candidates);
        QList<qsizetype> next;
        QSet<qsizetype> found;
        for (qsizetype j = 0; j < candidates.size(); ++j) {
            if (marked[j] && !found.contains(owners[j])) {
                shown[owners[j]].client = candidates[j];
                found.insert(owners[j]);
            }
        }
        // Not found yet: look one level further down the topmost child.
        for (qsizetype k = 0; k < framed.size(); ++k) {
            const auto &list = kids[k];
            if (!found.contains(framed[k]) && list && !list->isEmpty()) {
                shown[framed[k]].probe = list->last();
                next << framed[k];
            }
        }
        framed = next;
    }

    QList<quint32> clients;
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) // front to back
        clients << it->client;
    const auto desktopCookie = x.requestProperty(x.root(), X11Atom::netCurrentDesktop, XCB_ATOM_CARDINAL, 1);
    const std::optional<quint32> currentDesktop = currentDesktopOf(x, desktopCookie);
    QList<WindowInfo> described = describe(x, clients, currentDesktop, false);

    QHash<quint32, QRect> areas;
    QSet<quint32> unmapped;
    for (const Shown &s : shown) {
        areas.insert(s.client, s.area);
        if (!s.mapped)
            unmapped.insert(s.client);
    }
    for (WindowInfo &w : described) {
        w.bounds = QRectF(areas.value(w.number));
        w.isOnScreen = !unmapped.contains(w.number);
        w.residue = traces.residue(w.number);
    }
    // Its events are all in: read with the replies above.
    x.discardEvents();
    described = destroyedPopups(x) + described;
    for (WindowInfo &w : described) {
        // "Unknown" is no app: the window could be anyone's.
        if (w.bundleID.isEmpty() && w.ownerName == QStringLiteral("Unknown"))
            w.ownerName.reset();
    }
    return described;
}

std::optional<WindowInfo> X11WindowServer::activeWindow() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    const X11Connection &x = *connection;
    x.discardEvents();

    const auto desktopCookie = x.requestProperty(x.root(), X11Atom::netCurrentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto activeCookie = x.requestProperty(x.root(), X11Atom::netActiveWindow, XCB_ATOM_WINDOW, 1);
    const std::optional<quint32> currentDesktop = currentDesktopOf(x, desktopCookie);
    const auto active = X11Connection::cardinals(x.takeProperty(activeCookie).get());
    if (!active || active->isEmpty() || active->first() == XCB_WINDOW_NONE)
        return std::nullopt;
    const QList<WindowInfo> described = describe(x, {active->first()}, currentDesktop, false);
    if (described.isEmpty())
        return std::nullopt;
    return described.first();
}

} // namespace velmora
