#include "platform/linux/X11PopupTraces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

// Readable regions in failure messages.
inline void PrintTo(const QRegion &region, std::ostream *os) {
    for (const QRect &r : region)
        *os << '(' << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}

using namespace velmora;

namespace {

constexpr xcb_window_t kRoot = 0x100;
// The reader's own windows.
constexpr uint32_t kOwnBase = 0x400000;
constexpr uint32_t kOwnMask = 0x1fffff;

// An event as the connection hands it over (every event is read into one of
// this size), numbered as the server numbered it.
template <class Event>
xcb_generic_event_t asEvent(const Event &e, uint32_t sequence) {
    static_assert(sizeof(Event) <= sizeof(xcb_generic_event_t));
    xcb_generic_event_t event{};
    std::memcpy(&event, &e, sizeof e);
    event.full_sequence = sequence;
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

// One step of a popup's life, as the root's structure events tell it.
struct Step {
    enum Kind { create, createManaged, createElsewhere, configure, map, unmap, reparent, destroy } kind;
    xcb_window_t window;
    QRect area = {};
};

void feed(X11PopupTraces &traces, const QList<Step> &steps, uint32_t &sequence) {
    for (const Step &s : steps) {
        ++sequence;
        xcb_generic_event_t event{};
        switch (s.kind) {
        case Step::create:
        case Step::createManaged:
        case Step::createElsewhere: {
            xcb_create_notify_event_t e{};
            e.response_type = XCB_CREATE_NOTIFY;
            e.parent = s.kind == Step::createElsewhere ? 0x555 : kRoot;
            e.window = s.window;
            e.border_width = 1;
            e.override_redirect = s.kind != Step::createManaged;
            event = asEvent(placed(e, s.area), sequence);
            break;
        }
        case Step::configure: {
            xcb_configure_notify_event_t e{};
            e.response_type = XCB_CONFIGURE_NOTIFY;
            e.event = kRoot;
            e.window = s.window;
            event = asEvent(placed(e, s.area), sequence);
            break;
        }
        case Step::map: {
            xcb_map_notify_event_t e{};
            e.response_type = XCB_MAP_NOTIFY;
            e.event = kRoot;
            e.window = s.window;
            event = asEvent(e, sequence);
            break;
        }
        case Step::unmap: {
            xcb_unmap_notify_event_t e{};
            e.response_type = XCB_UNMAP_NOTIFY;
            e.event = kRoot;
            e.window = s.window;
            event = asEvent(e, sequence);
            break;
        }
        case Step::reparent: {
            xcb_reparent_notify_event_t e{};
            e.response_type = XCB_REPARENT_NOTIFY;
            e.event = kRoot;
            e.window = s.window;
            e.parent = 0x555;
            event = asEvent(e, sequence);
            break;
        }
        case Step::destroy: {
            xcb_destroy_notify_event_t e{};
            e.response_type = XCB_DESTROY_NOTIFY;
            e.event = kRoot;
            e.window = s.window;
            event = asEvent(e, sequence);
            break;
        }
        }
        traces.note(&event);
    }
}

QRegion destroyedResidue(const X11PopupTraces &traces, xcb_window_t window) {
    QRegion residue;
    for (const X11PopupTraces::Gone &g : traces.destroyed())
        if (g.window == window)
            residue += g.residue;
    return residue;
}

const QRect kPlace(300, 200, 160, 120);
const QRect kOuter(300, 200, 162, 122); // its border included
const QRect kMoved(340, 200, 160, 120);

// A popup leaves its pixels where it was shown and is no longer: hidden,
// destroyed, moved or taken off the root while shown. Only the root's
// popups that bypass the manager count, and never the reader's own.
TEST(X11PopupTraces, FollowsWhereTheRootsPopupsLeaveTheirPixels) {
    using S = Step;
    struct Case {
        const char *name;
        QList<Step> steps;
        QRegion residue;   // of the popup, still there
        QRegion destroyed; // of it destroyed
    };
    const xcb_window_t w = 7;
    const Case cases[] = {
        {"made, never shown", {{S::create, w, kPlace}}, {}, {}},
        {"shown", {{S::create, w, kPlace}, {S::map, w}}, {}, {}},
        {"shown, hidden", {{S::create, w, kPlace}, {S::map, w}, {S::unmap, w}}, kOuter, {}},
        {"made, destroyed unseen", {{S::create, w, kPlace}, {S::destroy, w}}, {}, {}},
        {"shown, destroyed", {{S::create, w, kPlace}, {S::map, w}, {S::destroy, w}}, {}, kOuter},
        {"shown, hidden, destroyed", {{S::create, w, kPlace}, {S::map, w}, {S::unmap, w}, {S::destroy, w}}, {}, kOuter},
        {"moved while shown",
         {{S::create, w, kPlace}, {S::map, w}, {S::configure, w, kMoved}},
         QRegion(kOuter).subtracted(QRect(340, 200, 160, 120)),
         {}},
        {"moved while shown, then hidden",
         {{S::create, w, kPlace}, {S::map, w}, {S::configure, w, kMoved}, {S::unmap, w}},
         QRegion(kOuter).united(QRect(340, 200, 160, 120)),
         {}},
        {"moved while hidden, then shown", {{S::create, w, kPlace}, {S::configure, w, kMoved}, {S::map, w}}, {}, {}},
        {"taken off the root while shown", {{S::create, w, kPlace}, {S::map, w}, {S::reparent, w}}, {}, kOuter},
        {"managed", {{S::createManaged, w, kPlace}, {S::map, w}, {S::destroy, w}}, {}, {}},
        {"not the root's", {{S::createElsewhere, w, kPlace}, {S::map, w}, {S::destroy, w}}, {}, {}},
        {"our own", {{S::create, kOwnBase | 3, kPlace}, {S::map, kOwnBase | 3}, {S::destroy, kOwnBase | 3}}, {}, {}},
        {"never seen made", {{S::map, w}, {S::unmap, w}, {S::destroy, w}}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        X11PopupTraces traces(kRoot, kOwnBase, kOwnMask);
        uint32_t sequence = 0;
        feed(traces, c.steps, sequence);
        const xcb_window_t window = c.steps.first().window;
        EXPECT_EQ(traces.residue(window), c.residue);
        EXPECT_EQ(destroyedResidue(traces, window), c.destroyed);
    }
}

// Drawing reported takes from a residue only when the report began after
// the residue last grew: the first report after it may hold the popup's own
// last drawing.
TEST(X11PopupTraces, AResidueLosesOnlyWhatIsDrawnAfterItGrew) {
    X11PopupTraces traces(kRoot, kOwnBase, kOwnMask);
    uint32_t sequence = 100;
    const xcb_window_t w = 7;
    const QRect left(300, 200, 80, 122);
    feed(traces, {{Step::create, w, kPlace}, {Step::map, w}, {Step::unmap, w}}, sequence); // grew at 103

    traces.drawn(QRegion(kOuter), 103); // began before it grew
    EXPECT_EQ(traces.residue(w), QRegion(kOuter));
    traces.drawn(QRegion(kOuter), 110); // began before it grew: counts from here
    EXPECT_EQ(traces.residue(w), QRegion(kOuter));
    traces.drawn(QRegion(left), 120);
    EXPECT_EQ(traces.residue(w), QRegion(kOuter).subtracted(left));

    feed(traces, {{Step::map, w}, {Step::unmap, w}}, sequence); // grew again at 122
    traces.drawn(QRegion(kOuter), 130);
    EXPECT_EQ(traces.residue(w), QRegion(kOuter)) << "grown anew";
    traces.stopDrawnReports();
    traces.drawn(QRegion(kOuter), 140);
    EXPECT_EQ(traces.residue(w), QRegion(kOuter)) << "reports stopped and started anew";
    traces.drawn(QRegion(kOuter), 150);
    EXPECT_TRUE(traces.residue(w).isEmpty());

    // A destroyed popup's residue goes the same way, and with it the popup.
    feed(traces, {{Step::map, w}, {Step::destroy, w}}, sequence); // at 154
    traces.drawn({}, 160);
    EXPECT_EQ(destroyedResidue(traces, w), QRegion(kOuter));
    traces.drawn(QRegion(kOuter), 170);
    EXPECT_TRUE(traces.destroyed().isEmpty());

    // Request numbers wrap.
    X11PopupTraces wrapped(kRoot, kOwnBase, kOwnMask);
    sequence = 0xfffffffd;
    feed(wrapped, {{Step::create, w, kPlace}, {Step::map, w}, {Step::unmap, w}}, sequence); // at 0
    wrapped.drawn({}, 5);
    wrapped.drawn(QRegion(kOuter), 9);
    EXPECT_TRUE(wrapped.residue(w).isEmpty());
}

// Asking for a residue to go gives the area to draw anew once per growth,
// and drawing is worth following while a followed residue is left.
TEST(X11PopupTraces, AResidueIsFollowedUntilItIsDrawnOver) {
    X11PopupTraces traces(kRoot, kOwnBase, kOwnMask);
    uint32_t sequence = 0;
    const xcb_window_t hidden = 7, destroyed = 8, other = 9;
    feed(traces,
         {{Step::create, hidden, kPlace}, {Step::map, hidden}, {Step::unmap, hidden},
          {Step::create, destroyed, kMoved}, {Step::map, destroyed}, {Step::destroy, destroyed},
          {Step::create, other, QRect(0, 0, 10, 10)}, {Step::map, other}, {Step::unmap, other}},
         sequence);
    EXPECT_FALSE(traces.anyFollowed());
    EXPECT_EQ(traces.follow(hidden), QRegion(kOuter));
    EXPECT_TRUE(traces.follow(hidden).isEmpty()) << "asked already";
    EXPECT_EQ(traces.follow(destroyed), QRegion(QRect(340, 200, 162, 122)));
    EXPECT_TRUE(traces.follow(0x999).isEmpty()) << "unknown";
    EXPECT_TRUE(traces.anyFollowed());

    traces.drawn({}, sequence + 1);
    traces.drawn(QRegion(kOuter), sequence + 2);
    EXPECT_TRUE(traces.anyFollowed()) << "the destroyed one's is left";
    feed(traces, {{Step::map, hidden}, {Step::unmap, hidden}}, sequence);
    EXPECT_EQ(traces.follow(hidden), QRegion(kOuter)) << "grown anew";
    traces.drawn(QRegion(QRect(0, 0, 1000, 1000)), sequence + 1);
    traces.drawn(QRegion(QRect(0, 0, 1000, 1000)), sequence + 2);
    EXPECT_FALSE(traces.anyFollowed());
    EXPECT_TRUE(traces.residue(other).isEmpty()) << "drawn over while followed for others";
}

// Popups there before the events were read have an unknown past: a hidden
// one's place counts as its residue.
TEST(X11PopupTraces, APopupFoundInTheTreeHasAnUnknownPast) {
    X11PopupTraces traces(kRoot, kOwnBase, kOwnMask);
    uint32_t sequence = 0;
    feed(traces, {{Step::create, 5, kPlace}, {Step::map, 5}}, sequence);
    traces.seen(5, kMoved, false, 10);       // known: the events tell
    traces.seen(6, kMoved, false, 10);       // hidden, unknown
    traces.seen(7, kMoved, true, 10);        // shown, unknown
    traces.seen(kOwnBase | 1, kMoved, false, 10);
    EXPECT_TRUE(traces.residue(5).isEmpty());
    EXPECT_EQ(traces.residue(6), QRegion(kMoved));
    EXPECT_TRUE(traces.residue(7).isEmpty());
    EXPECT_TRUE(traces.residue(kOwnBase | 1).isEmpty());
    feed(traces, {{Step::unmap, 7}}, sequence);
    EXPECT_EQ(traces.residue(7), QRegion(kMoved));
}

// A flood of popups shown and destroyed keeps a bounded number.
TEST(X11PopupTraces, KeepsABoundedNumber) {
    X11PopupTraces traces(kRoot, kOwnBase, kOwnMask);
    uint32_t sequence = 0;
    for (xcb_window_t w = 1; w <= 3 * X11PopupTraces::maxDestroyed; ++w)
        feed(traces, {{Step::create, w, QRect(0, 0, 10, 10)}, {Step::map, w}, {Step::destroy, w}}, sequence);
    const auto gone = traces.destroyed();
    ASSERT_EQ(gone.size(), X11PopupTraces::maxDestroyed);
    EXPECT_EQ(gone.first().window, 3 * X11PopupTraces::maxDestroyed) << "newest first";
}

} // namespace
