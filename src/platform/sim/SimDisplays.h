#pragma once

#include "platform/Displays.h"

#include <QStringList>

namespace velmora {

// Displays set by the test: by default one 1920 x 1080 screen at the origin
// whose bottom 30 pixels a panel takes.
// `online` = nullopt scripts an unreadable display list. Calls are recorded
// by name in `calls`.
class SimDisplays final : public Displays {
public:
    std::optional<QList<OnlineDisplay>> onlineDisplays() const override {
        calls.append(QStringLiteral("onlineDisplays"));
        return online;
    }
    QList<Screen> screens() const override {
        calls.append(QStringLiteral("screens"));
        return screenList;
    }

    std::optional<QRectF> workArea() const override {
        calls.append(QStringLiteral("workArea"));
        return work;
    }
    bool compositingManagerRuns() const override { return compositor; }

    std::optional<QList<OnlineDisplay>> online =
        QList<OnlineDisplay>{{QStringLiteral("sim-0"), QRectF(0, 0, 1920, 1080), false}};
    QList<Screen> screenList{{QRectF(0, 0, 1920, 1080)}};
    // A desktop with a 30-pixel panel along the bottom.
    std::optional<QRectF> work = QRectF(0, 0, 1920, 1050);
    bool compositor = false;
    mutable QStringList calls;
};

} // namespace velmora
