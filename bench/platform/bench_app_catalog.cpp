// Prints what reading this machine's desktop entries and process table costs,
// cold and from the cache, and what the catalog finds running.
#include "platform/linux/DesktopEntryAppCatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace velmora;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);

    DesktopEntryAppCatalog::Options options;
    options.applicationDirs = DesktopEntryAppCatalog::applicationDirsFromEnvironment();
    options.cacheSeconds = 0; // every call rescans
    const DesktopEntryAppCatalog cold(options);

    constexpr int rounds = 20;
    QElapsedTimer timer;
    timer.start();
    QList<RunningApp> running;
    for (int i = 0; i < rounds; ++i)
        running = cold.runningApps();
    const double coldMs = timer.nsecsElapsed() / 1e6 / rounds;

    const DesktopEntryAppCatalog cached; // the default cache period
    cached.runningApps();
    timer.restart();
    constexpr int cachedRounds = 10000;
    for (int i = 0; i < cachedRounds; ++i)
        cached.runningApps();
    const double cachedUs = timer.nsecsElapsed() / 1e3 / cachedRounds;

    int withId = 0;
    for (const RunningApp &a : running)
        withId += a.desktopFileId.isEmpty() ? 0 : 1;
    std::printf("entries + process scan: %.2f ms per call (uncached)\n", coldMs);
    std::printf("cached call:            %.3f us\n", cachedUs);
    std::printf("running apps: %lld, tied to a desktop entry: %d\n",
                static_cast<long long>(running.size()), withId);
    for (const RunningApp &a : running) {
        if (!a.desktopFileId.isEmpty())
            std::printf("  %s  (%s)\n", qPrintable(a.name), qPrintable(a.desktopFileId));
    }
    return 0;
}
