// Time of one full read of the check-in's four system signals (window
// snapshot, microphone, camera, display mirroring) over the real Linux
// layer, which the service does every 2 s while a prompt could show. The
// microphone and camera reads walk /proc, so the desktop gets a few hundred
// extra processes first. Run on a display (e.g. under Xvfb) to include the
// window snapshot.

#include "checkin/FocusCheckInSystemSignals.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace velmora;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int extra = argc > 1 ? std::max(0, atoi(argv[1])) : 300;
    std::vector<std::unique_ptr<QProcess>> sleepers;
    for (int i = 0; i < extra; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("sleep"), {QStringLiteral("120")});
        sleepers.push_back(std::move(p));
    }
    for (auto &p : sleepers)
        p->waitForStarted();
    const qsizetype processes =
        QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs).size();

    LinuxPlatform services;
    const Platform platform = services.platform();
    const qint64 ownPid = getpid();
    constexpr int runs = 50;
    std::vector<double> ms;
    FocusCheckInSignals last{};
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        last = FocusCheckInSystemSignals::currentSignals(*platform.windows, *platform.media, *platform.displays,
                                                         ownPid);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("one full signal read, %lld processes, display %s: median %.2f ms, p90 %.2f ms, max %.2f ms "
                "(%d runs)\n",
                static_cast<long long>(processes), qEnvironmentVariableIsSet("DISPLAY") ? "yes" : "no",
                ms[runs / 2], ms[runs * 9 / 10], ms.back(), runs);
    (void)last;
    for (auto &p : sleepers) {
        p->kill();
        p->waitForFinished();
    }
    return 0;
}
