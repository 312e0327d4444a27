#include "shell/VelmoraCommands.h"

#include "model/AppModel.h"
#include "core/DayCalendar.h"
#include "capture/ScreenRecordingSettings.h"
#include "replay/window/DayReplayView.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace velmora {

namespace {

QAction *addItem(QMenu *menu, const QString &name, const QString &text, const QKeySequence &shortcut = {}) {
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

VelmoraCommands::VelmoraCommands(QMenuBar *menuBar, AppModel *model)
    : QObject(menuBar), m_model(model ? model : AppModel::shared()) {
    QMenu *app = menuBar->addMenu(QStringLiteral("&Velmora"));
    app->setObjectName(QStringLiteral("menu.app"));
    m_settings = addItem(app, QStringLiteral("menu.settings"), QStringLiteral("&Settings…"),
                         QKeySequence(Qt::CTRL | Qt::Key_Comma));
    app->addSeparator();
    m_closeWindow = addItem(app, QStringLiteral("menu.closeWindow"), QStringLiteral("&Close Window"),
                            QKeySequence(Qt::CTRL | Qt::Key_W));
    // Quit lives here as well as in the tray: without a tray it is the only way out.
    m_quit = addItem(app, QStringLiteral("menu.quit"), QStringLiteral("&Quit Velmora"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *watcher = menuBar->addMenu(QStringLiteral("&Watcher"));
    watcher->setObjectName(QStringLiteral("menu.watcher"));
    m_pause = addItem(watcher, QStringLiteral("menu.watcher.pause"), QStringLiteral("&Pause"),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    m_screenRecording = addItem(watcher, QStringLiteral("menu.watcher.screenRecording"),
                                QStringLiteral("&Open Screen Recording Settings…"));

    QMenu *day = menuBar->addMenu(QStringLiteral("&Day"));
    day->setObjectName(QStringLiteral("menu.day"));
    m_previousDay = addItem(day, QStringLiteral("menu.day.previous"), QStringLiteral("&Previous Day"),
                            QKeySequence(Qt::CTRL | Qt::Key_Left));
    m_nextDay = addItem(day, QStringLiteral("menu.day.next"), QStringLiteral("&Next Day"),
                        QKeySequence(Qt::CTRL | Qt::Key_Right));
    m_today = addItem(day, QStringLiteral("menu.day.today"), QStringLiteral("&Today"), QKeySequence(Qt::CTRL | Qt::Key_T));
    day->addSeparator();
    // The same key asks from the window's key handler first, a note being
    // typed included; the item shows it and serves where that handler lets
    // the key pass.
    m_deleteStill = addItem(day, QStringLiteral("menu.day.deleteStill"), QStringLiteral("&Delete Still…"),
                            DayReplayView::deleteStillShortcut);

    // F10 opens the first menu, as the desktops' own menu bars do; the
    // arrow keys go on from there.
    auto *firstMenuKey = new QShortcut(QKeySequence(Qt::Key_F10), menuBar);
    firstMenuKey->setObjectName(QStringLiteral("menu.openFirst"));
    connect(firstMenuKey, &QShortcut::activated, menuBar, [menuBar] {
        const QList<QAction *> menus = menuBar->actions();
        if (!menus.isEmpty())
            menuBar->setActiveAction(menus.first());
    });

    connect(m_settings, &QAction::triggered, this, [this] {
        if (m_model)
            m_model->openSettings();
    });
    connect(m_quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(m_closeWindow, &QAction::triggered, this, [menuBar] { menuBar->window()->close(); });
    connect(m_pause, &QAction::triggered, this, [this] {
        if (m_model)
            m_model->togglePause();
    });
    connect(m_screenRecording, &QAction::triggered, this, [] { openScreenRecordingSettings(); });
    connect(m_previousDay, &QAction::triggered, this, [this] { stepSelectedDay(-1); });
    connect(m_nextDay, &QAction::triggered, this, [this] { stepSelectedDay(+1); });
    connect(m_today, &QAction::triggered, this, &VelmoraCommands::goToToday);
    connect(m_deleteStill, &QAction::triggered, this, [menuBar] {
        if (auto *replay = menuBar->window()->findChild<DayReplayView *>())
            replay->askToDeleteShownStill();
    });

    if (m_model) {
        connect(m_model, &AppModel::isPausedChanged, this, &VelmoraCommands::updatePauseItem);
        connect(m_model, &AppModel::statusChanged, this, &VelmoraCommands::updatePauseItem);
        connect(m_model, &AppModel::showsSettingsChanged, this, &VelmoraCommands::updateDayItems);
    }
    updatePauseItem();
    updateDayItems();
}

void VelmoraCommands::updatePauseItem() {
    const bool paused = m_model && m_model->isPaused();
    m_pause->setText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    m_pause->setEnabled(m_model && m_model->status() != WatcherStatus::needsScreenRecording);
}

void VelmoraCommands::updateDayItems() {
    const bool enabled = m_model && !m_model->showsSettings();
    for (QAction *action : {m_previousDay, m_nextDay, m_today, m_deleteStill})
        action->setEnabled(enabled);
}

void VelmoraCommands::stepSelectedDay(int step) {
    if (!m_model)
        return;
    m_model->selectDay(dayByAdding(step, m_model->selectedDate()));
}

void VelmoraCommands::goToToday() {
    if (!m_model)
        return;
    m_model->refreshToday();
    m_model->selectDay(m_model->today());
}

} // namespace velmora
