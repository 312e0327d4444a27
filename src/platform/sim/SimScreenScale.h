#pragma once

#include "platform/ScreenScale.h"

namespace velmora {

// A main screen of the scale the test sets (2 by default); none scripts a
// desktop without a main screen.
class SimScreenScale final : public ScreenScale {
public:
    std::optional<double> mainScreenScale() const override { return scale; }
    std::optional<double> scale = 2.0;
};

} // namespace velmora
