#pragma once

#include "replay/RecapSlotRow.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

class QVBoxLayout;

namespace velmora {

class AppModel;
class Clock;
class DayReplaySession;
class DesktopPrefs;
class ReplayAnimation;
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
// slot's row. Rows are kept per slot id and only redrawn when their content
// changes. The list measures how much of each row near the viewport shows and
// reports it to the controller, and performs the scrolls the controller asks
// for: to a requested slot in the replay spring (at once with reduced
// motion), to the last slot without animation.
class SlotListView : public QScrollArea {
    Q_OBJECT
public:
    SlotListView(DayReplaySession &session, AppModel &model, SlotListController &controller, Clock &clock,
                 Scheduler &scheduler, const DesktopPrefs *prefs,
                 SlotCarouselFactory carouselFactory = placeholderCarouselFactory(), QWidget *parent = nullptr);
    ~SlotListView() override;

    RecapSlotRow *row(const QUuid &segmentID) const { return m_rows.value(segmentID); }
    QList<BreakSeparatorRow *> breakRows() const;
    // The scroll offset the list is heading to (where it is, when not moving).
    int targetScrollOffset() const;
    // Measures every row near the viewport now (also done after each scroll).
    void measureRows();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void refreshInputs();
    RecapSlotRowInput inputFor(qsizetype index, const std::optional<QUuid> &currentID) const;
    void scrollToSlot(const QUuid &segmentID);
    void scrollToLastSlot();

    DayReplaySession &m_session;
    QPointer<AppModel> m_model;
    SlotListController &m_controller;
    SlotCarouselFactory m_carouselFactory;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    QHash<QUuid, RecapSlotRow *> m_rows;
    QHash<double, BreakSeparatorRow *> m_breaks; // by start
    QSet<QUuid> m_measured;
    ReplayAnimation *m_scroll;
    bool m_scrollToEndPending = true;
};

} // namespace velmora
