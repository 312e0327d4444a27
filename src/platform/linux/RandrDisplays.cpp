#include "platform/linux/RandrDisplays.h"

#include "platform/linux/X11Connection.h"

#include <xcb/randr.h>

#include <vector>

namespace velmora {

namespace {


const QString kRootDisplayId = QStringLiteral("screen");

// The CRTCs scanning out; nullopt when the server has no RandR outputs to ask.
std::optional<QList<RandrCrtcFacts>> activeCrtcs(const X11Connection &x) {
    if (!x.hasRandr13())
        return std::nullopt;
    xcb_connection_t *c = x.raw();
    auto resources = xcbReply<xcb_randr_get_screen_resources_current_reply_t>(
        c, xcb_randr_get_screen_resources_current(c, x.root()), xcb_randr_get_screen_resources_current_reply);
    if (!resources || xcb_randr_get_screen_resources_current_crtcs_length(resources.get()) == 0)
        return std::nullopt;
    const xcb_timestamp_t stamp = resources->config_timestamp;
    const xcb_randr_crtc_t *crtcIds = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int crtcCount = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());

    QList<xcb_randr_get_crtc_info_cookie_t> crtcCookies;
    for (int i = 0; i < crtcCount; ++i)
        crtcCookies << xcb_randr_get_crtc_info(c, crtcIds[i], stamp);
    std::vector<XcbReply<xcb_randr_get_crtc_info_reply_t>> crtcs;
    for (const auto &cookie : crtcCookies)
        crtcs.push_back(xcbReply<xcb_randr_get_crtc_info_reply_t>(c, cookie, xcb_randr_get_crtc_info_reply));

    // Names of the outputs the active CRTCs drive, asked all at once.
    QList<QList<xcb_randr_get_output_info_cookie_t>> outputCookies;
    for (const auto &crtc : crtcs) {
        QList<xcb_randr_get_output_info_cookie_t> cookies;
        if (crtc && crtc->mode != XCB_NONE) {
            const xcb_randr_output_t *outputs = xcb_randr_get_crtc_info_outputs(crtc.get());
            for (int i = 0; i < xcb_randr_get_crtc_info_outputs_length(crtc.get()); ++i)
                cookies << xcb_randr_get_output_info(c, outputs[i], stamp);
        }
        outputCookies << cookies;
    }
    QList<RandrCrtcFacts> active;
    for (size_t i = 0; i < crtcs.size(); ++i) {
        const auto &crtc = crtcs[i];
        RandrCrtcFacts facts;
        for (const auto &cookie : outputCookies[qsizetype(i)]) {
            auto output = xcbReply<xcb_randr_get_output_info_reply_t>(c, cookie, xcb_randr_get_output_info_reply);
            if (output)
                facts.outputs << QString::fromUtf8(
                    reinterpret_cast<const char *>(xcb_randr_get_output_info_name(output.get())),
                    xcb_randr_get_output_info_name_length(output.get()));
        }
        if (!crtc || crtc->mode == XCB_NONE || facts.outputs.isEmpty())
            continue;
        facts.geometry = QRect(crtc->x, crtc->y, crtc->width, crtc->height);
        active << facts;
    }
    return active;
}

} // namespace

QList<OnlineDisplay> randrOnlineDisplays(const QList<RandrCrtcFacts> &crtcs) {
    QList<OnlineDisplay> displays;
    for (const RandrCrtcFacts &crtc : crtcs) {
        bool mirrored = crtc.outputs.size() > 1;
        for (const RandrCrtcFacts &other : crtcs) {
            if (&other != &crtc && other.geometry == crtc.geometry)
                mirrored = true;
        }
        for (const QString &output : crtc.outputs)
            displays.append(OnlineDisplay{output, QRectF(crtc.geometry), mirrored});
    }
    return displays;
}

QList<Screen> randrScreens(const QList<RandrMonitorFacts> &monitors) {
    QList<Screen> screens;
    for (bool primary : {true, false}) {
        for (const RandrMonitorFacts &monitor : monitors) {
            const Screen screen{QRectF(monitor.geometry)};
            if (monitor.primary == primary && !monitor.geometry.isEmpty() && !screens.contains(screen))
                screens.append(screen);
        }
    }
    return screens;
}

RandrDisplays::RandrDisplays(const X11Display &display) : m_display(display) {}

std::optional<QList<RandrCrtcFacts>> RandrDisplays::litCrtcs(const std::shared_ptr<X11Connection> &connection) const {
    connection->discardEvents();
    // Counted before reading: a notice that comes meanwhile makes the next
    // look read again.
    const std::optional<quint64> changes = connection->randrChanges();
    QMutexLocker lock(&m_mutex);
    if (changes && m_kept && m_kept->changes == *changes && m_kept->connection.lock() == connection)
        return m_kept->crtcs;
    std::optional<QList<RandrCrtcFacts>> crtcs = activeCrtcs(*connection);
    if (changes)
        m_kept = Kept{connection, *changes, crtcs};
    else
        m_kept.reset();
    return crtcs;
}

std::optional<QList<OnlineDisplay>> RandrDisplays::onlineDisplays() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    if (const std::optional<QList<RandrCrtcFacts>> crtcs = litCrtcs(connection))
        return randrOnlineDisplays(*crtcs);
    return QList<OnlineDisplay>{{kRootDisplayId, QRectF(connection->rootGeometry()), false}};
}

QList<Screen> RandrDisplays::screens() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return {};
    const X11Connection &x = *connection;
    x.discardEvents();
    QList<RandrMonitorFacts> monitors;
    if (x.hasRandrMonitors()) {
        xcb_connection_t *c = x.raw();
        auto reply = xcbReply<xcb_randr_get_monitors_reply_t>(c, xcb_randr_get_monitors(c, x.root(), 1),
                                                          xcb_randr_get_monitors_reply);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it))
                monitors.append({QRect(it.data->x, it.data->y, it.data->width, it.data->height),
                                 it.data->primary != 0});
        }
    } else if (const std::optional<QList<RandrCrtcFacts>> crtcs = litCrtcs(connection)) {
        for (const RandrCrtcFacts &crtc : *crtcs)
            monitors.append({crtc.geometry, false});
    }
    QList<Screen> screens = randrScreens(monitors);
    if (screens.isEmpty())
        screens.append(Screen{QRectF(x.rootGeometry())});
    return screens;
}

std::optional<QRectF> x11WorkArea(const QList<quint32> &values, quint32 desktop) {
    const qsizetype at = qsizetype(desktop) * 4;
    if (desktop > 1024 || at + 4 > values.size())
        return std::nullopt;
    const QRectF area(qint32(values[at]), qint32(values[at + 1]), values[at + 2], values[at + 3]);
    if (area.isEmpty())
        return std::nullopt;
    return area;
}

std::optional<QRectF> RandrDisplays::workArea() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    const X11Connection &x = *connection;
    x.discardEvents();
    const auto desktopCookie = x.requestProperty(x.root(), X11Atom::netCurrentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto areaCookie = x.requestProperty(x.root(), X11Atom::netWorkarea, XCB_ATOM_CARDINAL);
    const auto desktopReply = x.takeProperty(desktopCookie);
    const auto areaReply = x.takeProperty(areaCookie);
    const std::optional<QList<quint32>> values = X11Connection::cardinals(areaReply.get());
    if (!values)
        return std::nullopt;
    // A window manager without desktops still publishes one work area.
    quint32 desktop = 0;
    if (const auto current = X11Connection::cardinals(desktopReply.get()); current && !current->isEmpty())
        desktop = current->first();
    return x11WorkArea(*values, desktop);
}

bool RandrDisplays::compositingManagerRuns() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    return connection && connection->compositingManagerRuns();
}

} // namespace velmora
