#pragma once

#include "platform/AppChooser.h"

#include <QStringList>
#include <functional>

namespace velmora {

// A chooser that answers with what the test set, and runs `whileShown` as if
// the user worked in the dialog meanwhile.
class SimAppChooser final : public AppChooser {
public:
    std::optional<QString> chooseDesktopEntry(const QString &message, const QString &acceptLabel) override {
        messages << message;
        acceptLabels << acceptLabel;
        if (whileShown)
            whileShown();
        return choice;
    }

    std::optional<QString> choice;
    std::function<void()> whileShown;
    QStringList messages, acceptLabels;
};

} // namespace velmora
