#pragma once

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>

namespace velmora {

class AppModel;
class DayReplaySession;
class HorizontalScrollStepper;
class StillPile;
class StillThumbCache;

// The selected slot's still carousel with its note field, kept in step with
// the session: the slot's stills, the shown still, the note of the slot.
// A step of the carousel selects the slot and moves the shown still, held to
// the slot's stills (never wrapping). Sideways scrolling over it steps too.
class SlotDetailView : public QWidget {
    Q_OBJECT
public:
    SlotDetailView(AppModel &model, DayReplaySession &session, StillThumbCache &cache,
                   std::function<bool()> reduceMotion = {}, QWidget *parent = nullptr);
    ~SlotDetailView() override;

    StillPile *pile() const { return m_pile; }
    void refresh();

private:
    void step(int direction);

    QPointer<AppModel> m_model;
    QPointer<DayReplaySession> m_session;
    StillPile *m_pile = nullptr;
    HorizontalScrollStepper *m_stepper = nullptr;
    QUuid m_segmentID;
    QList<QUuid> m_stillIDs;
};

} // namespace velmora
