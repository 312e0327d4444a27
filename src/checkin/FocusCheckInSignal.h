#pragma once

namespace velmora {

// One condition that keeps check-ins away. `uncertain` (a probe failed, or a
// window hints at it without proving it) blocks exactly like `active`.
enum class FocusCheckInSignal { clear, active, uncertain };

// The case name, for logs and test output.
inline constexpr const char *rawValue(FocusCheckInSignal signal) {
    switch (signal) {
    case FocusCheckInSignal::clear:
        return "clear";
    case FocusCheckInSignal::active:
        return "active";
    case FocusCheckInSignal::uncertain:
        return "uncertain";
    }
    return "clear";
}

inline constexpr bool blocksCheckIns(FocusCheckInSignal signal) { return signal != FocusCheckInSignal::clear; }

// The four conditions the gate weighs.
struct FocusCheckInSignals {
    FocusCheckInSignal microphone = FocusCheckInSignal::clear;
    FocusCheckInSignal camera = FocusCheckInSignal::clear;
    FocusCheckInSignal meeting = FocusCheckInSignal::clear;
    FocusCheckInSignal screenSharing = FocusCheckInSignal::clear;

    bool allClear() const {
        return !blocksCheckIns(microphone) && !blocksCheckIns(camera) && !blocksCheckIns(meeting)
            && !blocksCheckIns(screenSharing);
    }

    friend bool operator==(const FocusCheckInSignals &, const FocusCheckInSignals &) = default;
};

} // namespace velmora
