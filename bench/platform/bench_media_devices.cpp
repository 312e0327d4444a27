// The check-in gate's device readings per tick over the real Linux layer
// while other processes hold many open files (20,000 unless given): the
// camera reading on a tick where nothing changed, and on a tick after some
// process opened and closed a camera; the microphone reading (the sound
// server's, when one answers, else the kernel's sound cards). The camera
// is a stand-in node in a folder of its own (a machine without cameras
// would ask nothing per tick); the open files are the real /proc's. Ticks
// are 2 s apart, so no reading is reused from the tick before.
//
// Usage: bench_media_devices [OPEN_FILES]

#include "checkin/FocusCheckInSystemSignals.h"
#include "platform/linux/LinuxMediaDevices.h"

#include "BenchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace velmora;

namespace {

double processCpuMs() {
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A child holding up to `count` open files (as many as its limit allows)
// until it is stopped; answers how many it opened.
pid_t startHolder(int count, int *opened) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0)
        std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(count) + 256);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        int opened = 0;
        while (opened < count && ::open("/dev/null", O_RDONLY) >= 0)
            ++opened;
        if (::write(ready[1], &opened, sizeof opened) != sizeof opened)
            ::_exit(1);
        char c;
        while (::read(hold[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    if (::read(ready[0], opened, sizeof *opened) != sizeof *opened)
        std::exit(1);
    return pid;
}

void report(const char *what, int runs, const std::function<void()> &prepare, const std::function<void()> &work) {
    double cpu = 0;
    const double median = medianMs(runs, prepare, [&] {
        const double cpu0 = processCpuMs();
        work();
        cpu += processCpuMs() - cpu0;
    });
    std::printf("%-52s median %8.3f ms, CPU %8.3f ms each (%d ticks)\n", what, median, cpu / runs, runs);
}

} // namespace

int main(int argc, char **argv) {
    const int openFiles = argc > 1 ? std::max(0, std::atoi(argv[1])) : 20000;
    std::vector<pid_t> holders;
    int held = 0;
    while (held < openFiles) {
        int opened = 0;
        holders.push_back(startHolder(openFiles - held, &opened));
        if (opened <= 0)
            break;
        held += opened;
    }
    std::printf("%zu other processes hold %d open files\n", holders.size(), held);
    QCoreApplication app(argc, argv);

    QTemporaryDir dev;
    const QString camera = dev.path() + QStringLiteral("/video0");
    QFile node(camera);
    if (!node.open(QIODevice::WriteOnly))
        return 1;
    node.close();

    ProcMediaDevices media({QStringLiteral("/proc"), dev.path(), 0});
    const auto cameraTick = [&] { FocusCheckInSystemSignals::cameraSignal(media); };
    cameraTick(); // the first reading, at start
    constexpr int runs = 30;
    report("camera, nothing changed since the last tick:", runs, [] {}, cameraTick);
    report("camera, a camera opened and closed since:", runs,
           [&] {
               const int fd = ::open(QFile::encodeName(camera).constData(), O_RDONLY);
               if (fd >= 0)
                   ::close(fd);
           },
           cameraTick);

    // The desktop's sound server when one answers, else the kernel's cards.
    LinuxMediaDevices system;
    const auto microphoneTick = [&] { return FocusCheckInSystemSignals::microphoneSignal(system); };
    for (int i = 0; i < 1000 && microphoneTick() == FocusCheckInSignal::uncertain; ++i)
        QThread::msleep(10); // the first connection
    report("microphone:", runs, [] {}, microphoneTick);

    for (const pid_t holder : holders) {
        ::kill(holder, SIGTERM);
        ::waitpid(holder, nullptr, 0);
    }
    return 0;
}
