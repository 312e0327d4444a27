#include "settings/WatcherMenuExtra.h"

#include "model/AppModel.h"
#include "settings/PermissionRequests.h"
#include "settings/StatusIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace velmora {

QString menuExtraTitle(WatcherStatus status) { return QStringLiteral("Velmora, ") + statusText(status); }

WatcherMenuExtra::WatcherMenuExtra(AppModel &model, MenuExtraWindow window, QObject *parent)
    : QObject(parent), m_model(&model), m_window(std::move(window)), m_menu(new QMenu) {
    m_menu->setObjectName(QStringLiteral("menuExtra"));
    // A plain line of text, not a command: disabled so it cannot be chosen.
    m_status = m_menu->addAction(QString());
    m_status->setObjectName(QStringLiteral("menuExtra.status"));
    m_status->setEnabled(false);
    m_menu->addSeparator();
    m_watcher = m_menu->addAction(QString());
    m_watcher->setObjectName(QStringLiteral("menuExtra.watcher"));
    m_menu->addSeparator();
    m_settings = m_menu->addAction(QStringLiteral("&Settings…"));
    m_settings->setObjectName(QStringLiteral("menuExtra.settings"));
    m_open = m_menu->addAction(QStringLiteral("Open &Velmora"));
    m_open->setObjectName(QStringLiteral("menuExtra.open"));
    m_quit = m_menu->addAction(QStringLiteral("&Quit Velmora"));
    m_quit->setObjectName(QStringLiteral("menuExtra.quit"));

    connect(m_watcher, &QAction::triggered, this, &WatcherMenuExtra::runWatcherAction);
    connect(m_settings, &QAction::triggered, this, [this] {
        rememberOpenWindow();
        if (m_model)
            m_model->openSettings();
    });
    connect(m_open, &QAction::triggered, this, [this] {
        rememberOpenWindow();
        if (m_window.show)
            m_window.show();
    });
    connect(m_quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_tray = new QSystemTrayIcon(this);
    m_tray->setContextMenu(m_menu.data());
    // A plain click opens the same menu, as a click on a menu-bar item does.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });

    connect(m_menu.data(), &QMenu::aboutToShow, this, &WatcherMenuExtra::refresh);
    connect(&model, &AppModel::statusChanged, this, &WatcherMenuExtra::refresh);
    connect(&model, &AppModel::isPausedChanged, this, &WatcherMenuExtra::refresh);
    refresh();
}

WatcherMenuExtra::~WatcherMenuExtra() {
    // The tray holds the menu; let go of it before the menu goes.
    if (m_tray)
        m_tray->setContextMenu(nullptr);
    delete m_menu.data();
}

QString WatcherMenuExtra::title() const {
    return menuExtraTitle(m_model ? m_model->status() : WatcherStatus::needsScreenRecording);
}

QString WatcherMenuExtra::iconName() const {
    return statusIconName(m_model ? m_model->status() : WatcherStatus::needsScreenRecording);
}

bool WatcherMenuExtra::showInTray() {
    // Shown even without a tray now: a panel that starts after us (an
    // autostart at login) still picks the icon up.
    m_tray->show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void WatcherMenuExtra::refresh() {
    if (!m_model)
        return;
    const WatcherStatus status = m_model->status();
    const QString title = menuExtraTitle(status);
    m_tray->setToolTip(title);
    m_tray->setIcon(statusIcon(status));
    m_menu->setTitle(title);
    m_menu->setAccessibleName(title);
    m_status->setText(statusText(status));
    if (status == WatcherStatus::needsScreenRecording)
        m_watcher->setText(QStringLiteral("&Open Screen Recording Settings…"));
    else
        m_watcher->setText(m_model->isPaused() ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
}

void WatcherMenuExtra::runWatcherAction() {
    if (!m_model)
        return;
    // One item for two commands; its text follows the status, and so does this.
    if (m_model->status() == WatcherStatus::needsScreenRecording)
        requestScreenRecording(*m_model);
    else
        m_model->togglePause();
}

void WatcherMenuExtra::rememberOpenWindow() {
    if (m_window.rememberOpen)
        m_window.rememberOpen(m_window.open);
}

} // namespace velmora
