#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QRect>

#include <xcb/xcb.h>

#include <chrono>

namespace velmora {

// Top-level popups (windows that bypass the window manager, children of the
// root) destroyed lately, with the area each covered. A popup destroyed over
// a window leaves its pixels on the screen until that window draws itself
// again, like one unmapped, but is no longer there to be asked about: its
// place is kept from the structure events of the root (CreateNotify,
// ConfigureNotify, DestroyNotify), handed in as they are read. Bounded, and
// safe to use from any thread.
class X11DestroyedPopups {
public:
    using Clock = std::chrono::steady_clock;

    struct Popup {
        xcb_window_t window = XCB_WINDOW_NONE;
        QRect area; // root coordinates, border included
    };

    explicit X11DestroyedPopups(xcb_window_t root) : m_root(root) {}

    // Takes in one event read at `now`; events of any other kind are ignored.
    void note(const xcb_generic_event_t *event, Clock::time_point now);
    // The popups destroyed (as far as the events read tell) within `within`
    // before `now`, newest first.
    QList<Popup> destroyedWithin(std::chrono::milliseconds within, Clock::time_point now) const;

    // Popups known at once and destroyed ones kept, at most.
    static constexpr qsizetype maxKnown = 4096;
    static constexpr qsizetype maxDestroyed = 256;

private:
    struct Destroyed {
        Popup popup;
        Clock::time_point at;
    };

    const xcb_window_t m_root;
    mutable QMutex m_mutex;
    QHash<xcb_window_t, QRect> m_known;
    QList<Destroyed> m_destroyed; // oldest first
};

} // namespace velmora
