#include "checkin/PanelCheckInPresenter.h"
#include "core/ReadableEdgesStyle.h"
#include "model/AppModel.h"
#include "shell/QuitOnSignals.h"
#include "shell/ApplicationBus.h"
#include "platform/MemoryPolicy.h"
#include "shell/SingleInstance.h"
#include "shell/NotCapturingNotice.h"
#include "shell/VelmoraApp.h"
#include "store/StillStore.h"
#include "platform/FileSafety.h"
#include "platform/SupportFolder.h"
#include "platform/linux/JsonFileUserDefaults.h"
#include "platform/DesktopPrefs.h"
#include "platform/linux/AtSpiValueText.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11OwnWindowHints.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "scripting/WindowScreenshot.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

using namespace velmora;

int main(int argc, char **argv) {
    keepLargeBuffersOutOfTheHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setDesktopFileName(QStringLiteral("org.velmora.Velmora"));
    // Check boxes whose edge can be seen, over a dark window too.
    QApplication::setStyle(new ReadableEdgesStyle);
    // Our windows name our desktop entry, so another Velmora never captures them.
    X11OwnWindowHints ownWindowHints(QApplication::desktopFileName());
    app.installEventFilter(&ownWindowHints);
    // Screen readers read our controls' value texts, not only their numbers.
    AtSpiValueText::install();

    // One program per user, decided before anything reads or writes a file.
    InstanceLock lock(SupportFolderLocation::forCurrentUser().path() + QStringLiteral("/velmora.lock"));
    InstanceService instance(QDBusConnection::sessionBus(), applicationBusService, applicationBusObject());
    switch (claimSingleInstance(lock, instance)) {
    case StartRole::leaveToRunning:
        if (!InstanceService::askToShowWindow(QDBusConnection::sessionBus(), applicationBusService, 3.0))
            std::fputs("Velmora is already running.\n", stderr);
        return 0;
    case StartRole::runWithoutCapture:
        std::fputs("Velmora: neither the lock nor the bus name can be had; not capturing.\n", stderr);
        return showNotCapturingNotice();
    case StartRole::run:
        break;
    }
    const SupportFolderLocation support = SupportFolderLocation::forCurrentUser();
    const QString preferences = JsonFileUserDefaults::defaultFilePath();
    const QStringList folders{support.path(), support.subfolder(StillStore::stillsFolderName),
                              QFileInfo(preferences).path()};
    // Files left by a run as another user are not damaged ones: nothing is
    // read, set aside or written until the user has them back.
    QStringList ours = folders;
    for (const QString &name : StillStore::recordFileNames())
        ours << support.path() + QLatin1Char('/') + name;
    ours << preferences;
    if (const QList<FileAccessProblem> problems = filesWeMayNotOpen(ours); !problems.isEmpty()) {
        for (const FileAccessProblem &p : problems)
            std::fprintf(stderr, "Velmora: may not open %s: %s; not capturing.\n", qUtf8Printable(p.path),
                         std::strerror(p.error));
        return showFilesNotOursNotice(problems);
    }
    // Writes cut short by a kill leave their temporary files; no other copy
    // can be writing now, and this one has not started. Every folder we
    // write in: ours, the screenshots' and the autostart folder.
    QStringList written = folders;
    written << screenshotBaseFolder(support.path()) + QLatin1Char('/') + screenshotFolderName
            << QFileInfo(XdgAutostartLoginItem().userEntryPath()).path();
    for (const QString &folder : written)
        removeLeftoverWriteFiles(folder);

    LinuxPlatform services;
    // The records are read on a worker, so the window shows while a month of
    // them is read.
    AppModel model(services.platform(),
                   std::make_unique<PanelCheckInPresenter>(
                       services.platform(), [prefs = services.platform().desktopPrefs] { return prefs->reduceMotion(); }),
                   nullptr, AppModel::RecordsLoad::inBackground);
    // Listing a month of stills costs a few tenths of a second of CPU, mostly
    // the system's; nothing shown needs it, so it is spread over some
    // seconds after the start instead of adding to it.
    model.paceFirstStillsListing(8192, std::chrono::milliseconds(1500));
    AppModel::setShared(&model);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &model, &AppModel::flushWrites);

    QuitOnSignals quitOnSignals;
    VelmoraApp shell(model);
    instance.setShowWindowHandler([&shell] { shell.showMainWindow(); });
    const int status = app.exec();
    instance.setShowWindowHandler({});
    return status;
}
