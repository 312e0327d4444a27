#pragma once

#include "platform/WindowServer.h"

#include <QStringList>

namespace velmora {

// A window list set by the test, front to back. `windows` = nullopt scripts a
// window manager that gives no list. Calls are recorded as "windowList:all"
// or "windowList:onScreen", and windowLabels() as "windowLabels"; `active` is the focused window ("activeWindow");
// `unmanaged` the windows only screenStack() shows ("screenStack");
// followResidue is recorded as "followResidue:<number>".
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

    std::optional<QList<WindowLabel>> windowLabels() const override {
        calls.append(QStringLiteral("windowLabels"));
        if (!windows)
            return std::nullopt;
        QList<WindowLabel> labels;
        for (const WindowInfo &w : *windows)
            labels.append({w.number, w.ownerPid, w.ownerName, w.bundleID, w.title});
        return labels;
    }

    // The managed on-screen windows under `unmanaged` (popups, menus that
    // bypass the manager), which sit in front of them all.
    std::optional<QList<WindowInfo>> screenStack() const override {
        calls.append(QStringLiteral("screenStack"));
        if (!windows)
            return std::nullopt;
        QList<WindowInfo> stack = unmanaged;
        for (const WindowInfo &w : *windows)
            if (w.isOnScreen)
                stack.append(w);
        return stack;
    }

    void followResidue(quint32 number) const override {
        calls.append(QStringLiteral("followResidue:%1").arg(number));
    }

    std::optional<WindowInfo> activeWindow() const override {
        calls.append(QStringLiteral("activeWindow"));
        return active;
    }

    std::optional<QList<WindowInfo>> windows = QList<WindowInfo>{};
    std::optional<WindowInfo> active;
    QList<WindowInfo> unmanaged;
    mutable QStringList calls;
};

} // namespace velmora
