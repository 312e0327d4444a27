#pragma once

#include "replay/RecapSlotRow.h"

#include <QWidget>

namespace velmora {

class AppModel;
class DayActiveTimeline;
class DayReplaySession;
class SlotListController;
class SlotListView;
struct Platform;

// The middle of the Day Replay window: the timeline column (72 points wide)
// beside the slot list, both following the window's session, with the
// controller that decides the slot in view. The window lays the notes pane
// over its trailing edge.
class ReplayLayout : public QWidget {
    Q_OBJECT
public:
    ReplayLayout(DayReplaySession &session, AppModel &model, const Platform &platform,
                 SlotCarouselFactory carouselFactory = placeholderCarouselFactory(), QWidget *parent = nullptr);
    ~ReplayLayout() override;

    SlotListController &controller() const { return *m_controller; }
    SlotListView *list() const { return m_list; }
    DayActiveTimeline *timeline() const { return m_timeline; }

private:
    void updateTimeline();

    DayReplaySession &m_session;
    SlotListController *m_controller;
    DayActiveTimeline *m_timeline;
    SlotListView *m_list;
};

} // namespace velmora
