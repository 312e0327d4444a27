#include "checkin/PanelCheckInPresenter.h"
#include "model/AppModel.h"
#include "shell/QuitOnSignals.h"
#include "shell/ApplicationBus.h"
#include "platform/MemoryPolicy.h"
#include "shell/SingleInstance.h"
#include "shell/NotCapturingNotice.h"
#include "shell/VelmoraApp.h"
#include "platform/SupportFolder.h"
#include "platform/DesktopPrefs.h"
#include "platform/linux/AtSpiValueText.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11OwnWindowHints.h"

#include <QApplication>
#include <QDBusConnection>
#include <cstdio>

using namespace velmora;

int main(int argc, char **argv) {
    keepLargeBuffersOutOfTheHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setDesktopFileName(QStringLiteral("org.velmora.Velmora"));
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

    LinuxPlatform services;
    // The records are read on a worker, so the window shows while a month of
    // them is read.
    AppModel model(services.platform(),
                   std::make_unique<PanelCheckInPresenter>(
                       services.platform(), [prefs = services.platform().desktopPrefs] { return prefs->reduceMotion(); }),
                   nullptr, AppModel::RecordsLoad::inBackground);
    AppModel::setShared(&model);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &model, &AppModel::flushWrites);

    QuitOnSignals quitOnSignals;
    VelmoraApp shell(model);
    instance.setShowWindowHandler([&shell] { shell.showMainWindow(); });
    const int status = app.exec();
    instance.setShowWindowHandler({});
    return status;
}
