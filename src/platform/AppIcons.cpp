#include "platform/AppIcons.h"

#include <QFileInfo>
#include <QImageReader>

namespace velmora {

std::optional<QIcon> loadAppIcon(const AppIconSource &source) {
    for (const QString &name : source.themeNames) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    if (!source.filePath.isEmpty() && QFileInfo(source.filePath).isFile()
        && QImageReader(source.filePath).canRead()) {
        QIcon icon(source.filePath);
        if (!icon.isNull())
            return icon;
    }
    return std::nullopt;
}

} // namespace velmora
