#include "core/AppIconCache.h"


namespace velmora {

std::optional<QIcon> AppIconCache::keep(const QString &key, const std::optional<AppIconSource> &source) {
    if (!source)
        return std::nullopt;
    std::optional<QIcon> icon = loadAppIcon(*source);
    if (icon)
        m_icons.insert(key, *icon);
    return icon;
}

AppIconSource ownBuiltInIconSource() {
    return AppIconSource{{}, QStringLiteral(":/velmora/icons/org.velmora.Velmora.svg")};
}

std::optional<QIcon> AppIconCache::appIcon(const QString &bundleID) {
    if (const auto it = m_icons.constFind(bundleID); it != m_icons.cend())
        return *it;
    if (bundleID.isEmpty())
        return std::nullopt;
    std::optional<QIcon> icon = m_resolver ? keep(bundleID, m_resolver->iconForDesktopFileId(bundleID)) : std::nullopt;
    // Our own: the installed icon, else the copy the program carries.
    if (!icon && bundleID == ownDesktopFileId())
        icon = keep(bundleID, ownBuiltInIconSource());
    return icon;
}

std::optional<QIcon> AppIconCache::appIconByBundleOrName(const QString &appName, const QString &bundleID) {
    if (!bundleID.isEmpty()) {
        if (std::optional<QIcon> icon = appIcon(bundleID))
            return icon;
    }
    const QString name = appName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const QString key = QStringLiteral("name:") + name;
    if (const auto it = m_icons.constFind(key); it != m_icons.cend())
        return *it;
    if (!m_resolver)
        return std::nullopt;
    return keep(key, m_resolver->iconForAppName(name));
}

AppIconCache &appIconCache() {
    static AppIconCache cache;
    return cache;
}

} // namespace velmora
