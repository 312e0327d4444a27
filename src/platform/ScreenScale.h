#pragma once

#include <optional>

namespace velmora {

// How many device pixels the main screen gives one logical point (2 on a
// doubled-density screen). Thumbnails are decoded for this many pixels.
class ScreenScale {
public:
    virtual ~ScreenScale() = default;
    // None when there is no main screen.
    virtual std::optional<double> mainScreenScale() const = 0;
};

} // namespace velmora
