#pragma once

#include "platform/Date.h"
#include "replay/timeline/DayActiveTimeline.h"
#include "replay/session/ReplayRecords.h"
#include "replay/slotlist/SlotListView.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class QKeyEvent;
class QMainWindow;
class QMessageBox;
class QStackedLayout;
class QVBoxLayout;

namespace velmora {

class AppModel;
class CheckInSaveBanner;
class DayReplaySession;
class DayActiveTimeline;
class DayReplayToolbar;
class PutAwayWindowWatch;
class SlotListController;
class SlotListView;
class ScheduledAnimation;
class ReplayKeyView;
class ReplayLibraryWatcher;
class ReplayWindowChrome;

// The main window's content once onboarding is done: the frame of the Day
// Replay window. It owns the window's DayReplaySession and keeps it in step
// with the model (day, stills, notes, grain), puts its toolbar (day
// navigation, day picker, Today, notes toggle) on the hosting QMainWindow,
// shows the check-in save banner over its top edge, the empty state for a
// day without slots, handles the window's keys (arrows step stills and
// slots, Delete asks to delete the shown still through a window-modal
// confirmation), hands its session to scripting while shown, and names its
// window "day-replay".
//
// Plugging in the parts of the slot view. The frame has three regions, each
// an empty container until a part is put into it with setRegionWidget (the
// view takes ownership; a second call replaces and deletes the first);
// a region without a widget takes no space:
// - Region::timelineStrip: the day's timeline column, 72 px wide, on the left;
// - Region::slotList: the scrolling list of slot rows, taking the rest;
// - Region::notesPane: the notes panel on the right, 260 px wide, shown
//   while showNotesPane() is true (toggled by Ctrl+Alt+0).
// The regions show while the session has slots; otherwise the empty state
// shows (the permission explainer while Screen Recording is missing; a
// richer explainer can replace the plain one with setPermissionExplainer).
// The view fills the timeline and slot-list regions itself (DayActiveTimeline,
// SlotListView, with the SlotListController that decides the slot in view).
// Parts read and drive the session (session()), reveal a slot with
// followSlotJump, report the slot in view with setMostVisibleSegmentID, and
// follow slotScrollRequestChanged / mostVisibleSegmentIDChanged. The
// settings gear overlay places itself settingsGearTrailingPadding() from
// the trailing edge and follows settingsGearPlacementChanged.
class DayReplayView : public QWidget {
    Q_OBJECT
public:
    enum class Region { timelineStrip, slotList, notesPane };

    static constexpr int minimumContentWidth = 760;
    static constexpr int minimumContentHeight = 520;
    // Preference key of the notes panel's visibility.
    static inline const QString showNotesPaneKey = QStringLiteral("showNotesPane");

    // Puts its toolbar on `window` (which may be null: no toolbar) and
    // removes it again when destroyed.
    DayReplayView(AppModel &model, QMainWindow *window, QWidget *parent = nullptr);
    ~DayReplayView() override;

    DayReplaySession &session() const { return *m_session; }
    DayReplayToolbar *toolbar() const;
    CheckInSaveBanner *saveBanner() const { return m_banner; }

    // --- Regions and the empty state ---
    void setRegionWidget(Region region, QWidget *widget);
    QWidget *regionWidget(Region region) const;
    QWidget *regionContainer(Region region) const;
    void setPermissionExplainer(QWidget *explainer);
    QWidget *permissionExplainer() const { return m_explainer; }
    QWidget *emptyState() const { return m_emptyState; }
    // Whether the regions show (the session has slots) rather than the empty state.
    bool showsSlots() const;

    // --- Toolbar actions ---
    void stepDay(int by);
    void goToToday();
    void toggleNotesPane();
    bool showNotesPane() const { return m_showNotesPane; }
    void setShowNotesPane(bool shown);
    double settingsGearTrailingPadding() const;
    // The gear's size: the slot list keeps the column under it clear.
    void setSettingsGearSize(QSize size);
    // Room between the gear and the rows.
    static constexpr int gearClearance = 6;
    // How far the notes panel is out: 1 shown, 0 hidden, between while it
    // slides (under reduced motion it does not: out while it fades).
    double notesPaneReveal() const;
    // How far it has faded in: 1 shown, 0 hidden, between while it fades.
    double notesPaneOpacity() const;
    // The notes region's width when shown: the 260 px panel and its margins.
    static constexpr int notesPaneRegionWidth = 260 + 20;

    // --- Life and change handlers ---
    void handleAppear();
    void handleDisappear();
    void handleSettingsChange(bool showsSettings);
    void handleSelectedDateChange(Date date);
    void handleGrainChange();

    // --- The slot in view ---
    // Reveals a slot as the program (not the user's scrolling) moves there:
    // selects it, treats it as the one in view for the next 0.55 s and asks
    // the list to scroll to it (again, when it asked already).
    void followSlotJump(const QUuid &id);
    std::optional<QUuid> mostVisibleSegmentID() const;
    void setMostVisibleSegmentID(std::optional<QUuid> id);
    std::optional<QUuid> slotScrollRequest() const;
    std::optional<Date> suppressMostVisibleUntil() const;
    void setSuppressMostVisibleUntil(std::optional<Date> until);
    bool isSuppressingMostVisible() const;
    // Where the slot in view, the scroll requests and their settling live.
    SlotListController &slotListController() const { return *m_slotList; }
    // The parts the view puts into its regions (none once a region is given another widget).
    DayActiveTimeline *timeline() const { return m_timeline; }
    SlotListView *slotListView() const { return m_slotListView; }
    // Moves to the slot `by` slots from the one in view; true when handled
    // (a move past either end is handled and changes nothing).
    bool moveSlot(int by);

    // --- Keys and still deletion ---
    // Asks to delete the shown still from anywhere in the window, a note
    // being typed included: Alt+Delete, which neither GNOME's nor KDE's text
    // editing uses (Ctrl+Backspace, Ctrl+Delete and Shift+Delete edit text).
    static inline const QKeySequence deleteStillShortcut{Qt::ALT | Qt::Key_Delete};
    static bool isDeleteStillKey(const QKeyEvent &event);
    // The confirmation for the still shown in the slot in view; false (and
    // nothing asked) while the settings or a confirmation show, or without
    // a still.
    bool askToDeleteShownStill();
    // The key monitor; none while the settings show.
    ReplayKeyView *keyMonitor() const { return m_keyMonitor; }
    bool handleKey(const QKeyEvent &event, bool isEditingText);
    // Tab (forward) and Shift+Tab: the next control in reading order — the
    // toolbar, the timeline column, the slot rows from top to bottom (each
    // row's note field), the notes pane, then the rest of the window by
    // place. The slot list is entered at the slot in view and left from its
    // first or last slot; inside it the keyboard goes to the next or
    // previous slot's note, which is then brought into view, so the list
    // never jumps to a far-away slot. True when the focus moved.
    bool moveFocusInReadingOrder(bool forward);
    // The stops of that order; the slot list stands for all its notes.
    QList<QWidget *> readingOrder() const;
    const QList<ReplayStill> &pendingDelete() const { return m_pendingDelete; }
    // The confirmation on screen, while pendingDelete is not empty.
    QMessageBox *deleteConfirmation() const;
    void confirmDelete(const QList<ReplayStill> &stills);
    // Whether a confirmed deletion is making its changes: the carousels move
    // what it changes in the replay spring, under reduced motion too.
    bool isDeletingStills() const { return m_deletingStills; }
    void deletePending(const QList<ReplayStill> &stills, qsizetype oldIndex, qsizetype oldCount);
    void cancelDelete();
    static QString deleteTitle(qsizetype count);
    static constexpr int deleteConfirmationWidth = 420;
    static std::optional<QString> deleteMessage(const QList<ReplayStill> &stills);

Q_SIGNALS:
    void mostVisibleSegmentIDChanged();
    void slotScrollRequestChanged();
    void showNotesPaneChanged(bool shown);
    void settingsGearPlacementChanged();
    void pendingDeleteChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildContent();
    // Puts the carousel with its note and the notes pane into their regions.
    void plugSlotParts();
    void updateContent();
    void updateRegions();
    void updateGearPadding();
    // The notes region's width as far as the panel is out.
    int notesRegionWidth() const;
    // Draws the notes region at the pane's opacity.
    void fadeNotesRegion(QWidget *region);
    // The width the list's scroll bar takes when it shows.
    int listScrollBarWidth() const;
    // How far the gear stays from the list's viewport's trailing edge.
    int gearInsetInList() const;
    void placeBanner();
    void buildSlotParts();
    // The strip follows the session's timeline and the slot in view; while
    // the window is put away it waits, and catches up when the window returns.
    void updateTimeline();
    void setPendingDelete(QList<ReplayStill> stills);
    void presentConfirmation();
    // The slot in view becomes the selected one; false when there is none.
    bool bringSelectionToSlotInView();
    bool focusSlotNote(qsizetype index);
    void updateKeyMonitor();

    QPointer<AppModel> m_model;
    DayReplaySession *m_session = nullptr;
    QPointer<QMainWindow> m_window;
    QPointer<DayReplayToolbar> m_toolbar;
    CheckInSaveBanner *m_banner = nullptr;
    ReplayLibraryWatcher *m_watcher = nullptr;
    ReplayWindowChrome *m_chrome = nullptr;
    ReplayKeyView *m_keyMonitor = nullptr;

    QStackedLayout *m_pages = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_explainer = nullptr;
    QWidget *m_emptyNotice = nullptr;
    QWidget *m_replayPage = nullptr;
    QHash<Region, QWidget *> m_containers;

    QList<ReplayStill> m_pendingDelete;
    QPointer<QMessageBox> m_confirmation;
    bool m_deletingStills = false;
    SlotListController *m_slotList = nullptr;
    QPointer<DayActiveTimeline> m_timeline;
    PutAwayWindowWatch *m_putAway = nullptr;
    bool m_timelinePutOff = false;
    bool m_notesPutOff = false;
    QPointer<SlotListView> m_slotListView;
    bool m_showNotesPane = true;
    ScheduledAnimation *m_notesTransition = nullptr;
    double m_gearPadding = 16;
    bool m_appeared = false;
};

} // namespace velmora
