#include "shell/NotCapturingNotice.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <cstring>
#include <unistd.h>

namespace velmora {

namespace {

int showNotice(const QString &objectName, const QString &details) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velmora"), QStringLiteral("Velmora is not capturing."),
                    QMessageBox::Ok);
    box.setObjectName(objectName);
    box.setAccessibleName(QStringLiteral("Velmora is not capturing"));
    box.setInformativeText(details);
    box.exec();
    return 1;
}

} // namespace

int showNotCapturingNotice() {
    return showNotice(
        QStringLiteral("notCapturingNotice"),
        QStringLiteral(
            "Velmora could neither lock its folder (the disk may be full) nor claim its name on the session bus, "
            "so it cannot make sure no other copy of Velmora is using the same folder. Two copies would overwrite "
            "each other's records, so this one captures nothing. Free some disk space or quit the other copy, "
            "then open Velmora again."));
}

int showFilesNotOursNotice(const QList<FileAccessProblem> &problems) {
    QStringList files;
    QStringList folders;
    for (const FileAccessProblem &p : problems) {
        files << QStringLiteral("%1 (%2)").arg(p.path, QString::fromLocal8Bit(std::strerror(p.error)));
        const QFileInfo info(p.path);
        const QString folder = info.isDir() && !info.isSymLink() ? p.path : info.path();
        if (!folders.contains(folder))
            folders << folder;
    }
    QStringList quoted;
    for (const QString &folder : std::as_const(folders))
        quoted << QLatin1Char('"') + folder + QLatin1Char('"');
    return showNotice(
        QStringLiteral("filesNotOursNotice"),
        QStringLiteral("Velmora may not open these files of its own:\n\n%1\n\n"
                       "They were probably left by Velmora run as another user, such as root. They hold your "
                       "history and your choices, so Velmora leaves them as they are and captures and writes "
                       "nothing until they are yours again, for example with:\n\nsudo chown -R %2 %3\n\n"
                       "Then open Velmora again.")
            .arg(files.join(QLatin1Char('\n')), QString::number(::getuid()), quoted.join(QLatin1Char(' '))));
}

} // namespace velmora
