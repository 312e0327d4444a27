// The slot parts this window hosts: the still carousel with its note inside
// each slot row, and the notes pane.
#include "replay/window/DayReplayView.h"

#include "model/AppModel.h"

#include <QPointer>
#include <QVBoxLayout>
#include "platform/DesktopPrefs.h"
#include "platform/Platform.h"
#include "replay/notes/DayNotesPane.h"
#include "replay/session/DayReplaySession.h"
#include "replay/common/HorizontalScrollStepper.h"
#include "replay/common/OnScreen.h"
#include "replay/slotlist/RecapSlotRow.h"
#include "replay/window/ReplayKeyView.h"
#include "replay/slotlist/SlotListView.h"
#include "replay/carousel/StillPile.h"
#include "replay/carousel/StillThumbCache.h"

namespace velmora {

namespace {

// The still carousel inside a slot row: the row hands it the slot's stills
// and passes its steps on to the session.
class PileCarousel final : public SlotCarousel {
public:
    PileCarousel(AppModel &model, DayReplaySession &session, StillThumbCache &cache,
                 std::function<bool()> deletingStills, QWidget *parent)
        : SlotCarousel(parent) {
        const Platform &platform = model.platform();
        const DesktopPrefs *prefs = platform.desktopPrefs;
        SlotNoteField::Environment env;
        env.lastKeyDownTimestamp = [] { return ReplayKeyView::lastKeyDownTimestamp(); };
        env.screenReaderRunning = [prefs] { return prefs && prefs->screenReaderRunning(); };
        env.desktopPrefs = prefs;
        m_pile = new StillPile(model, session, cache, *platform.scheduler, *platform.clock, platform.screenScale,
                               [prefs] { return prefs && prefs->reduceMotion(); }, env, this);
        // The badge and the note capsule darken while the desktop asks for more contrast.
        const auto followContrast = [this, prefs] { m_pile->setContrastIncreased(prefs && prefs->increasedContrast()); };
        if (prefs)
            connect(prefs, &DesktopPrefs::changed, this, followContrast);
        followContrast();
        m_pile->setOnStep([this](int step) { Q_EMIT stepRequested(step); });
        // A deletion's change moves the cards, under reduced motion too.
        m_pile->setReplaySpringScope(std::move(deletingStills));
        m_stepper = new HorizontalScrollStepper(m_pile->carousel(), *platform.scheduler,
                                                [this](int step) { Q_EMIT stepRequested(step); });
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_pile);
    }

    void setStills(const QList<ReplayStill> &stills, qsizetype front, Date noteDay, Date noteSlotStart) override {
        m_pile->setStills(stills, front);
        m_pile->setNoteSlot(noteDay, noteSlotStart);
    }
    void focusNote() override { m_pile->noteField()->setFocused(); }
    void setNearView(bool near) override { m_pile->setNearView(near); }
    void setInView(bool inView) override { m_pile->setInView(inView); }

private:
    StillPile *m_pile = nullptr;
    HorizontalScrollStepper *m_stepper = nullptr;
};

} // namespace

void DayReplayView::plugSlotParts() {
    AppModel &model = *m_model;
    StillThumbCache &cache = StillThumbCache::shared(model);
    QPointer<DayReplaySession> session(m_session);
    QPointer<DayReplayView> self(this);
    m_slotListView->setCarouselFactory([&model, session, &cache, self](QWidget *parent) -> SlotCarousel * {
        return new PileCarousel(
            model, *session, cache, [self] { return self && self->isDeletingStills(); }, parent);
    });

    auto *pane = new DayNotesPane(model, *model.platform().scheduler);
    pane->setOnSelect([this](const QUuid &id) { followSlotJump(id); });
    pane->setOnClose([this] { setShowNotesPane(false); });
    // The pane lists the day's notes again when it can be seen.
    const auto refreshNotes = [this, pane] {
        if (!m_model)
            return;
        m_notesPutOff = m_putAway->putOff();
        if (!m_notesPutOff)
            pane->setNotes(pane->entries(*m_session));
    };
    connect(m_session, &DayReplaySession::segmentsChanged, pane, refreshNotes);
    connect(&model, &AppModel::slotNotesChanged, pane, refreshNotes);
    connect(m_putAway, &PutAwayWindowWatch::cameBack, pane, [this, refreshNotes] {
        if (m_notesPutOff)
            refreshNotes();
    });
    connect(this, &DayReplayView::mostVisibleSegmentIDChanged, pane,
            [this, pane] { pane->setActiveSegmentID(mostVisibleSegmentID()); });
    refreshNotes();
    pane->setActiveSegmentID(mostVisibleSegmentID());
    setRegionWidget(Region::notesPane, pane);
}

} // namespace velmora
