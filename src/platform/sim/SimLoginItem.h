#pragma once

#include "platform/LoginItem.h"

#include <QStringList>

namespace velmora {

// A login item the test scripts: its status, what a registration turns it
// into (enabled, or requiresApproval when the system holds it for the user's
// approval), what an unregistration turns it into, and failures. Records every call.
class SimLoginItem final : public LoginItem {
public:
    LoginItemStatus status() const override { return currentStatus; }
    std::optional<QString> registerItem() override {
        calls << QStringLiteral("register");
        if (registerError)
            return registerError;
        currentStatus = statusAfterRegister;
        return std::nullopt;
    }
    std::optional<QString> unregisterItem() override {
        calls << QStringLiteral("unregister");
        if (unregisterError)
            return unregisterError;
        currentStatus = statusAfterUnregister;
        return std::nullopt;
    }
    void openLoginItemsSettings() override { calls << QStringLiteral("openSettings"); }

    LoginItemStatus currentStatus = LoginItemStatus::notRegistered;
    LoginItemStatus statusAfterRegister = LoginItemStatus::enabled;
    LoginItemStatus statusAfterUnregister = LoginItemStatus::notRegistered;
    std::optional<QString> registerError;
    std::optional<QString> unregisterError;
    QStringList calls;
};

} // namespace velmora
