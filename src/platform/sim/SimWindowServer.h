#pragma once

#include "platform/WindowServer.h"

#include <QStringList>

namespace velmora {

// A window list set by the test, front to back. `windows` = nullopt scripts a
// window manager that gives no list. Calls are recorded as "windowList:all"
// or "windowList:onScreen"; `active` is the focused window ("activeWindow").
class SimWindowServer final : public WindowServer {
public:
    std::optional<QList<WindowInfo>> windowList(WindowListScope scope) const override {
        calls.append(scope == WindowListScope::all ? QStringLiteral("windowList:all")
                                                   : QStringLiteral("windowList:onScreen"));
        if (!windows || scope == WindowListScope::all)
            return windows;
        QList<WindowInfo> visible;
        for (const WindowInfo &w : *windows)
            if (w.isOnScreen)
                visible.append(w);
        return visible;
    }

    std::optional<WindowInfo> activeWindow() const override {
        calls.append(QStringLiteral("activeWindow"));
        return active;
    }

    std::optional<QList<WindowInfo>> windows = QList<WindowInfo>{};
    std::optional<WindowInfo> active;
    mutable QStringList calls;
};

} // namespace velmora
