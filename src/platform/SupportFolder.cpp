#include "platform/SupportFolder.h"

#include "platform/FileSafety.h"

#include <QDir>
#include <QStandardPaths>

namespace velmora {

SupportFolderLocation SupportFolderLocation::forCurrentUser() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return SupportFolderLocation(base + QStringLiteral("/Velmora"));
}

QString SupportFolderLocation::path() const {
    ensurePrivateFolder(m_root);
    return m_root;
}

QString SupportFolderLocation::subfolder(const QString &name) const {
    return ensurePrivateSubfolder(path(), name);
}

} // namespace velmora
