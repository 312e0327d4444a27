#pragma once

#include "platform/Clock.h"

namespace velmora {

class SystemClock final : public Clock {
public:
    Date now() const override;
    double monotonicSeconds() const override;
    // The kernel's boot id.
    QString monotonicRun() const override;
};

} // namespace velmora
