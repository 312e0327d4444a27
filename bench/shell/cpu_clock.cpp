// CPU time at finer grain than /proc/PID/stat's clock ticks, for still_cost.sh.
//
//   cpu_clock PID               the process's CPU seconds so far: every thread,
//                               those that have ended included (its process
//                               CPU clock, read in nanoseconds)
//   cpu_clock --each N CMD...   runs CMD N times, one after the other, and
//                               prints each run's CPU seconds (user + system,
//                               from the run's own resource use, in
//                               microseconds), one line a run; fails if a
//                               run fails

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: cpu_clock PID | cpu_clock --each N CMD [ARGS...]\n");
    return 2;
}

bool parseCount(const char* text, long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && out > 0;
}

int processSeconds(const char* pidText)
{
    long pid = 0;
    if (!parseCount(pidText, pid))
        return usage();
    clockid_t clock {};
    if (int error = clock_getcpuclockid(static_cast<pid_t>(pid), &clock); error != 0) {
        std::fprintf(stderr, "cpu_clock: no CPU clock for %ld: %s\n", pid, std::strerror(error));
        return 1;
    }
    timespec now {};
    if (clock_gettime(clock, &now) != 0) {
        std::fprintf(stderr, "cpu_clock: %ld: %s\n", pid, std::strerror(errno));
        return 1;
    }
    std::printf("%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    return 0;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

int eachRun(long runs, char** command)
{
    for (long i = 0; i < runs; ++i) {
        const pid_t child = fork();
        if (child < 0) {
            std::perror("cpu_clock: fork");
            return 1;
        }
        if (child == 0) {
            execvp(command[0], command);
            std::perror("cpu_clock: exec");
            _exit(127);
        }
        int status = 0;
        rusage use {};
        if (wait4(child, &status, 0, &use) != child) {
            std::perror("cpu_clock: wait");
            return 1;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "cpu_clock: %s failed on run %ld\n", command[0], i + 1);
            return 1;
        }
        std::printf("%.6f\n", seconds(use.ru_utime) + seconds(use.ru_stime));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2)
        return processSeconds(argv[1]);
    if (argc >= 4 && std::string(argv[1]) == "--each") {
        long runs = 0;
        if (!parseCount(argv[2], runs))
            return usage();
        return eachRun(runs, argv + 3);
    }
    return usage();
}
