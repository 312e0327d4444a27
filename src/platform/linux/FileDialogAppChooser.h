#pragma once

#include "platform/AppChooser.h"

#include <QStringList>

namespace velmora {

// A file dialog over the applications folders (the user's, the system's and
// the Flatpak exports), offering only desktop entries, one at a time.
class FileDialogAppChooser final : public AppChooser {
public:
    explicit FileDialogAppChooser(QStringList applicationDirs);
    std::optional<QString> chooseDesktopEntry(const QString &message, const QString &acceptLabel) override;

private:
    QStringList m_applicationDirs;
};

} // namespace velmora
