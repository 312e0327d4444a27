#pragma once

#include "model/AppModel.h"
#include "core/WatcherStatus.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QSystemTrayIcon;

namespace velmora {


// What the tray asks of the shell's main window.
struct MenuExtraWindow {
    // Opens (creates and shows) a new main window.
    std::function<void()> open;
    // Stores `open` process-wide as the way to reopen the main window, when
    // nothing is stored yet.
    std::function<void(const std::function<void()> &open)> rememberOpen;
    // Brings the main window forward, or opens one through the stored way.
    std::function<void()> show;
};

// The tray title: the product name and the capture status.
QString menuExtraTitle(WatcherStatus status);

// The tray icon and its menu: the capture status, pause or resume (or, while
// the Screen Recording permission is missing, the way to it), the settings,
// the main window and Quit. The icon, its tooltip and the menu follow the
// model as it changes. The menu has no shortcuts and no disabled commands.
class WatcherMenuExtra : public QObject {
    Q_OBJECT
public:
    // The settings and open items store `window.open` before they act, when
    // nothing is stored yet.
    WatcherMenuExtra(AppModel &model, MenuExtraWindow window, QObject *parent = nullptr);
    ~WatcherMenuExtra() override;

    // "Velmora, " and the status text: the tray icon's tooltip and the menu's
    // accessible name.
    QString title() const;
    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The themed icon name standing for the current status.
    QString iconName() const;

    QAction *statusLine() const { return m_status; }
    // Pause/Resume, or "Open Screen Recording Settings…" while the permission is missing.
    QAction *watcherAction() const { return m_watcher; }
    QAction *settingsAction() const { return m_settings; }
    QAction *openAction() const { return m_open; }
    QAction *quitAction() const { return m_quit; }

    // Puts the icon in the tray; answers whether the desktop has a tray now.
    bool showInTray();

private:
    void refresh();
    void runWatcherAction();
    void rememberOpenWindow();

    QPointer<AppModel> m_model;
    MenuExtraWindow m_window;
    QPointer<QMenu> m_menu; // a top-level popup, deleted with this
    QSystemTrayIcon *m_tray = nullptr;
    QAction *m_status = nullptr;
    QAction *m_watcher = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_open = nullptr;
    QAction *m_quit = nullptr;
};

} // namespace velmora
