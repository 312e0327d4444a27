#pragma once

#include "platform/Displays.h"

#include <QStringList>

namespace velmora {

// Displays set by the test: by default one 1920 x 1080 screen at the origin.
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

    std::optional<QList<OnlineDisplay>> online =
        QList<OnlineDisplay>{{QStringLiteral("sim-0"), QRectF(0, 0, 1920, 1080), false}};
    QList<Screen> screenList{{QRectF(0, 0, 1920, 1080)}};
    mutable QStringList calls;
};

} // namespace velmora
