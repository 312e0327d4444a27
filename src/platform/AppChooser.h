#pragma once

#include <QString>
#include <optional>

namespace velmora {

// Lets the user pick one installed application: a modal dialog over the
// applications folders' desktop entries. Main thread.
class AppChooser {
public:
    virtual ~AppChooser() = default;
    // The chosen desktop entry file; nothing when the user cancels.
    // `message` tells what the choice is for, `acceptLabel` names the button.
    virtual std::optional<QString> chooseDesktopEntry(const QString &message, const QString &acceptLabel) = 0;
};

} // namespace velmora
