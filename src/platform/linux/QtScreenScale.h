#pragma once

#include "platform/ScreenScale.h"

namespace velmora {

// The primary screen's device pixel ratio as Qt reports it (Xft.dpi or
// QT_SCALE_FACTOR on X11); none without a screen.
class QtScreenScale final : public ScreenScale {
public:
    std::optional<double> mainScreenScale() const override;
};

} // namespace velmora
