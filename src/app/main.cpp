#include "app/AppModel.h"
#include "platform/linux/LinuxPlatform.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

using namespace velmora;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setDesktopFileName(QStringLiteral("org.velmora.Velmora"));
    // Velmora lives on after its window closes; the tray menu quits it.
    app.setQuitOnLastWindowClosed(false);

    LinuxPlatform services;
    AppModel model(services.platform());
    AppModel::setShared(&model);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &model, &AppModel::flushPendingSlotNotes);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.setObjectName(QStringLiteral("day-replay"));
    window.resize(1180, 740);
    QMenu *velmora = window.menuBar()->addMenu(QStringLiteral("Velmora"));
    QAction *quit = velmora->addAction(QStringLiteral("Quit Velmora"), &app, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence::Quit);
    window.show();
    return app.exec();
}
