#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <optional>

namespace velmora {

// The state of capture. Not stored.
enum class WatcherStatus { watching, paused, needsScreenRecording };

inline QString rawValue(WatcherStatus s) {
    switch (s) {
    case WatcherStatus::watching: return QStringLiteral("watching");
    case WatcherStatus::paused: return QStringLiteral("paused");
    case WatcherStatus::needsScreenRecording: return QStringLiteral("needsScreenRecording");
    }
    return {};
}

// Exact, case-sensitive match of a raw text; anything else is no case.
inline std::optional<WatcherStatus> watcherStatusFromRawValue(QStringView raw) {
    for (WatcherStatus s : {WatcherStatus::watching, WatcherStatus::paused, WatcherStatus::needsScreenRecording}) {
        if (raw == rawValue(s))
            return s;
    }
    return std::nullopt;
}

// The status as the user reads it (menu-bar title, menu, scripting).
inline QString statusText(WatcherStatus s) {
    switch (s) {
    case WatcherStatus::watching: return QStringLiteral("Watching");
    case WatcherStatus::paused: return QStringLiteral("Paused");
    case WatcherStatus::needsScreenRecording: return QStringLiteral("Needs Screen Recording");
    }
    return {};
}

inline size_t qHash(WatcherStatus s, size_t seed = 0) { return ::qHash(rawValue(s), seed); }

} // namespace velmora

template <> struct std::hash<velmora::WatcherStatus> {
    size_t operator()(velmora::WatcherStatus s) const noexcept { return velmora::qHash(s); }
};
