#include "replay/SlotDetailView.h"

#include "model/AppModel.h"
#include "platform/Platform.h"
#include "replay/DayReplaySession.h"
#include "replay/HorizontalScrollStepper.h"
#include "replay/ReplayKeyView.h"
#include "replay/StillPile.h"

#include <QVBoxLayout>
#include <algorithm>

namespace velmora {

SlotDetailView::SlotDetailView(AppModel &model, DayReplaySession &session, StillThumbCache &cache,
                               std::function<bool()> reduceMotion, QWidget *parent)
    : QWidget(parent), m_model(&model), m_session(&session) {
    setObjectName(QStringLiteral("replay.slotDetail"));
    const Platform &platform = model.platform();
    SlotNoteField::Environment env;
    env.lastKeyDownTimestamp = [] { return ReplayKeyView::lastKeyDownTimestamp(); };
    m_pile = new StillPile(model, session, cache, *platform.scheduler, *platform.clock, platform.screenScale,
                           std::move(reduceMotion), env, this);
    m_pile->setOnStep([this](int d) { step(d); });
    m_stepper = new HorizontalScrollStepper(m_pile->carousel(), *platform.scheduler, [this](int d) { step(d); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_pile);
    layout->addStretch(1);

    connect(&session, &DayReplaySession::segmentsChanged, this, &SlotDetailView::refresh);
    connect(&session, &DayReplaySession::slotIndexChanged, this, &SlotDetailView::refresh);
    connect(&session, &DayReplaySession::stillIndexChanged, this, &SlotDetailView::refresh);
    refresh();
}

SlotDetailView::~SlotDetailView() = default;

void SlotDetailView::refresh() {
    if (!m_session)
        return;
    const auto segment = m_session->currentSegment();
    if (!segment) {
        m_segmentID = {};
        m_stillIDs.clear();
        m_pile->setStills({}, 0);
        return;
    }
    // The note key takes the slot's start as the day too.
    m_pile->setNoteSlot(segment->start, segment->start);
    QList<QUuid> ids;
    for (const ReplayStill &s : segment->stills)
        ids.append(s.id);
    if (segment->id != m_segmentID || ids != m_stillIDs) {
        m_segmentID = segment->id;
        m_stillIDs = ids;
        m_pile->setStills(segment->stills, m_session->stillIndex());
    } else {
        m_pile->setStillIndex(m_session->stillIndex());
    }
}

void SlotDetailView::step(int direction) {
    if (!m_session)
        return;
    const auto segment = m_session->currentSegment();
    if (!segment || segment->stills.isEmpty())
        return;
    const qsizetype front = std::clamp<qsizetype>(m_session->stillIndex(), 0, segment->stills.size() - 1);
    const qsizetype next = std::clamp<qsizetype>(front + direction, 0, segment->stills.size() - 1);
    m_session->select(segment->id);
    m_session->setStillIndex(next);
}

} // namespace velmora
