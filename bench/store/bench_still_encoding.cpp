// CPU cost of turning a captured window into its stored still: the scale to
// at most 1280 pixels wide into a whole picture, the JPEG encoding of that
// picture at the stored quality, and both as a still takes them (the scaled
// rows handed to the encoder as they are made), for window sizes that take each road of the scale: a
// terminal of 300 x 90 characters (about 1800 pixels wide, a ratio near
// 0.7), a full-HD window, a 2560-pixel one (halved exactly), a 3440-pixel
// one (more than halved) and one that needs no scale. The content is dense
// small text, as a terminal or an editor shows it. CPU is the process's,
// every thread included (the scale may spread over Qt's thread pool).
//
// Usage: bench_still_encoding [rounds]   (default 40)

#include "store/JpegEncoding.h"

#include "../capture/BenchWindow.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

using namespace velmora;
using namespace velmora::bench;

namespace {

// Lines of small text on a light ground, 13 pixels apart, as a terminal in
// its default font shows them.
QImage terminalContent(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("monospace"));
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    quint32 seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 11; y < size.height(); y += 13) {
        QString line;
        while (line.size() * 6 < size.width()) {
            const int len = 2 + int(next() % 9);
            for (int i = 0; i < len; ++i)
                line.append(QChar('a' + int(next() % 26)));
            line.append(QLatin1Char(' '));
        }
        p.drawText(2, y, line);
    }
    return image;
}

template <typename Work> double cpuMsPerRound(int rounds, Work &&work) {
    work(); // warm: code, caches, the thread pool
    const double start = processCpuSeconds();
    for (int i = 0; i < rounds; ++i)
        work();
    return (processCpuSeconds() - start) / rounds * 1e3;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    struct Window {
        const char *name;
        QSize size;
    };
    const Window windows[] = {
        {"terminal 300x90", {1804, 1174}}, {"full HD", {1920, 1080}}, {"2560 wide", {2560, 1440}},
        {"3440 wide", {3440, 1440}},       {"1280 wide", {1280, 800}},
    };
    std::printf("%-16s %11s %14s %14s %14s %10s\n", "window", "stored", "scale ms CPU", "encode ms CPU",
                "both ms CPU", "KB");
    for (const Window &w : windows) {
        const QImage captured = terminalContent(w.size);
        const QImage scaled = downscaleImage(captured, storedStillMaxWidth);
        qsizetype bytes = 0;
        const double scale = cpuMsPerRound(rounds, [&] { (void)downscaleImage(captured, storedStillMaxWidth); });
        const double encode = cpuMsPerRound(rounds, [&] { (void)encodeJPEG(scaled, storedStillJPEGQuality); });
        const double both = cpuMsPerRound(rounds, [&] {
            bytes = encodeDownscaledJPEG(captured, storedStillMaxWidth, storedStillJPEGQuality)->size();
        });
        std::printf("%-16s %5dx%-5d %14.2f %14.2f %14.2f %10.1f\n", w.name, scaled.width(), scaled.height(), scale,
                    encode, both, bytes / 1e3);
    }
    return 0;
}
