#include "platform/linux/X11DestroyedPopups.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

constexpr xcb_window_t kRoot = 0x100;

// An event as the connection hands it over (every event is read into one of
// this size).
template <class Event>
xcb_generic_event_t asEvent(const Event &e) {
    static_assert(sizeof(Event) <= sizeof(xcb_generic_event_t));
    xcb_generic_event_t event{};
    std::memcpy(&event, &e, sizeof e);
    return event;
}

// `e` with its window at `area`.
template <class Event>
Event placed(Event e, QRect area) {
    e.x = int16_t(area.x());
    e.y = int16_t(area.y());
    e.width = uint16_t(area.width());
    e.height = uint16_t(area.height());
    return e;
}

xcb_generic_event_t created(xcb_window_t window, xcb_window_t parent, bool overrideRedirect, QRect area) {
    xcb_create_notify_event_t e{};
    e.response_type = XCB_CREATE_NOTIFY;
    e.parent = parent;
    e.window = window;
    e.border_width = 1;
    e.override_redirect = overrideRedirect;
    return asEvent(placed(e, area));
}

xcb_generic_event_t configured(xcb_window_t window, QRect area) {
    xcb_configure_notify_event_t e{};
    e.response_type = XCB_CONFIGURE_NOTIFY;
    e.event = kRoot;
    e.window = window;
    return asEvent(placed(e, area));
}

xcb_generic_event_t reparented(xcb_window_t window, xcb_window_t parent) {
    xcb_reparent_notify_event_t e{};
    e.response_type = XCB_REPARENT_NOTIFY;
    e.event = kRoot;
    e.window = window;
    e.parent = parent;
    return asEvent(e);
}

xcb_generic_event_t destroyed(xcb_window_t window) {
    xcb_destroy_notify_event_t e{};
    e.response_type = XCB_DESTROY_NOTIFY;
    e.event = kRoot;
    e.window = window;
    return asEvent(e);
}

QList<xcb_window_t> windowsOf(const QList<X11DestroyedPopups::Popup> &popups) {
    QList<xcb_window_t> windows;
    for (const auto &p : popups)
        windows << p.window;
    return windows;
}

// Only the root's popups that bypass the manager are followed, to their
// last place; each is kept for the time asked for after it went.
TEST(X11DestroyedPopups, KeepsTheRootsPopupsLastPlaceForAWhileAfterTheyGo) {
    X11DestroyedPopups popups(kRoot);
    const auto start = X11DestroyedPopups::Clock::now();
    const QRect place(300, 200, 160, 120);
    const xcb_generic_event_t events[] = {
        created(1, kRoot, true, place),
        created(2, kRoot, false, place),        // managed: its frame is the manager's
        created(3, 0x555, true, place),         // not a child of the root
        created(4, kRoot, true, place),
        configured(4, QRect(10, 20, 30, 40)),   // moved before it went
        created(5, kRoot, true, place),
        reparented(5, 0x555),                   // no longer a top level
        destroyed(1), destroyed(2), destroyed(3), destroyed(4), destroyed(5),
        destroyed(6),                           // never seen made
    };
    for (const xcb_generic_event_t &e : events)
        popups.note(&e, start);
    const QList<X11DestroyedPopups::Popup> gone = popups.destroyedWithin(2s, start + 1s);
    EXPECT_EQ(windowsOf(gone), (QList<xcb_window_t>{4, 1}));
    ASSERT_EQ(gone.size(), 2);
    EXPECT_EQ(gone[0].area, QRect(10, 20, 30, 40));
    EXPECT_EQ(gone[1].area, QRect(300, 200, 162, 122)) << "its border included";

    const xcb_generic_event_t later[] = {created(7, kRoot, true, place), destroyed(7)};
    for (const xcb_generic_event_t &e : later)
        popups.note(&e, start + 3s);
    EXPECT_EQ(windowsOf(popups.destroyedWithin(2s, start + 4s)), QList<xcb_window_t>{7});
    EXPECT_TRUE(popups.destroyedWithin(2s, start + 6s).isEmpty());
}

// A flood of popups made and destroyed keeps a bounded number.
TEST(X11DestroyedPopups, KeepsABoundedNumber) {
    X11DestroyedPopups popups(kRoot);
    const auto now = X11DestroyedPopups::Clock::now();
    for (xcb_window_t w = 1; w <= 3 * X11DestroyedPopups::maxDestroyed; ++w) {
        const xcb_generic_event_t made = created(w, kRoot, true, QRect(0, 0, 10, 10));
        const xcb_generic_event_t gone = destroyed(w);
        popups.note(&made, now);
        popups.note(&gone, now);
    }
    const auto gone = popups.destroyedWithin(1s, now);
    ASSERT_EQ(gone.size(), X11DestroyedPopups::maxDestroyed);
    EXPECT_EQ(gone.first().window, 3 * X11DestroyedPopups::maxDestroyed) << "newest first";
}

} // namespace
