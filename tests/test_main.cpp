#include "platform/BackgroundExecutor.h"

#include <QApplication>
#include <gtest/gtest.h>

// Tests run headless on Qt's offscreen platform unless told otherwise. They
// never read or change the desktop's own GSettings: GIO keeps them in memory.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("GSETTINGS_BACKEND", "memory");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work still running on the shared executor (decodes, pictures) ends
    // before Qt goes away.
    velmora::waitForBackgroundWork();
    return result;
}
