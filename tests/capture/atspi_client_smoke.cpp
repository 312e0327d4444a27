// A small accessible program for the accessibility-tape smoke test: one
// window with a search field, a button and a password field. Each line read
// from standard input names the control to focus ("search", "send",
// "password"); "quit" ends it. It prints "ready" once its window is active.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tape-smoke-client"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tape smoke client"));
    auto *layout = new QVBoxLayout(&window);
    auto *search = new QLineEdit(&window);
    search->setAccessibleName(QStringLiteral("Search"));
    search->setText(QStringLiteral("text the tape must never see"));
    auto *send = new QPushButton(QStringLiteral("Send"), &window);
    auto *password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Account password"));
    password->setText(QStringLiteral("hunter2"));
    layout->addWidget(search);
    layout->addWidget(send);
    layout->addWidget(password);
    window.resize(400, 200);
    window.show();
    window.activateWindow();

    QTextStream out(stdout);
    QTimer readiness;
    QObject::connect(&readiness, &QTimer::timeout, [&] {
        if (!window.isActiveWindow())
            return;
        readiness.stop();
        out << "ready" << Qt::endl;
    });
    readiness.start(50);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        for (const QByteArray &line : QByteArray(buffer, int(n)).split('\n')) {
            const QByteArray command = line.trimmed();
            if (command == "quit")
                app.quit();
            else if (command == "search")
                search->setFocus(Qt::OtherFocusReason);
            else if (command == "send")
                send->setFocus(Qt::OtherFocusReason);
            else if (command == "password")
                password->setFocus(Qt::OtherFocusReason);
            if (!command.isEmpty())
                out << "done " << command << Qt::endl;
        }
    });
    return app.exec();
}
