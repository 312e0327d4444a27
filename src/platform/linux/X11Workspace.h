#pragma once

#include "platform/Workspace.h"

namespace velmora {

class AppIdentityResolver;
class X11Display;

// The front application is the owner of the window manager's active window
// (_NET_ACTIVE_WINDOW). No active window, or one whose process cannot be
// told, gives no front application.
class X11Workspace final : public Workspace {
public:
    X11Workspace(const X11Display &display, const AppIdentityResolver &identity);
    std::optional<FrontApplication> frontmostApplication() const override;

private:
    const X11Display &m_display;
    const AppIdentityResolver &m_identity;
};

} // namespace velmora
