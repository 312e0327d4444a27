#pragma once

#include <QString>

namespace velmora {

// Where the application keeps its files: $XDG_DATA_HOME/Velmora for the user,
// a temporary folder in tests.
class SupportFolderLocation {
public:
    explicit SupportFolderLocation(QString root) : m_root(std::move(root)) {}
    // $XDG_DATA_HOME/Velmora, else ~/.local/share/Velmora.
    static SupportFolderLocation forCurrentUser();

    // The folder's absolute path, created (0700, with missing parents) on every
    // call. A failure to create it is not reported; the path is returned.
    QString path() const;
    // A subfolder created the same way; a link or file in its place is kept
    // aside first, so nothing is ever followed out of the folder.
    QString subfolder(const QString &name) const;

private:
    QString m_root;
};

} // namespace velmora
