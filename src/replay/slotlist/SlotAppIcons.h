#pragma once

#include <QIcon>
#include <QString>
#include <optional>

namespace velmora {

// The icon of one app of a slot, by its name and desktop-file ID: the one
// place the slot rows look app icons up. None: the app shows no icon.
std::optional<QIcon> slotAppIcon(const QString &appName, const QString &bundleID);

} // namespace velmora
