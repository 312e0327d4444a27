#pragma once

#include "core/WatcherStatus.h"

#include <QIcon>
#include <QString>

namespace velmora {

// The themed icon name that shows a capture status in the tray.
QString statusIconName(WatcherStatus status);

// The icon from the desktop's theme, or a drawn one when the theme lacks it.
QIcon statusIcon(WatcherStatus status);

} // namespace velmora
