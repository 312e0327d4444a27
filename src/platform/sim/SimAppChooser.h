#pragma once

#include "platform/AppChooser.h"

#include <QStringList>
#include <functional>

namespace velmora {

// A chooser that picks the offered app with the desktop-file ID the test set
// (nothing, as a cancel, when none is set or offered), and runs `whileShown`
// as if the user worked in the dialog meanwhile. Keeps what it was offered.
class SimAppChooser final : public AppChooser {
public:
    std::optional<InstalledApp> chooseApp(const QList<InstalledApp> &apps, const QString &message,
                                          const QString &acceptLabel) override {
        offered = apps;
        messages << message;
        acceptLabels << acceptLabel;
        if (whileShown)
            whileShown();
        for (const InstalledApp &app : apps)
            if (choice && app.desktopFileId == *choice)
                return app;
        return std::nullopt;
    }

    std::optional<QString> choice;
    std::function<void()> whileShown;
    QList<InstalledApp> offered;
    QStringList messages, acceptLabels;
};

} // namespace velmora
