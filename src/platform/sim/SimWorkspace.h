#pragma once

#include "platform/Workspace.h"

namespace velmora {

class SimWorkspace final : public Workspace {
public:
    std::optional<RunningApp> frontmostApplication() const override { return front; }
    std::optional<RunningApp> front;
};

} // namespace velmora
