#pragma once

#include <QHashFunctions>
#include <QtGlobal>
#include <array>
#include <optional>

namespace velmora {

// How long stills and tape events stay; the raw value is the period in hours,
// 0 meaning no limit. Declared in the order of allStillRetentions(), which
// lists forever last even though its raw value is the smallest.
enum class StillRetention { sixHours, twelveHours, oneDay, threeDays, sevenDays, thirtyDays, forever };

inline constexpr std::array<StillRetention, 7> allStillRetentions() {
    return {StillRetention::sixHours,  StillRetention::twelveHours, StillRetention::oneDay,
            StillRetention::threeDays, StillRetention::sevenDays,   StillRetention::thirtyDays,
            StillRetention::forever};
}

// Hours (0 = forever); also the retention's identity.
inline constexpr int rawValue(StillRetention r) {
    switch (r) {
    case StillRetention::sixHours: return 6;
    case StillRetention::twelveHours: return 12;
    case StillRetention::oneDay: return 24;
    case StillRetention::threeDays: return 72;
    case StillRetention::sevenDays: return 168;
    case StillRetention::thirtyDays: return 720;
    case StillRetention::forever: return 0;
    }
    return 0;
}

inline constexpr std::optional<StillRetention> stillRetentionFromRawValue(qint64 hours) {
    for (StillRetention r : allStillRetentions()) {
        if (rawValue(r) == hours)
            return r;
    }
    return std::nullopt;
}

inline size_t qHash(StillRetention r, size_t seed = 0) { return ::qHash(rawValue(r), seed); }

} // namespace velmora

template <> struct std::hash<velmora::StillRetention> {
    size_t operator()(velmora::StillRetention r) const noexcept { return velmora::qHash(r); }
};
