#pragma once

#include "platform/AppCatalog.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// Lets the user pick one installed application by its name and icon: a
// modal, searchable list of the desktop's applications. Main thread.
class AppChooser {
public:
    virtual ~AppChooser() = default;
    // The chosen one of `apps`; nothing when the user cancels. `message`
    // tells what the choice is for, `acceptLabel` names the button.
    virtual std::optional<InstalledApp> chooseApp(const QList<InstalledApp> &apps, const QString &message,
                                                  const QString &acceptLabel) = 0;
};

} // namespace velmora
