#pragma once

#include "app/StillSample.h"
#include "platform/Date.h"

#include <QList>
#include <QUuid>
#include <span>
#include <vector>

namespace velmora {

// The capture times of the model's stills, sorted, so that the check-in can
// look at a window of time by binary search on every tick instead of walking
// a month of stills. The stills list is in recording order, which is not
// time order once the clock has been set back, hence the copy.
//
// sync() costs nothing while the list is unchanged and only inserts the new
// tail when stills were appended; any other change rebuilds the index.
class StillTimeIndex {
public:
    void sync(const QList<StillSample> &stills);

    // Every still, wallpaper-only ones included.
    std::span<const Date> allTimes() const { return m_all; }
    // The stills that show an app window.
    std::span<const Date> workTimes() const { return m_work; }

    // Whether a time lies in [from, to).
    static bool containsTimeIn(std::span<const Date> sorted, Date from, Date to);
    // The latest time in [from, to), if any.
    static std::optional<Date> latestTimeIn(std::span<const Date> sorted, Date from, Date to);

private:
    void rebuild(const QList<StillSample> &stills);
    void insert(const StillSample &still);

    bool m_synced = false;
    qsizetype m_count = 0;
    QUuid m_firstID;
    QUuid m_lastID;
    std::vector<Date> m_all;
    std::vector<Date> m_work;
};

} // namespace velmora
