// The slot parts this window hosts in its regions: the selected slot's
// carousel and note, and the notes pane.
#include "replay/DayReplayView.h"

#include "model/AppModel.h"
#include "platform/Platform.h"
#include "replay/DayNotesPane.h"
#include "replay/DayReplaySession.h"
#include "replay/SlotDetailView.h"
#include "replay/StillThumbCache.h"

namespace velmora {

void DayReplayView::plugSlotParts() {
    AppModel &model = *m_model;
    StillThumbCache &cache = StillThumbCache::shared(model);
    setRegionWidget(Region::slotDetail, new SlotDetailView(model, *m_session, cache));

    auto *pane = new DayNotesPane(model, *model.platform().scheduler);
    pane->setOnSelect([this](const QUuid &id) { followSlotJump(id); });
    pane->setOnClose([this] { setShowNotesPane(false); });
    const auto refreshNotes = [this, pane] {
        if (m_model)
            pane->setNotes(DayNotesPane::entries(*m_model, *m_session));
    };
    connect(m_session, &DayReplaySession::segmentsChanged, pane, refreshNotes);
    connect(&model, &AppModel::slotNotesChanged, pane, refreshNotes);
    connect(this, &DayReplayView::mostVisibleSegmentIDChanged, pane,
            [this, pane] { pane->setActiveSegmentID(m_mostVisibleSegmentID); });
    refreshNotes();
    pane->setActiveSegmentID(m_mostVisibleSegmentID);
    setRegionWidget(Region::notesPane, pane);
}

} // namespace velmora
