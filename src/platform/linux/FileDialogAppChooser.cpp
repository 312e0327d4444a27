#include "platform/linux/FileDialogAppChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace velmora {

FileDialogAppChooser::FileDialogAppChooser(QStringList applicationDirs)
    : m_applicationDirs(std::move(applicationDirs)) {}

std::optional<QString> FileDialogAppChooser::chooseDesktopEntry(const QString &message, const QString &acceptLabel) {
    QList<QUrl> places;
    for (const QString &dir : m_applicationDirs) {
        if (QFileInfo(dir).isDir())
            places << QUrl::fromLocalFile(dir);
    }
    // The system's folder first, as the desktop's own app lists show it.
    QString start = QStringLiteral("/usr/share/applications");
    if (!QFileInfo(start).isDir() && !places.isEmpty())
        start = places.first().toLocalFile();

    QFileDialog dialog(nullptr, message, start, QStringLiteral("Applications (*.desktop)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    // Qt's own dialog, so the folders of every source show in its side bar.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setSidebarUrls(places);
    dialog.setObjectName(QStringLiteral("settings.addApp.dialog"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace velmora
