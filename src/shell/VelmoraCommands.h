#pragma once

#include "model/AppModel.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;

namespace velmora {


// The main window's menus: the application menu ("Settings…", "Close
// Window", "Quit Velmora"), "Watcher" (pause or resume, the Screen Recording settings) and
// "Day" (previous, next, today, delete the shown still). Titles and enabled states follow the model
// as it changes; disabled items' shortcuts do nothing. Every title and item
// has a mnemonic (Alt+D opens "Day"), and F10 opens the first menu.
class VelmoraCommands : public QObject {
    Q_OBJECT
public:
    // Fills `menuBar`; the commands live as long as it does. `model` null
    // means the shared model.
    explicit VelmoraCommands(QMenuBar *menuBar, AppModel *model = nullptr);

    QAction *settingsAction() const { return m_settings; }
    QAction *quitAction() const { return m_quit; }
    QAction *closeWindowAction() const { return m_closeWindow; }
    QAction *pauseAction() const { return m_pause; }
    QAction *screenRecordingSettingsAction() const { return m_screenRecording; }
    QAction *previousDayAction() const { return m_previousDay; }
    QAction *nextDayAction() const { return m_nextDay; }
    QAction *todayAction() const { return m_today; }
    QAction *deleteStillAction() const { return m_deleteStill; }

    // Moves the selected day by `step` days.
    void stepSelectedDay(int step);
    // Refreshes today and selects it.
    void goToToday();

private:
    void updatePauseItem();
    void updateDayItems();

    QPointer<AppModel> m_model;
    QAction *m_settings = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_closeWindow = nullptr;
    QAction *m_pause = nullptr;
    QAction *m_screenRecording = nullptr;
    QAction *m_previousDay = nullptr;
    QAction *m_nextDay = nullptr;
    QAction *m_today = nullptr;
    QAction *m_deleteStill = nullptr;
};

} // namespace velmora
