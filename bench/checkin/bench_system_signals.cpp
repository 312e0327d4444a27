// Time of the check-in's readings over the real Linux layer, which the
// service does every 2 s while a prompt could show: the session's state, all
// four system signals (window snapshot, microphone, camera, display
// mirroring), the service's read up to the first that blocks, and each signal
// on its own; wall time and this thread's CPU time. The
// microphone and camera reads walk /proc, so the desktop gets a few hundred
// extra processes first. Run on a display (e.g. under Xvfb) to include the
// window snapshot.

#include "checkin/FocusCheckInSystemSignals.h"
#include "core/SessionChecks.h"
#include "platform/Platform.h"
#include "platform/SessionProbe.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <time.h>
#include <unistd.h>

using namespace velmora;

namespace {

double threadCpuMilliseconds() {
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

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
    // Wall and CPU time of `read`, run `runs` times; the service's bus
    // answers arrive on this thread's event loop between runs.
    const auto time = [&](const char *what, auto read) {
        std::vector<double> ms;
        double cpu = 0;
        for (int i = 0; i < runs; ++i) {
            QCoreApplication::processEvents();
            const double cpu0 = threadCpuMilliseconds();
            const auto start = std::chrono::steady_clock::now();
            read();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cpu += threadCpuMilliseconds() - cpu0;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-44s median %.3f ms, p90 %.3f ms, max %.3f ms; CPU %.3f ms each (%d runs)\n", what,
                    ms[runs / 2], ms[runs * 9 / 10], ms.back(), cpu / runs, runs);
    };
    std::printf("%lld processes, display %s\n", static_cast<long long>(processes),
                qEnvironmentVariableIsSet("DISPLAY") ? "yes" : "no");
    time("all four signals:", [&] {
        return FocusCheckInSystemSignals::currentSignals(*platform.windows, *platform.media, *platform.displays,
                                                         ownPid);
    });
    time("until the first that is not clear:", [&] {
        return FocusCheckInSystemSignals::anyNotClear(*platform.windows, *platform.media, *platform.displays,
                                                      ownPid);
    });
    time("the session (idle, lock, display power):", [&] {
        const SessionProbe &session = *platform.session;
        return session.inputIdleSeconds() && !isScreenLocked(session) && !isMainDisplayAsleep(session);
    });
    time("  display mirroring:", [&] { return FocusCheckInSystemSignals::displayMirroringSignal(*platform.displays); });
    time("  microphone:", [&] { return FocusCheckInSystemSignals::microphoneSignal(*platform.media); });
    time("  camera:", [&] { return FocusCheckInSystemSignals::cameraSignal(*platform.media); });
    time("  window list:", [&] { return FocusCheckInSystemSignals::windowSnapshot(*platform.windows, ownPid); });
    for (auto &p : sleepers) {
        p->kill();
        p->waitForFinished();
    }
    return 0;
}
