#include "platform/linux/X11Connection.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/dpms.h>
#include <xcb/randr.h>
#include <xcb/screensaver.h>
#include <xcb/xfixes.h>

#include <QSet>

#include <cstring>

namespace velmora {

namespace {

// In the order of X11Atom; the compositing-manager selection is named per screen.
constexpr const char *kAtomNames[] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_CLIENT_LIST",
    "_NET_CURRENT_DESKTOP",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_DESKTOP",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "_GTK_FRAME_EXTENTS",
    "_GTK_APPLICATION_ID",
    "_KDE_NET_WM_DESKTOP_FILE",
    "_NET_WORKAREA",
    "WM_STATE",
    "AT_SPI_BUS",
    nullptr, // compositingManager
};
static_assert(std::size(kAtomNames) == static_cast<size_t>(X11Atom::count));

bool present(xcb_connection_t *c, xcb_extension_t *ext) {
    const xcb_query_extension_reply_t *data = xcb_get_extension_data(c, ext);
    return data && data->present;
}

} // namespace

std::shared_ptr<X11Connection> X11Connection::open(const QByteArray &display) {
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (!c)
        return nullptr;
    std::shared_ptr<X11Connection> self(new X11Connection);
    self->m_connection = c; // disconnected by the destructor from here on
    if (xcb_connection_has_error(c))
        return nullptr;

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return nullptr;
    self->m_root = it.data->root;
    self->m_rootGeometry = QRect(0, 0, it.data->width_in_pixels, it.data->height_in_pixels);
    // Popups hidden or destroyed over a window leave their pixels behind:
    // follow the root's children as they come and go.
    const xcb_setup_t *setup = xcb_get_setup(c);
    self->m_resourceIdMask = setup->resource_id_mask;
    self->m_popupTraces =
        std::make_unique<X11PopupTraces>(self->m_root, setup->resource_id_base, setup->resource_id_mask);
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, self->m_root, XCB_CW_EVENT_MASK, &rootEvents);

    for (xcb_extension_t *ext : {&xcb_res_id, &xcb_randr_id, &xcb_composite_id, &xcb_dpms_id,
                                 &xcb_screensaver_id, &xcb_damage_id, &xcb_xfixes_id})
        xcb_prefetch_extension_data(c, ext);

    const QByteArray cmName = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    std::array<xcb_intern_atom_cookie_t, static_cast<size_t>(X11Atom::count)> atomCookies{};
    for (size_t i = 0; i < atomCookies.size(); ++i) {
        const char *name = kAtomNames[i] ? kAtomNames[i] : cmName.constData();
        atomCookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    }

    // Each extension must hear our version before anything else is asked of it.
    const bool res = present(c, &xcb_res_id);
    const bool randr = present(c, &xcb_randr_id);
    self->m_hasComposite = present(c, &xcb_composite_id);
    self->m_hasDpms = present(c, &xcb_dpms_id);
    self->m_hasScreenSaver = present(c, &xcb_screensaver_id);
    self->m_hasDamage = present(c, &xcb_damage_id) && present(c, &xcb_xfixes_id);
    xcb_res_query_version_cookie_t resCookie{};
    xcb_randr_query_version_cookie_t randrCookie{};
    xcb_composite_query_version_cookie_t compositeCookie{};
    xcb_dpms_get_version_cookie_t dpmsCookie{};
    xcb_screensaver_query_version_cookie_t saverCookie{};
    xcb_xfixes_query_version_cookie_t xfixesCookie{};
    xcb_damage_query_version_cookie_t damageCookie{};
    if (res)
        resCookie = xcb_res_query_version(c, 1, 2);
    if (randr)
        randrCookie = xcb_randr_query_version(c, 1, 5);
    if (self->m_hasComposite)
        compositeCookie = xcb_composite_query_version(c, 0, 4);
    if (self->m_hasDpms)
        dpmsCookie = xcb_dpms_get_version(c, 1, 1);
    if (self->m_hasScreenSaver)
        saverCookie = xcb_screensaver_query_version(c, 1, 1);
    if (self->m_hasDamage) {
        xfixesCookie = xcb_xfixes_query_version(c, 2, 0);
        damageCookie = xcb_damage_query_version(c, 1, 1);
    }

    for (size_t i = 0; i < atomCookies.size(); ++i) {
        auto reply = xcbReply<xcb_intern_atom_reply_t>(c, atomCookies[i], xcb_intern_atom_reply);
        self->m_atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    if (res) {
        auto reply = xcbReply<xcb_res_query_version_reply_t>(c, resCookie, xcb_res_query_version_reply);
        self->m_hasResourcePids = reply && (reply->server_major > 1
                                            || (reply->server_major == 1 && reply->server_minor >= 2));
    }
    if (randr) {
        auto reply = xcbReply<xcb_randr_query_version_reply_t>(c, randrCookie, xcb_randr_query_version_reply);
        if (reply && reply->major_version == 1)
            self->m_randrMinor = static_cast<int>(reply->minor_version);
        if (self->hasRandr13()) {
            // Told of every change of the screens, so what was read of them
            // can be kept until one comes.
            xcb_randr_select_input(c, self->m_root,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                                       | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
            self->m_randrFirstEvent = xcb_get_extension_data(c, &xcb_randr_id)->first_event;
        }
    }
    if (self->m_hasComposite) {
        auto reply = xcbReply<xcb_composite_query_version_reply_t>(c, compositeCookie,
                                                                        xcb_composite_query_version_reply);
        // Window pixmaps came with 0.2.
        self->m_hasComposite = reply && (reply->major_version > 0 || reply->minor_version >= 2);
    }
    if (self->m_hasDpms)
        self->m_hasDpms = xcbReply<xcb_dpms_get_version_reply_t>(c, dpmsCookie, xcb_dpms_get_version_reply) != nullptr;
    if (self->m_hasScreenSaver)
        self->m_hasScreenSaver = xcbReply<xcb_screensaver_query_version_reply_t>(
                                     c, saverCookie, xcb_screensaver_query_version_reply) != nullptr;
    if (self->m_hasDamage) {
        auto xfixes = xcbReply<xcb_xfixes_query_version_reply_t>(c, xfixesCookie, xcb_xfixes_query_version_reply);
        auto damage = xcbReply<xcb_damage_query_version_reply_t>(c, damageCookie, xcb_damage_query_version_reply);
        // Regions came with XFixes 2.
        self->m_hasDamage = xfixes && xfixes->major_version >= 2 && damage
                            && (damage->major_version > 1 || damage->minor_version >= 1);
    }
    if (xcb_connection_has_error(c))
        return nullptr;
    return self;
}

X11Connection::~X11Connection() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11Connection::discardEvents() const {
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        m_popupTraces->note(event);
        const int type = event->response_type & 0x7f;
        if (m_randrFirstEvent >= 0
            && (type == m_randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY
                || type == m_randrFirstEvent + XCB_RANDR_NOTIFY))
            m_randrChanges.fetch_add(1, std::memory_order_relaxed);
        std::free(event);
    }
}

std::optional<quint64> X11Connection::randrChanges() const {
    if (m_randrFirstEvent < 0)
        return std::nullopt;
    return m_randrChanges.load(std::memory_order_relaxed);
}

void X11Connection::updatePopupResidues() const {
    QMutexLocker lock(&m_drawnMutex);
    takeDrawn();
}

void X11Connection::takeDrawn() const {
    if (m_damage == XCB_NONE)
        return;
    xcb_connection_t *c = m_connection;
    const xcb_void_cookie_t subtract = xcb_damage_subtract(c, m_damage, XCB_NONE, m_drawnRegion);
    auto reply = xcbReply<xcb_xfixes_fetch_region_reply_t>(c, xcb_xfixes_fetch_region(c, m_drawnRegion),
                                                           xcb_xfixes_fetch_region_reply);
    // Every event from before the subtraction came ahead of the reply.
    discardEvents();
    if (reply) {
        QRegion drawn;
        const xcb_rectangle_t *rects = xcb_xfixes_fetch_region_rectangles(reply.get());
        const int count = xcb_xfixes_fetch_region_rectangles_length(reply.get());
        for (int i = 0; i < count; ++i)
            drawn += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        m_popupTraces->drawn(drawn, subtract.sequence);
    }
    if (!reply || !m_popupTraces->anyFollowed()) {
        // Nothing left to follow (or the server lost our objects): stop
        // costing every drawing on the screen a report.
        xcb_damage_destroy(c, m_damage);
        xcb_flush(c);
        m_damage = XCB_NONE;
        m_popupTraces->stopDrawnReports();
    }
}

void X11Connection::followPopupResidue(xcb_window_t window) const {
    if (!m_hasDamage)
        return;
    QMutexLocker lock(&m_drawnMutex);
    const QRegion redraw = m_popupTraces->follow(window);
    if (redraw.isEmpty())
        return;
    xcb_connection_t *c = m_connection;
    if (m_damage == XCB_NONE) {
        if (m_drawnRegion == XCB_NONE) {
            m_drawnRegion = xcb_generate_id(c);
            xcb_xfixes_create_region(c, m_drawnRegion, 0, nullptr);
        }
        m_damage = xcb_generate_id(c);
        // One report when drawing starts; the area is read when wanted. A
        // new one holds the whole screen as drawn: that is dropped at once.
        xcb_damage_create(c, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        const xcb_void_cookie_t emptied = xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
        m_popupTraces->drawn({}, emptied.sequence);
    } else {
        // The residue counts from a report begun after it last grew.
        takeDrawn();
    }
    redrawUnder(redraw.boundingRect() & m_rootGeometry);
}

void X11Connection::redrawUnder(const QRect &area) const {
    if (area.isEmpty())
        return;
    // A window of our own shown and hidden at once over the area, as a popup
    // closing: every window there is told to draw it again. Without a
    // background it changes no pixel itself.
    xcb_connection_t *c = m_connection;
    const xcb_window_t cover = xcb_generate_id(c);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, m_root, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(c, cover);
    xcb_unmap_window(c, cover);
    xcb_destroy_window(c, cover);
    xcb_flush(c);
}

bool X11Connection::compositingManagerRuns() const {
    const xcb_atom_t selection = atom(X11Atom::compositingManager);
    if (selection == XCB_ATOM_NONE)
        return false;
    auto reply = xcbReply<xcb_get_selection_owner_reply_t>(
        m_connection, xcb_get_selection_owner(m_connection, selection), xcb_get_selection_owner_reply);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

xcb_get_property_cookie_t X11Connection::requestProperty(xcb_window_t window, X11Atom property,
                                                          xcb_atom_t type, quint32 maxLongs) const {
    return xcb_get_property(m_connection, 0, window, atom(property), type, 0, maxLongs);
}

XcbReply<xcb_get_property_reply_t> X11Connection::takeProperty(xcb_get_property_cookie_t cookie) const {
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, &error));
    std::free(error);
    if (reply && reply->type == XCB_ATOM_NONE)
        reply.reset();
    return reply;
}

std::optional<QList<quint32>> X11Connection::cardinals(const xcb_get_property_reply_t *reply) {
    if (!reply || reply->format != 32)
        return std::nullopt;
    const auto *values = static_cast<const quint32 *>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t *>(reply)));
    const int count = xcb_get_property_value_length(reply) / 4;
    return QList<quint32>(values, values + count);
}

std::optional<QByteArray> X11Connection::bytes(const xcb_get_property_reply_t *reply) {
    if (!reply || reply->format != 8)
        return std::nullopt;
    const auto *data = static_cast<const char *>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t *>(reply)));
    return QByteArray(data, xcb_get_property_value_length(reply));
}

std::optional<xcb_res_query_client_ids_cookie_t> X11Connection::requestClientPid(xcb_window_t window) const {
    if (!m_hasResourcePids)
        return std::nullopt;
    xcb_res_client_id_spec_t pidQuery{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(m_connection, 1, &pidQuery);
}

std::optional<qint64> X11Connection::takeClientPid(std::optional<xcb_res_query_client_ids_cookie_t> cookie) const {
    // One window asked about: its client's pid is the only one.
    const QHash<quint32, qint64> pids = takeClientPids(cookie);
    if (pids.isEmpty())
        return std::nullopt;
    return *pids.cbegin();
}

std::optional<xcb_res_query_client_ids_cookie_t> X11Connection::requestClientPids(const QList<quint32> &windows) const {
    if (!m_hasResourcePids)
        return std::nullopt;
    // One question per client: the server answers each with the client's own id.
    QList<xcb_res_client_id_spec_t> questions;
    QSet<quint32> clients;
    for (const quint32 window : windows) {
        if (!clients.contains(clientOf(window))) {
            clients.insert(clientOf(window));
            questions.append({window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
        }
    }
    return xcb_res_query_client_ids(m_connection, static_cast<uint32_t>(questions.size()), questions.constData());
}

QHash<quint32, qint64> X11Connection::takeClientPids(std::optional<xcb_res_query_client_ids_cookie_t> cookie) const {
    QHash<quint32, qint64> pids;
    if (!cookie)
        return pids;
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(m_connection, *cookie, &error));
    std::free(error);
    if (!reply)
        return pids;
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply.get());
         it.rem; xcb_res_client_id_value_next(&it)) {
        const auto &[clientId, valueLength] = *it.data;
        if ((clientId.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && valueLength >= sizeof(quint32)) { // length in bytes
            const quint32 pid = *xcb_res_client_id_value_value(it.data);
            if (pid > 0)
                pids.insert(clientOf(clientId.client), static_cast<qint64>(pid));
        }
    }
    return pids;
}

std::shared_ptr<X11Connection> X11Display::connection() const {
    using namespace std::chrono;
    QMutexLocker lock(&m_mutex);
    if (m_connection && !m_connection->isBroken())
        return m_connection;
    m_connection.reset();
    const auto now = steady_clock::now();
    // A missing or restarting server is asked again only now and then.
    if (m_lastAttempt && now - *m_lastAttempt < seconds(5))
        return nullptr;
    m_lastAttempt = now;
    m_connection = X11Connection::open(m_display);
    return m_connection;
}

} // namespace velmora
