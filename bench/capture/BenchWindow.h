#pragma once

// What the capture benchmarks share: a busy 2560 x 1440 window shown on the
// real display, the process's CPU time, and `scrot -u` timed on the same
// window as a yardstick.

#include "platform/WindowServer.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QStandardPaths>

#include <cstdio>
#include <ctime>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::bench {

inline constexpr QSize kWindowSize(2560, 1440);

inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Something like a code editor: a side bar, a gutter and many coloured lines
// of text, so the encoder has real detail to work on.
inline QImage busyContent(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 248));
    QPainter p(&image);
    QLinearGradient side(0, 0, 0, size.height());
    side.setColorAt(0, QColor(40, 44, 52));
    side.setColorAt(1, QColor(70, 74, 90));
    p.fillRect(0, 0, 360, size.height(), side);
    QFont font(QStringLiteral("monospace"));
    font.setPixelSize(22);
    p.setFont(font);
    const QColor colours[] = {QColor(20, 20, 20), QColor(160, 30, 120), QColor(20, 110, 170), QColor(60, 130, 40)};
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 30, line = 1; y < size.height(); y += 28, ++line) {
        p.setPen(QColor(200, 200, 210));
        p.drawText(10, y, QStringLiteral("src/capture/file_%1.cpp").arg(line % 37));
        p.setPen(QColor(150, 150, 150));
        p.drawText(380, y, QString::number(line).rightJustified(4));
        int x = 460 + int(next() % 6) * 22;
        for (int word = 0; word < 14 && x < size.width() - 80; ++word) {
            QString text;
            const int len = 2 + int(next() % 10);
            for (int i = 0; i < len; ++i)
                text.append(QChar('a' + int(next() % 26)));
            p.setPen(colours[next() % 4]);
            p.drawText(x, y, text);
            x += (len + 1) * 13;
        }
    }
    return image;
}

struct ScrotFigure {
    double cpuPerShot = 0;
    double wallPerShot = 0;
    double bytesPerShot = 0; // the JPEG it wrote
    int shots = 0;
};

// scrot on the focused window: its own CPU time per run (from wait4's
// rusage) and the size of the file it wrote.
inline std::optional<ScrotFigure> scrotShots(int runs, const QString &folder) {
    const QString scrot = QStandardPaths::findExecutable(QStringLiteral("scrot"));
    if (scrot.isEmpty())
        return std::nullopt;
    double cpu = 0;
    double bytes = 0;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < runs; ++i) {
        const QByteArray out = (folder + QStringLiteral("/scrot-%1.jpg").arg(i)).toLocal8Bit();
        const QByteArray program = scrot.toLocal8Bit();
        const pid_t pid = fork();
        if (pid < 0)
            return std::nullopt;
        if (pid == 0) {
            execl(program.constData(), "scrot", "-u", "-q", "100", out.constData(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::nullopt;
        cpu += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
        bytes += double(QFileInfo(QString::fromLocal8Bit(out)).size());
    }
    return ScrotFigure{cpu / runs, wall.nsecsElapsed() / 1e9 / runs, bytes / runs, runs};
}

// Shows `content` in a frameless window at the top left and waits until the
// window manager reports it active. Gives its window number, or none.
inline std::optional<quint32> showFocusedWindow(QLabel &window, const QImage &content, const QString &title,
                                         LinuxPlatform &desktop) {
    window.setWindowTitle(title);
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setPixmap(QPixmap::fromImage(content));
    window.setGeometry(QRect(QPoint(0, 0), kWindowSize));
    window.show();
    window.raise();
    window.activateWindow();
    const quint32 id = quint32(window.winId());
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        const auto active = desktop.platform().windows->activeWindow();
        if (active && active->number == id) {
            QApplication::processEvents(QEventLoop::AllEvents, 300); // let it paint
            return id;
        }
    }
    return std::nullopt;
}

} // namespace velmora::bench
