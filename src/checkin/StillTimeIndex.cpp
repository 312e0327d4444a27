#include "checkin/StillTimeIndex.h"

#include <algorithm>

namespace velmora {

namespace {

void insertSorted(std::vector<Date> &times, Date t) {
    if (times.empty() || times.back() <= t)
        times.push_back(t);
    else
        times.insert(std::upper_bound(times.begin(), times.end(), t), t);
}

} // namespace

void StillTimeIndex::sync(const QList<StillSample> &stills) {
    const qsizetype n = stills.size();
    if (m_synced) {
        const bool sameEnds = n == 0 || (stills.first().id == m_firstID && stills.last().id == m_lastID);
        if (n == m_count && sameEnds)
            return;
        // Appended stills leave the old list as the head of the new one.
        const bool appended = n > m_count && m_count > 0 && stills.first().id == m_firstID &&
                              stills.at(m_count - 1).id == m_lastID;
        if (appended) {
            for (qsizetype i = m_count; i < n; ++i)
                insert(stills.at(i));
            m_count = n;
            m_lastID = stills.last().id;
            return;
        }
    }
    rebuild(stills);
}

void StillTimeIndex::rebuild(const QList<StillSample> &stills) {
    m_all.clear();
    m_work.clear();
    m_all.reserve(stills.size());
    m_work.reserve(stills.size());
    for (const StillSample &still : stills) {
        m_all.push_back(still.capturedAt);
        if (!still.isWallpaperOnly)
            m_work.push_back(still.capturedAt);
    }
    // Recording order is time order unless the clock was set back.
    if (!std::is_sorted(m_all.begin(), m_all.end()))
        std::stable_sort(m_all.begin(), m_all.end());
    if (!std::is_sorted(m_work.begin(), m_work.end()))
        std::stable_sort(m_work.begin(), m_work.end());
    m_synced = true;
    m_count = stills.size();
    m_firstID = stills.isEmpty() ? QUuid() : stills.first().id;
    m_lastID = stills.isEmpty() ? QUuid() : stills.last().id;
}

void StillTimeIndex::insert(const StillSample &still) {
    insertSorted(m_all, still.capturedAt);
    if (!still.isWallpaperOnly)
        insertSorted(m_work, still.capturedAt);
}

bool StillTimeIndex::containsTimeIn(std::span<const Date> sorted, Date from, Date to) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), from);
    return it != sorted.end() && *it < to;
}

std::optional<Date> StillTimeIndex::latestTimeIn(std::span<const Date> sorted, Date from, Date to) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), to);
    if (it == sorted.begin())
        return std::nullopt;
    const Date latest = *std::prev(it);
    if (latest < from)
        return std::nullopt;
    return latest;
}

} // namespace velmora
