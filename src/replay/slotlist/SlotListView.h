#pragma once

#include "replay/slotlist/RecapSlotRow.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>
#include <vector>

class QVBoxLayout;

namespace velmora {

class AppModel;
class Clock;
class DayReplaySession;
class DesktopPrefs;
class ReplayAnimation;
class PutAwayWindowWatch;
class Scheduler;
class SlotListController;

// The rule, caption and rule between two slots far apart in time.
class BreakSeparatorRow : public QWidget {
    Q_OBJECT
public:
    BreakSeparatorRow(Date start, Date end, QWidget *parent = nullptr);
    Date start() const { return m_start; }
    Date end() const { return m_end; }
    QString caption() const;

private:
    Date m_start;
    Date m_end;
};

// The vertically scrolling list of the day's slots: a break row before a slot
// that starts more than five minutes after the previous one ended, then the
// slot's row. Every entry's place is computed from the slots alone (a row is
// its header plus, with stills, a carousel half as high as it is wide), and
// only the rows within one viewport above and below the visible part exist
// as widgets, so a long day costs only what is near the viewport. A kept row
// is redrawn only when its content changes. The list measures how much of
// each kept row shows and reports it to the controller (a row leaving the
// kept range is forgotten), and performs the scrolls the controller asks
// for: to a requested slot in the replay spring (at once with reduced
// motion), to the last slot without animation. While its window is put away
// (minimised, or hidden after it was shown) it places nothing and scrolls
// nowhere; it does what was asked meanwhile once the window comes back.
class SlotListView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int sideMargin = 12;
    static constexpr int topMargin = 8;
    static constexpr int bottomMargin = 8 + 44;

    SlotListView(DayReplaySession &session, AppModel &model, SlotListController &controller, Clock &clock,
                 Scheduler &scheduler, const DesktopPrefs *prefs,
                 SlotCarouselFactory carouselFactory = placeholderCarouselFactory(), QWidget *parent = nullptr);
    ~SlotListView() override;

    // The row of a slot while it is kept (near the viewport); none otherwise.
    RecapSlotRow *row(const QUuid &segmentID) const { return m_rows.value(segmentID); }
    // Where a slot's row lies in the list's content; empty for an unknown slot.
    QRect rowRect(const QUuid &segmentID) const;
    QList<BreakSeparatorRow *> breakRows() const;
    qsizetype keptRowCount() const { return m_rows.size(); }
    // How many row widgets were ever made (rows are reused as the list scrolls).
    int rowsMade() const { return m_rowsMade; }
    // The scroll offset the list is heading to (where it is, when not moving).
    int targetScrollOffset() const;
    // Replaces the carousels of the rows (the rows are made again).
    void setCarouselFactory(SlotCarouselFactory factory);
    // The room right of the rows (at least sideMargin): something laid over
    // the list's trailing edge keeps that column clear of the rows. The
    // column is a margin beside the viewport, painted as the list is, so
    // that nothing lies over the scrolled pixels and a scroll step moves
    // them instead of drawing the whole view again.
    void setTrailingMargin(int margin);
    int trailingMargin() const { return m_trailingMargin; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Entry {
        qsizetype segment = 0; // index into the session's segments
        bool isBreak = false;
        int y = 0;
        int height = 0;
    };
    // A slot row's top, from the top of the visible list.
    struct PlaceInView {
        QUuid segmentID;
        int top = 0;
    };
    void relayout();
    QRect trailingColumn() const;
    void paintTrailingColumn();
    void relayoutKeeping(const std::optional<PlaceInView> &place);
    std::optional<PlaceInView> placeInView() const;
    void placeRows();
    void placeRowsOnce();
    void refreshInputs();
    void measureRows();
    int rowHeight(const ReplaySegment &segment, int width) const;
    // A carousel's width and height in a row of this width: the row's inner
    // width and the height its cards need there, narrowed where that row
    // (header, carousel and the note on it) could not show whole in the list.
    QSize carouselSize(int width) const;
    // The room right of the rows lies outside the scrolled viewport (see setTrailingMargin).
    int rowWidth(int contentWidth) const { return std::max(0, contentWidth - sideMargin); }
    RecapSlotRowInput inputFor(qsizetype index, const std::optional<QUuid> &currentID) const;
    RecapSlotRow *makeRow();
    void releaseFocus(RecapSlotRow *row);
    void giveFocusBack();
    void scrollToSlot(const QUuid &segmentID);
    void scrollToLastSlot();
    // Where the list stops when it scrolls to a slot's row.
    int scrollTarget(const QRect &place) const;
    // Lays out and scrolls as was asked while the window was put away.
    void catchUp();

    DayReplaySession &m_session;
    QPointer<AppModel> m_model;
    SlotListController &m_controller;
    SlotCarouselFactory m_carouselFactory;
    QWidget *m_content;
    std::vector<Entry> m_entries;
    QHash<QUuid, qsizetype> m_rowEntry; // slot id → index into m_entries
    QHash<QUuid, RecapSlotRow *> m_rows;
    QList<RecapSlotRow *> m_spareRows; // hidden rows kept for the next slots that come near
    int m_rowsMade = 0;
    QHash<double, BreakSeparatorRow *> m_breaks; // kept break rows by start
    int m_headerHeight = 0;
    int m_breakHeight = 0;
    int m_laidOutWidth = -1;
    int m_trailingMargin = sideMargin;
    // The slot whose row held the keyboard when it left the kept range; its
    // note field gets it back when the row is placed again, unless something
    // else took the keyboard meanwhile.
    std::optional<QUuid> m_focusToGiveBack;
    // Where the slot the user looks at was when the rows were last placed;
    // a new width or height puts it back there.
    std::optional<PlaceInView> m_placeInView;
    ReplayAnimation *m_scroll;
    // Where the rows were last placed, and which way the list moved last
    // (it opens at its end, so up first).
    int m_lastOffset = 0;
    bool m_movingDown = false;
    bool m_scrollToEndPending = true;
    bool m_placing = false;
    bool m_resizing = false;
    bool m_placeAgain = false;
    // What was put off while the window was put away: a new layout, a new
    // placing of the rows, and the last scroll asked for (to a slot; to the
    // last slot when it holds no id).
    PutAwayWindowWatch *m_putAway;
    bool m_layoutPutOff = false;
    bool m_placingPutOff = false;
    std::optional<std::optional<QUuid>> m_scrollPutOff;
    // A carousel never shown (a window of its own, so in no accessible
    // tree), asked how tall its cards are at a width; and the last size
    // worked out, for its inner width and room in the list.
    mutable QPointer<SlotCarousel> m_carouselProbe;
    mutable QSize m_carouselSizeKey;
    mutable QSize m_carouselSize;
};

} // namespace velmora
