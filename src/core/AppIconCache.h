#pragma once

#include "platform/AppCatalog.h"
#include "platform/AppIcons.h"

#include <QHash>
#include <QIcon>
#include <QSize>
#include <QString>
#include <optional>

namespace velmora {

// The size app icons are kept at; lists draw them smaller (22, 18).
inline constexpr QSize kAppIconSize{32, 32};

// App icons for the lists that show an app beside its name (the exclusion
// rows, the window picker, the replay's slot rows), looked up once per app
// and kept for the rest of the process. Only found icons are kept, so an app
// installed after a failed lookup is found by the next one. Main thread.
class AppIconCache {
public:
    // Where icons are looked up; none: every lookup gives nothing.
    void setResolver(const AppIconResolver *resolver) { m_resolver = resolver; }
    const AppIconResolver *resolver() const { return m_resolver; }

    // The icon of the app with this desktop-file ID, kept under the ID
    // exactly as given. Velmora's own falls back to the icon it carries.
    std::optional<QIcon> appIcon(const QString &bundleID);
    // By desktop-file ID when there is one and it is found, else by the app's
    // name (trimmed; kept under "name:" and the trimmed name).
    std::optional<QIcon> appIconByBundleOrName(const QString &appName, const QString &bundleID);

    qsizetype size() const { return m_icons.size(); }
    bool contains(const QString &key) const { return m_icons.contains(key); }

private:
    std::optional<QIcon> keep(const QString &key, const std::optional<AppIconSource> &source);

    const AppIconResolver *m_resolver = nullptr;
    QHash<QString, QIcon> m_icons;
};

// Velmora's own icon as the program carries it (an SVG image).
AppIconSource ownBuiltInIconSource();

// The process's cache. AppModel hands it the platform's resolver.
AppIconCache &appIconCache();

} // namespace velmora
