#include "platform/linux/X11DestroyedPopups.h"

namespace velmora {

namespace {

QRect outerArea(int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t border) {
    return QRect(x, y, width + 2 * border, height + 2 * border);
}

} // namespace

void X11DestroyedPopups::note(const xcb_generic_event_t *event, Clock::time_point now) {
    QMutexLocker lock(&m_mutex);
    switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_create_notify_event_t *>(event);
        if (e->parent != m_root || !e->override_redirect)
            return;
        // Every popup made is destroyed again, but one whose end was missed
        // (the events were read by nobody for long) must not pile up.
        if (m_known.size() >= maxKnown)
            m_known.clear();
        m_known.insert(e->window, outerArea(e->x, e->y, e->width, e->height, e->border_width));
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (e->event != m_root)
            return;
        if (const auto it = m_known.find(e->window); it != m_known.end())
            *it = outerArea(e->x, e->y, e->width, e->height, e->border_width);
        return;
    }
    case XCB_REPARENT_NOTIFY: {
        // Moved under another window: no longer a top-level popup.
        const auto *e = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        if (e->event == m_root && e->parent != m_root)
            m_known.remove(e->window);
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (e->event != m_root)
            return;
        const auto it = m_known.constFind(e->window);
        if (it == m_known.cend())
            return;
        if (m_destroyed.size() >= maxDestroyed)
            m_destroyed.removeFirst();
        m_destroyed.append({Popup{e->window, *it}, now});
        m_known.erase(it);
        return;
    }
    default:
        return;
    }
}

QList<X11DestroyedPopups::Popup> X11DestroyedPopups::destroyedWithin(std::chrono::milliseconds within,
                                                                     Clock::time_point now) const {
    QMutexLocker lock(&m_mutex);
    QList<Popup> popups;
    for (auto it = m_destroyed.crbegin(); it != m_destroyed.crend() && now - it->at <= within; ++it)
        popups.append(it->popup);
    return popups;
}

} // namespace velmora
