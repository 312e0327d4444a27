#pragma once

#include "core/ActualBlock.h"
#include "core/StillsChange.h"
#include "platform/Date.h"
#include "replay/session/DayTimelineModel.h"
#include "replay/session/ReplayRecords.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

namespace velmora {

class AppModel;

// The state of one open Day Replay window: the loaded day, its slots, the
// selected slot and still, the day's timeline, a pending request that a
// slot's note field take the focus, and the latest scroll-to-slot request.
// The window's selection lives here and nowhere else. `reload` rebuilds it
// from the model; every property emits its signal only when its value
// changes, so a reload that changes nothing wakes nobody. Main thread only.
class DayReplaySession : public QObject {
    Q_OBJECT
public:
    // A request to scroll the slot list to a slot. The serial grows with each
    // request, so a second jump to the same slot is still a change.
    struct SlotJump {
        QUuid id;       // the segment to scroll to
        qint64 serial = 0; // 1 for a session's first jump
        friend bool operator==(const SlotJump &, const SlotJump &) = default;
    };

    // Starts with no slots, on the day of `now`.
    explicit DayReplaySession(Date now, QObject *parent = nullptr);

    const QList<ReplaySegment> &segments() const { return m_segments; }
    qsizetype slotIndex() const { return m_slotIndex; }
    qsizetype stillIndex() const { return m_stillIndex; }
    // The slot list after a carousel step and the show-still command set it.
    void setStillIndex(qsizetype index);
    Date day() const { return m_day; }
    // The day's timeline as the last reload made it (built now, when that
    // reload put the building off).
    const DayTimelineModel &timeline() const;
    // Whether a view draws the timeline now; none set: always. While none
    // does, a reload puts the building of the timeline off until it is read
    // or `catchUpTimeline` is called.
    void setTimelineFollowed(std::function<bool()> followed) { m_timelineFollowed = std::move(followed); }
    // A view follows the timeline again: a building put off is done, and a
    // change no one was told of is signalled.
    void catchUpTimeline();
    // How many times a timeline was built.
    qint64 timelineBuilds() const { return m_timelineBuilds; }
    std::optional<Date> noteFocusRequest() const { return m_noteFocusRequest; }
    void setNoteFocusRequest(std::optional<Date> slotStart);
    std::optional<SlotJump> slotJump() const { return m_slotJump; }

    // Rebuilds the day, its slots and its timeline from the model's selected
    // day, then the selection: from the last slot when `resetSelection` or
    // when the selected slot is gone; otherwise on the same slot (following
    // the end when the last slot was selected and a new one came), and on the
    // slot a check-in was just saved for, whose mark it clears.
    void reload(AppModel &model, bool resetSelection);
    // After a change of the model's stills: a still recorded on top of the
    // last build is taken into the slot it joins (or the new slot it starts)
    // without building the day again; anything else reloads. Either way the
    // outcome is what reload gives.
    void stillsChanged(AppModel &model, const StillsChange &change);
    // How many times the day's slots were built from all of its stills.
    qint64 dayBuilds() const { return m_dayBuilds; }

    std::optional<ReplaySegment> currentSegment() const;
    std::optional<ReplayStill> currentStill() const;
    // Selects the first slot with that id; the shown still goes back to the
    // first only when the slot changes.
    void select(const QUuid &segmentID);
    // Moves the shown still; a single press wraps at either end, a held key
    // (repeats) stops there.
    void stepStill(qint64 step, bool wraps, bool isRepeat);
    // Selects the slot at `index` and asks the list to scroll to it, also when
    // it was selected already.
    void jumpToSlot(qsizetype index);

    // One slot from its block and what was gathered of its stills: their
    // apps (the block's own when none) and the stills in capture order.
    static ReplaySegment makeSegment(const ActualBlock &block, QList<ReplayApp> apps, QList<ReplayStill> stills);

Q_SIGNALS:
    void segmentsChanged();
    void slotIndexChanged();
    void stillIndexChanged();
    void dayChanged();
    void timelineChanged();
    void noteFocusRequestChanged();
    void slotJumpChanged();
    // A reload selected the slot a check-in answer was just saved to: the
    // list brings it into view, on this day as on another.
    void checkInSlotSelected(const QUuid &segmentID);

private:
    // What the slots on show were last built from: the stills revision, the
    // day and its blocks, and the apps gathered from the last block's stills.
    struct Built {
        qint64 stillsRevision = 0;
        Date day;
        QList<ActualBlock> blocks;
        QList<ReplayApp> lastApps;
    };
    bool takeAppendedStill(AppModel &model, const StillSample &still);
    bool passOverRemovalElsewhere(AppModel &model, const StillsChange &change);
    // Shows `segments` as the day's slots, builds the timeline and places
    // the selection (see reload).
    void takeSegments(AppModel &model, Date day, QList<ReplaySegment> segments, bool resetSelection);
    void setSegments(QList<ReplaySegment> segments);
    void setSlotIndex(qsizetype index);
    void setDay(Date day);
    void setTimeline(DayTimelineModel timeline);
    void setSlotJump(std::optional<SlotJump> jump);

    QList<ReplaySegment> m_segments;
    qsizetype m_slotIndex = 0;
    qsizetype m_stillIndex = 0;
    Date m_day;
    mutable DayTimelineModel m_timeline;
    // The time of the reload whose timeline is still to be built.
    mutable std::optional<Date> m_timelineDue;
    // A timeline built when read differed from the one before, unsignalled.
    mutable bool m_timelineUnsignalled = false;
    mutable qint64 m_timelineBuilds = 0;
    std::function<bool()> m_timelineFollowed;
    std::optional<Date> m_noteFocusRequest;
    std::optional<SlotJump> m_slotJump;
    std::optional<Built> m_built;
    qint64 m_dayBuilds = 0;
};

// Whether the session's scroll request changed: two absent requests are the
// same, an absent and a present one differ, two present ones differ in id or
// serial.
bool slotJumpDiffers(const std::optional<DayReplaySession::SlotJump> &from,
                     const std::optional<DayReplaySession::SlotJump> &to);

// The session of the Day Replay window on screen, as scripting reaches it:
// the window sets it when it appears and clears it when it goes, if it still
// holds its own. It never keeps a session alive. Main thread only.
QPointer<DayReplaySession> &scriptingSession();

} // namespace velmora
