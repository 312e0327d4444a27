#pragma once

#include <QHashFunctions>
#include <QtGlobal>
#include <array>
#include <optional>

namespace velmora {

// The slot length; the raw value is the length in minutes. Declared in the
// order of allSlotGrains().
enum class SlotGrain { fiveMinutes, fifteenMinutes, thirtyMinutes, oneHour, twoHours };

inline constexpr std::array<SlotGrain, 5> allSlotGrains() {
    return {SlotGrain::fiveMinutes, SlotGrain::fifteenMinutes, SlotGrain::thirtyMinutes, SlotGrain::oneHour,
            SlotGrain::twoHours};
}

// Minutes; also the grain's identity.
inline constexpr int rawValue(SlotGrain g) {
    switch (g) {
    case SlotGrain::fiveMinutes: return 5;
    case SlotGrain::fifteenMinutes: return 15;
    case SlotGrain::thirtyMinutes: return 30;
    case SlotGrain::oneHour: return 60;
    case SlotGrain::twoHours: return 120;
    }
    return 0;
}

inline constexpr std::optional<SlotGrain> slotGrainFromRawValue(qint64 minutes) {
    for (SlotGrain g : allSlotGrains()) {
        if (rawValue(g) == minutes)
            return g;
    }
    return std::nullopt;
}

inline size_t qHash(SlotGrain g, size_t seed = 0) { return ::qHash(rawValue(g), seed); }

} // namespace velmora

template <> struct std::hash<velmora::SlotGrain> {
    size_t operator()(velmora::SlotGrain g) const noexcept { return velmora::qHash(g); }
};
