#pragma once

#include "core/DesktopPalette.h"
#include "shell/ReplayWindowAccess.h"
#include "shell/ReplayWindowLocator.h"
#include "shell/ReplayScriptAccess.h"
#include "shell/ScriptWindows.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QMainWindow;
class QWidget;

namespace velmora {

class AppModel;
class ScriptingBus;
class WatcherMenuExtra;

// The Day Replay view as the main window shows it: its toolbar on `window`,
// the settings' permission explainer in its empty state.
QWidget *makeDayReplayView(AppModel &model, QMainWindow *window);

// The application shell: the main window (the onboarding screen or the Day
// Replay view, with its menus) and the tray. Made once in main() after the
// model; hands the model and the main window to scripting, offers scripting
// on the application's bus object, and hands the main window to the model.
// Closing the main window leaves the program running in the tray when there
// is one; without a tray nothing would show that it still records, so
// closing the window quits.
class VelmoraApp : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 740;

    explicit VelmoraApp(AppModel &model, QObject *parent = nullptr);
    ~VelmoraApp() override;

    // Opens a new main window, shown and in front.
    QMainWindow *openMainWindow();
    // The action that opens a main window (what the menus and the tray store).
    OpenWindowAction openWindowAction();
    // Brings the main window back, as the tray's "Open Velmora" does.
    void showMainWindow();

    WatcherMenuExtra *menuExtra() const { return m_menuExtra.get(); }

    // Asked each time the main window closes, so a tray that comes or goes
    // while the program runs is followed. The desktop's answer by default.
    void setTrayAvailability(std::function<bool()> available) { m_trayAvailable = std::move(available); }

private:
    AppModel &m_model;
    // First: every window is made in the desktop's colours.
    std::unique_ptr<DesktopPalette> m_palette;
    ReplayWindowAccess m_windowAccess;
    ScriptWindows m_scriptWindows;
    ReplayScriptAccess m_scriptReplay;
    std::unique_ptr<ScriptingBus> m_scriptingBus;
    std::unique_ptr<WatcherMenuExtra> m_menuExtra;
    std::function<bool()> m_trayAvailable;

    void mainWindowClosed();
};

} // namespace velmora
