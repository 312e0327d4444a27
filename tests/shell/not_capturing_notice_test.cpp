#include "shell/NotCapturingNotice.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmora;

// The window says which files and why, so the user can give them back.
TEST(NotCapturingNotice, FilesNotOursAreNamedWithTheirReason) {
    const QList<FileAccessProblem> problems{{"/home/u/.local/share/Velmora/samples.json", EACCES},
                                            {"/home/u/.config/Velmora/preferences.json", EPERM}};
    QString title, details, name;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->text();
        details = box->informativeText();
        name = box->objectName();
        box->accept();
    });
    EXPECT_EQ(showFilesNotOursNotice(problems), 1);
    EXPECT_EQ(title, "Velmora is not capturing.");
    EXPECT_EQ(name, "filesNotOursNotice");
    EXPECT_TRUE(details.contains("/home/u/.local/share/Velmora/samples.json (Permission denied)")) << details.toStdString();
    EXPECT_TRUE(details.contains("/home/u/.config/Velmora/preferences.json (Operation not permitted)"))
        << details.toStdString();
    EXPECT_TRUE(details.contains("\"/home/u/.local/share/Velmora\" \"/home/u/.config/Velmora\"")) << details.toStdString();
}
