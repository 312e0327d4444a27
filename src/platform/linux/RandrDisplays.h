#pragma once

#include "platform/Displays.h"

#include <QMutex>
#include <QRect>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora {

class X11Connection;
class X11Display;

// One CRTC that is scanning out: where it shows and the outputs it drives.
struct RandrCrtcFacts {
    QRect geometry;
    QStringList outputs;
};

// One RandR monitor (a screen the desktop lays windows out on).
struct RandrMonitorFacts {
    QRect geometry;
    bool primary = false;
};

// Every output of the CRTCs, each one a display. A display mirrors another
// when its CRTC drives a second output too, or when another CRTC shows the
// very same area.
QList<OnlineDisplay> randrOnlineDisplays(const QList<RandrCrtcFacts> &crtcs);
// The primary monitor first, the rest in the server's order; monitors with
// one area (mirrors) count once.
QList<Screen> randrScreens(const QList<RandrMonitorFacts> &monitors);

// The work area of `desktop` in a _NET_WORKAREA value (x, y, width, height
// per desktop); nullopt when the value has no whole entry for it.
std::optional<QRectF> x11WorkArea(const QList<quint32> &values, quint32 desktop);

// Displays and screens from RandR on a connection of our own. A server
// without RandR outputs has the root window as its one display and screen.
// What the CRTCs show is read again only after the server told of a change
// (X11Connection::randrChanges), not on every look: the check-in tick looks
// every 2 s.
class RandrDisplays final : public Displays {
public:
    explicit RandrDisplays(const X11Display &display);
    std::optional<QList<OnlineDisplay>> onlineDisplays() const override;
    QList<Screen> screens() const override;
    // _NET_WORKAREA of the current desktop.
    std::optional<QRectF> workArea() const override;
    // An owner of the compositing manager selection of our screen.
    bool compositingManagerRuns() const override;

private:
    // The CRTCs scanning out, as activeCrtcs reads them, kept while no change
    // notice came on that connection.
    std::optional<QList<RandrCrtcFacts>> litCrtcs(const std::shared_ptr<X11Connection> &connection) const;

    const X11Display &m_display;
    struct Kept {
        std::weak_ptr<X11Connection> connection;
        quint64 changes = 0;
        std::optional<QList<RandrCrtcFacts>> crtcs;
    };
    mutable QMutex m_mutex;
    mutable std::optional<Kept> m_kept;
};

} // namespace velmora
