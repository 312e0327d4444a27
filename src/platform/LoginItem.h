#pragma once

#include <QString>
#include <optional>

namespace velmora {

// The state of the application's own login item, in the system's own terms.
// Any value past notFound is one the caller does not know.
enum class LoginItemStatus : int {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2,
    notFound = 3,
};

// Opening the application when the user logs in. The state lives in the
// system, not in our preferences. Main thread.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual LoginItemStatus status() const = 0;
    // Each gives nothing on success, else the system's description of why it
    // failed.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
    // Shows the system's settings where the user approves login items.
    virtual void openLoginItemsSettings() = 0;
};

} // namespace velmora
