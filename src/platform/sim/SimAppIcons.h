#pragma once

#include "platform/AppIcons.h"

#include <QHash>
#include <QStringList>

namespace velmora {

// Icons the test assigns to desktop-file IDs and app names; records every
// question so a test can tell a cached answer from a fresh lookup.
class SimAppIcons final : public AppIconResolver {
public:
    std::optional<AppIconSource> iconForDesktopFileId(const QString &desktopFileId) const override {
        idQueries << desktopFileId;
        const auto it = byId.constFind(desktopFileId);
        return it == byId.cend() ? std::nullopt : std::optional(*it);
    }
    std::optional<AppIconSource> iconForAppName(const QString &appName) const override {
        nameQueries << appName;
        for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
            if (it.key().compare(appName, Qt::CaseInsensitive) == 0)
                return *it;
        }
        return std::nullopt;
    }

    QHash<QString, AppIconSource> byId;
    QHash<QString, AppIconSource> byName;
    mutable QStringList idQueries, nameQueries;
};

} // namespace velmora
