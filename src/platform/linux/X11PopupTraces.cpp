#include "platform/linux/X11PopupTraces.h"

#include <algorithm>

namespace velmora {

namespace {

QRect outerArea(int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t border) {
    return QRect(x, y, width + 2 * border, height + 2 * border);
}

// Request numbers wrap: `a` came before `b` when it lies less than half the
// range behind.
bool before(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }

} // namespace

void X11PopupTraces::grow(Trace &trace, const QRegion &area, uint32_t sequence) {
    if (area.isEmpty())
        return;
    trace.residue += area;
    trace.since = sequence;
    // What is reported drawn from here may hold the popup's own last drawing.
    trace.counts = false;
    trace.followed = false;
}

void X11PopupTraces::forget(QHash<xcb_window_t, Popup>::iterator it, uint32_t sequence) {
    if (it->mapped)
        grow(it->trace, it->area, sequence);
    if (!it->trace.residue.isEmpty()) {
        if (m_destroyed.size() >= maxDestroyed)
            m_destroyed.removeFirst();
        m_destroyed.append({Gone{it.key(), it->trace.residue, std::nullopt, false}, it->trace});
    }
    m_known.erase(it);
}

void X11PopupTraces::note(const xcb_generic_event_t *event) {
    QMutexLocker lock(&m_mutex);
    const uint32_t sequence = event->full_sequence;
    switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_create_notify_event_t *>(event);
        if (e->parent != m_root || !e->override_redirect || isOwn(e->window))
            return;
        // Every popup made is destroyed again, but one whose end was missed
        // (the events were read by nobody for long) must not pile up.
        if (m_known.size() >= maxKnown) {
            m_known.removeIf([](const auto &p) { return p.value().trace.residue.isEmpty(); });
            if (m_known.size() >= maxKnown)
                m_known.clear();
        }
        m_known.insert(e->window, Popup{outerArea(e->x, e->y, e->width, e->height, e->border_width), false, {}});
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (e->event != m_root)
            return;
        const auto it = m_known.find(e->window);
        if (it == m_known.end())
            return;
        const QRect area = outerArea(e->x, e->y, e->width, e->height, e->border_width);
        // Moved or shrunk while shown: its pixels stay where it no longer is.
        if (it->mapped)
            grow(it->trace, QRegion(it->area).subtracted(area), sequence);
        it->area = area;
        return;
    }
    case XCB_MAP_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        if (e->event != m_root)
            return;
        if (const auto it = m_known.find(e->window); it != m_known.end())
            it->mapped = true;
        return;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
        if (e->event != m_root)
            return;
        if (const auto it = m_known.find(e->window); it != m_known.end() && it->mapped) {
            it->mapped = false;
            grow(it->trace, it->area, sequence);
        }
        return;
    }
    case XCB_REPARENT_NOTIFY: {
        // Moved under another window: no longer a top-level popup.
        const auto *e = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        if (e->event != m_root || e->parent == m_root)
            return;
        if (const auto it = m_known.find(e->window); it != m_known.end())
            forget(it, sequence);
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (e->event != m_root)
            return;
        if (const auto it = m_known.find(e->window); it != m_known.end())
            forget(it, sequence);
        return;
    }
    default:
        return;
    }
}

void X11PopupTraces::seen(xcb_window_t window, const QRect &area, bool mapped, uint32_t sequence) {
    QMutexLocker lock(&m_mutex);
    if (isOwn(window) || m_known.contains(window) || m_known.size() >= maxKnown)
        return;
    Popup popup{area, mapped, {}};
    if (!mapped)
        grow(popup.trace, area, sequence);
    m_known.insert(window, popup);
}

QRegion X11PopupTraces::residue(xcb_window_t window) const {
    QMutexLocker lock(&m_mutex);
    const auto it = m_known.constFind(window);
    return it == m_known.cend() ? QRegion() : it->trace.residue;
}

QList<X11PopupTraces::Gone> X11PopupTraces::destroyed() const {
    QMutexLocker lock(&m_mutex);
    QList<Gone> gone;
    for (auto it = m_destroyed.crbegin(); it != m_destroyed.crend(); ++it) {
        gone.append(it->gone);
        gone.last().residue = it->trace.residue;
    }
    return gone;
}

void X11PopupTraces::setPid(xcb_window_t window, std::optional<qint64> pid) {
    QMutexLocker lock(&m_mutex);
    for (Destroyed &d : m_destroyed) {
        if (d.gone.window == window && !d.gone.pidAsked) {
            d.gone.pid = pid;
            d.gone.pidAsked = true;
        }
    }
}

X11PopupTraces::Trace *X11PopupTraces::traceOf(xcb_window_t window) {
    if (const auto it = m_known.find(window); it != m_known.end())
        return &it->trace;
    for (auto it = m_destroyed.rbegin(); it != m_destroyed.rend(); ++it)
        if (it->gone.window == window)
            return &it->trace;
    return nullptr;
}

QRegion X11PopupTraces::follow(xcb_window_t window) {
    QMutexLocker lock(&m_mutex);
    Trace *trace = traceOf(window);
    if (!trace || trace->followed || trace->residue.isEmpty())
        return {};
    trace->followed = true;
    return trace->residue;
}

void X11PopupTraces::drawn(const QRegion &area, uint32_t sequence) {
    QMutexLocker lock(&m_mutex);
    const auto update = [&](Trace &trace) {
        if (trace.counts)
            trace.residue -= area;
        else
            trace.counts = before(trace.since, sequence);
        if (trace.residue.isEmpty())
            trace.followed = false;
    };
    for (Popup &p : m_known)
        update(p.trace);
    for (Destroyed &d : m_destroyed)
        update(d.trace);
    m_destroyed.removeIf([](const Destroyed &d) { return d.trace.residue.isEmpty(); });
}

void X11PopupTraces::stopDrawnReports() {
    QMutexLocker lock(&m_mutex);
    for (Popup &p : m_known)
        p.trace.counts = false;
    for (Destroyed &d : m_destroyed)
        d.trace.counts = false;
}

bool X11PopupTraces::anyFollowed() const {
    QMutexLocker lock(&m_mutex);
    const auto followed = [](const Trace &t) { return t.followed && !t.residue.isEmpty(); };
    return std::any_of(m_known.cbegin(), m_known.cend(), [&](const Popup &p) { return followed(p.trace); })
           || std::any_of(m_destroyed.cbegin(), m_destroyed.cend(),
                          [&](const Destroyed &d) { return followed(d.trace); });
}

} // namespace velmora
