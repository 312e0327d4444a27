#include "shell/NotCapturingNotice.h"

#include <QMessageBox>

namespace velmora {

int showNotCapturingNotice() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velmora"),
                    QStringLiteral("Velmora is not capturing."), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("notCapturingNotice"));
    box.setAccessibleName(QStringLiteral("Velmora is not capturing"));
    box.setInformativeText(QStringLiteral(
        "Velmora could neither lock its folder (the disk may be full) nor claim its name on the session bus, "
        "so it cannot make sure no other copy of Velmora is using the same folder. Two copies would overwrite "
        "each other's records, so this one captures nothing. Free some disk space or quit the other copy, "
        "then open Velmora again."));
    box.exec();
    return 1;
}

} // namespace velmora
