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
    return RUN_ALL_TESTS();
}
