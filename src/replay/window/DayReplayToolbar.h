#pragma once

#include <QPointer>
#include <QToolBar>

class QAction;
class QToolButton;

namespace velmora {

class AppModel;
class DayTitlePicker;
class TodayButton;

// The Day Replay window's toolbar: previous and next day, the day picker,
// Today, a flexible space, and the notes toggle (Ctrl+Alt+0). It says what
// the user asked for through its signals; the view acts on them. It follows
// the model for whether the shown day is today.
class DayReplayToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit DayReplayToolbar(AppModel &model, QWidget *parent = nullptr);

    QToolButton *previousDayButton() const { return m_previous; }
    QToolButton *nextDayButton() const { return m_next; }
    DayTitlePicker *dayPicker() const { return m_picker; }
    TodayButton *todayButton() const { return m_today; }
    QAction *notesToggle() const { return m_notesToggle; }

    void setNotesShown(bool shown);

Q_SIGNALS:
    void stepDayRequested(int days);
    void todayRequested();
    void notesToggleRequested();

private:
    void updateDayState();

    QPointer<AppModel> m_model;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    DayTitlePicker *m_picker = nullptr;
    TodayButton *m_today = nullptr;
    bool m_dayStateShown = false;
    QAction *m_notesToggle = nullptr;
};

} // namespace velmora
