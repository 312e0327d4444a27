#include "replay/ReplayLayout.h"

#include "platform/Platform.h"
#include "replay/DayActiveTimeline.h"
#include "replay/DayReplaySession.h"
#include "replay/SlotListController.h"
#include "replay/SlotListView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

ReplayLayout::ReplayLayout(DayReplaySession &session, AppModel &model, const Platform &platform,
                           SlotCarouselFactory carouselFactory, QWidget *parent)
    : QWidget(parent), m_session(session),
      m_controller(new SlotListController(session, model, *platform.clock, *platform.scheduler, this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *column = new QWidget(this);
    column->setFixedWidth(72 + 8);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(8, 8, 0, 8);
    m_timeline = new DayActiveTimeline(model, *platform.clock, *platform.scheduler, platform.desktopPrefs, column);
    columnLayout->addWidget(m_timeline);
    row->addWidget(column);

    m_list = new SlotListView(session, model, *m_controller, *platform.clock, *platform.scheduler,
                              platform.desktopPrefs, std::move(carouselFactory), this);
    row->addWidget(m_list, 1);

    connect(m_timeline, &DayActiveTimeline::adjustRequested, this,
            [this](int step) { m_controller->moveSlot(step); });
    connect(m_timeline, &DayActiveTimeline::selectRequested, m_controller, &SlotListController::selectFromTimeline);
    connect(&session, &DayReplaySession::timelineChanged, this, &ReplayLayout::updateTimeline);
    connect(&session, &DayReplaySession::segmentsChanged, this, &ReplayLayout::updateTimeline);
    connect(&session, &DayReplaySession::slotIndexChanged, this, &ReplayLayout::updateTimeline);
    connect(m_controller, &SlotListController::mostVisibleSegmentIDChanged, this, &ReplayLayout::updateTimeline);
    updateTimeline();
}

ReplayLayout::~ReplayLayout() = default;

void ReplayLayout::updateTimeline() {
    m_timeline->setModel(m_session.timeline());
    m_timeline->setActiveSegmentID(m_controller->mostVisibleSegmentID());
    m_timeline->setActiveDescription(m_controller->timelineAccessibilityValue());
}

} // namespace velmora
