#include "platform/linux/QtScreenScale.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmora {

std::optional<double> QtScreenScale::mainScreenScale() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->devicePixelRatio();
}

} // namespace velmora
