#pragma once

#include "platform/Workspace.h"

namespace velmora {

class SimWorkspace final : public Workspace {
public:
    std::optional<FrontApplication> frontmostApplication() const override { return front; }
    std::optional<FrontApplication> front;
};

} // namespace velmora
