#include "shell/VelmoraApp.h"

#include "model/AppModel.h"
#include "replay/window/DayReplayView.h"
#include "shell/VelmoraCommands.h"
#include "shell/ReplayWindowLocator.h"
#include "shell/VelmoraRoot.h"
#include "scripting/ScriptingBus.h"
#include "scripting/ScriptingReferences.h"
#include "shell/ApplicationBus.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "settings/PermissionExplainer.h"
#include "settings/PermissionRequests.h"
#include "settings/WatcherMenuExtra.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSystemTrayIcon>

namespace velmora {

VelmoraApp::VelmoraApp(AppModel &model, QObject *parent)
    : QObject(parent), m_model(model), m_palette(std::make_unique<DesktopPalette>(model.platform().desktopPrefs)),
      m_scriptWindows(model.platform()), m_scriptReplay(model),
      m_trayAvailable(&QSystemTrayIcon::isSystemTrayAvailable) {
    scriptingModel() = &model;
    scriptingWindows() = &m_scriptWindows;
    scriptingReplayLookup() = [replay = &m_scriptReplay] { return replay->ifOpen(); };
    Clock *clock = model.platform().clock;
    m_scriptingBus = std::make_unique<ScriptingBus>([clock] { return clock->now(); }, model.store().supportFolder());
    applicationBusObject().addInterface(
        scriptingBusInterface, ScriptingBus::introspection(),
        [bus = m_scriptingBus.get()](const QDBusMessage &message, const QDBusConnection &connection) {
            return bus->handleMessage(message, connection);
        });
    // Whether closing the main window quits is decided when it closes (the
    // tray may come or go); other windows, such as the privacy dialog, never
    // keep the program alive on their own.
    QApplication::setQuitOnLastWindowClosed(false);
    m_model.setMainWindowAccess(&m_windowAccess);
    installPrivacySettings(model);

    m_menuExtra = std::make_unique<WatcherMenuExtra>(model, menuExtraWindow(openWindowAction()));
    m_menuExtra->showInTray();
    openMainWindow();
}

VelmoraApp::~VelmoraApp() {
    applicationBusObject().removeInterface(scriptingBusInterface);
    if (scriptingWindows() == &m_scriptWindows)
        scriptingWindows() = nullptr;
    scriptingReplayLookup() = {};
    m_model.setMainWindowAccess(nullptr);
}

QWidget *makeDayReplayView(AppModel &model, QMainWindow *window) {
    auto *view = new DayReplayView(model, window);
    // Its empty state explains a missing permission with the grant button.
    view->setPermissionExplainer(new PermissionExplainer(model));
    return view;
}

OpenWindowAction VelmoraApp::openWindowAction() {
    QPointer<VelmoraApp> self(this);
    return [self] {
        if (self)
            self->openMainWindow();
    };
}

QMainWindow *VelmoraApp::openMainWindow() {
    // A closed window is gone; each opening builds a fresh one, like the
    // first, so its views start as they do at launch.
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(replayWindowIdentifier);
    // The replay view puts its toolbar on this window.
    const QPointer<QMainWindow> host(window);
    window->setCentralWidget(new VelmoraRoot(
        openWindowAction(), [host](AppModel &model) { return makeDayReplayView(model, host); }, &m_model));
    connect(window, &QObject::destroyed, this, &VelmoraApp::mainWindowClosed);
    new VelmoraCommands(window->menuBar(), &m_model);
    window->resize(defaultWidth, defaultHeight + window->menuBar()->sizeHint().height());
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void VelmoraApp::mainWindowClosed() {
    if (findReplayWindow() || (m_trayAvailable && m_trayAvailable()))
        return;
    // Queued, like the Quit items: the quit runs from the event loop, whose
    // end lets main() flush the pending writes and take everything down in
    // order.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void VelmoraApp::showMainWindow() {
    rememberOpenWindowAction(openWindowAction());
    showReplayWindow();
}

} // namespace velmora
