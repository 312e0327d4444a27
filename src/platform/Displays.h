#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace velmora {

// One connected, active display output.
struct OnlineDisplay {
    QString id;
    QRectF frame;              // root coordinates
    bool isInMirrorSet = false; // shows the same picture as another display

    friend bool operator==(const OnlineDisplay &, const OnlineDisplay &) = default;
};

// One screen the desktop lays windows out on (mirrored outputs form one).
struct Screen {
    QRectF frame; // root coordinates, top-left origin

    friend bool operator==(const Screen &, const Screen &) = default;
};

class Displays {
public:
    virtual ~Displays() = default;
    // Every active output; nullopt when the list cannot be read.
    virtual std::optional<QList<OnlineDisplay>> onlineDisplays() const = 0;
    // The screens, main screen first; empty when there are none.
    virtual QList<Screen> screens() const = 0;
    // The area of the desktop that panels and docks leave to windows, in
    // root coordinates; nullopt when the desktop does not say.
    virtual std::optional<QRectF> workArea() const = 0;
    // Whether a compositing manager blends windows with what lies behind
    // them (without one, a window's opacity cannot be faded).
    virtual bool compositingManagerRuns() const { return false; }
};

// The part of `screen` that panels and docks leave free: the screen's frame
// within the work area, or the whole frame when the work area is unknown or
// does not meet the screen.
inline QRectF visibleFrame(const Screen &screen, const std::optional<QRectF> &workArea) {
    if (!workArea)
        return screen.frame;
    const QRectF inside = screen.frame.intersected(*workArea);
    return inside.isEmpty() ? screen.frame : inside;
}

} // namespace velmora
