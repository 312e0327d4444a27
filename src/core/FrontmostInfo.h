#pragma once

#include "core/RecordHash.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace velmora {

// The front app and its front window at one moment.
struct FrontmostInfo {
    QString appName;                 // "Unknown" when the app has no name
    QString bundleID;                // empty when it has none
    QString windowTitle;             // empty when none is known
    std::optional<quint32> windowID; // present exactly when the window list gave the window

    friend bool operator==(const FrontmostInfo &, const FrontmostInfo &) = default;
};

inline size_t qHash(const FrontmostInfo &f, size_t seed = 0) {
    return RecordHasher(seed).add(f.appName).add(f.bundleID).add(f.windowTitle).add(f.windowID).value();
}

} // namespace velmora

template <> struct std::hash<velmora::FrontmostInfo> {
    size_t operator()(const velmora::FrontmostInfo &f) const noexcept { return velmora::qHash(f); }
};
