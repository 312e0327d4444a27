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
};

} // namespace velmora
