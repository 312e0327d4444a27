#pragma once

#include "core/SlotGrain.h"
#include "platform/Date.h"

#include <QHash>
#include <QTimeZone>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class AppModel;
class DayReplaySession;
class Scheduler;
class TimerHandle;

// The side panel of the Day Replay window that lists the shown day's notes,
// one row per slot with a note, the slot's time range a link to the slot. It
// marks the row of the slot in view and scrolls to it when that slot changes
// (not when the pane first shows), lets the user copy a note, and has a
// button that hides it. It only shows what it is given and reports clicks.
class DayNotesPane : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QUuid id; // the slot's id
        Date start;
        QString time; // the link's text, the slot's time range
        QString text; // the note, trimmed
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    class NoteRow;

    static inline const QString emptyText = QStringLiteral("No notes yet. Type in a slot's note to see it here.");
    static constexpr double paneWidth = 260;
    static constexpr double scrollSeconds = 0.2;

    // One entry per slot of the session whose stored note is not blank, in
    // slot order, the note trimmed. The note of each slot start is looked up
    // in the model once while the notes, the grain and the time zone stay as
    // they are: the list is asked for again on every recorded still, and a
    // lookup converts times in two zones.
    QList<Entry> entries(const DayReplaySession &session);

    DayNotesPane(AppModel &model, Scheduler &scheduler, QWidget *parent = nullptr);
    ~DayNotesPane() override;

    void setNotes(const QList<Entry> &notes);
    void setActiveSegmentID(std::optional<QUuid> id);
    void setOnSelect(std::function<void(const QUuid &)> onSelect) { m_onSelect = std::move(onSelect); }
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }

    const QList<Entry> &notes() const { return m_notes; }
    std::optional<QUuid> activeSegmentID() const { return m_active; }
    QList<NoteRow *> rows() const;
    NoteRow *row(const QUuid &id) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    QLabel *emptyLabel() const { return m_empty; }
    QToolButton *closeButton() const { return m_close; }
    bool isScrolling() const { return m_scrollTimer != nullptr; }

private:
    void rebuildRows();
    void scrollToRow(NoteRow *row);
    void select(const QUuid &id);

    QPointer<AppModel> m_model;
    Scheduler &m_scheduler;
    QList<Entry> m_notes;
    std::optional<QUuid> m_active;
    std::function<void(const QUuid &)> m_onSelect;
    std::function<void()> m_onClose;
    QToolButton *m_close = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QStackedLayout *m_body = nullptr;
    std::unique_ptr<TimerHandle> m_scrollTimer;
    struct NoteLookups {
        QHash<QString, QString> notes; // what they were looked up in
        SlotGrain grain;
        QTimeZone zone;
        QHash<double, QString> noteOfStart; // seconds since 1970 → the note, trimmed
    };
    std::optional<NoteLookups> m_lookups;
};

// One row of the notes pane: the time link and the note.
class DayNotesPane::NoteRow : public QWidget {
    Q_OBJECT
public:
    NoteRow(const Entry &entry, bool active, std::function<void()> action, AppModel *model, QWidget *parent = nullptr);

    void setEntry(const Entry &entry);
    void setActive(bool active);
    const Entry &entry() const { return m_entry; }
    bool isActive() const { return m_active; }
    bool isHovering() const { return m_hovering; }
    // The colour both the time link and the note are underlined in.
    QColor underlineColor() const;
    QWidget *link() const { return m_link; }
    QLabel *noteLabel() const { return m_note; }
    // Clears the clipboard, then puts the note on it as plain text.
    void copyNote();
    void goToSlot();
    // The note text's context menu: "Copy Note", "Go to Slot".
    QList<QAction *> menuActions() const { return m_actions; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Its colours come from the palette: a new one (the desktop turning
    // dark) styles it again.
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();

    Entry m_entry;
    bool m_active = false;
    bool m_hovering = false;
    std::function<void()> m_action;
    QWidget *m_link = nullptr;
    QLabel *m_note = nullptr;
    QList<QAction *> m_actions;
};

} // namespace velmora
