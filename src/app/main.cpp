#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setDesktopFileName(QStringLiteral("org.velmora.Velmora"));
    // Velmora lives on after its window closes; the tray menu quits it.
    app.setQuitOnLastWindowClosed(false);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.setObjectName(QStringLiteral("day-replay"));
    window.resize(1180, 740);
    window.show();
    return app.exec();
}
