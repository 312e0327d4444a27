#include "checkin/StillTimeIndex.h"

#include <algorithm>

namespace velmora {

template <class T> void StillTimeIndex::FrontTrimmedVector<T>::dropFront(size_t n) {
    m_start += std::min(n, size());
    if (m_start > 1024 && m_start > size()) {
        m_items.erase(m_items.begin(), m_items.begin() + m_start);
        m_start = 0;
    }
}

template <class T> void StillTimeIndex::FrontTrimmedVector<T>::eraseAt(const QList<qsizetype> &positions) {
    size_t kept = m_start;
    qsizetype next = 0;
    for (size_t i = m_start; i < m_items.size(); ++i) {
        if (next < positions.size() && size_t(positions.at(next)) == i - m_start) {
            ++next;
            continue;
        }
        m_items[kept++] = std::move(m_items[i]);
    }
    m_items.resize(kept);
}

template <class T> void StillTimeIndex::FrontTrimmedVector<T>::makeRoom() {
    if (m_start > 0 && m_items.size() == m_items.capacity()) {
        m_items.erase(m_items.begin(), m_items.begin() + m_start);
        m_start = 0;
    }
}

template <class T> void StillTimeIndex::FrontTrimmedVector<T>::insertSorted(const T &item) {
    makeRoom();
    if (size() == 0 || !(item < m_items.back()))
        m_items.push_back(item);
    else
        m_items.insert(std::upper_bound(m_items.begin() + m_start, m_items.end(), item), item);
}

template <class T> void StillTimeIndex::FrontTrimmedVector<T>::removeSorted(const T &item) {
    if (size() > 0 && m_items[m_start] == item) {
        dropFront(1);
        return;
    }
    const auto it = std::lower_bound(m_items.begin() + m_start, m_items.end(), item);
    if (it != m_items.end() && *it == item)
        m_items.erase(it);
}

template <class T> void StillTimeIndex::FrontTrimmedVector<T>::sort() {
    // Recording order is time order unless the clock was set back.
    if (!std::is_sorted(m_items.begin() + m_start, m_items.end()))
        std::stable_sort(m_items.begin() + m_start, m_items.end());
}

void StillTimeIndex::sync(const QList<StillSample> &stills) {
    if (m_synced) {
        const qsizetype n = stills.size();
        const qsizetype known = qsizetype(m_recorded.size());
        // Either list may be empty: a fresh install, or retention emptied it.
        const bool sameEnds = n == 0 || (known > 0 && stills.first().id == m_recorded[0].id &&
                                         stills.last().id == m_recorded[known - 1].id);
        if (n == known && sameEnds)
            return;
        if (followPrunedAndAppended(stills))
            return;
    }
    rebuild(stills);
}

bool StillTimeIndex::apply(const StillsChange &change) {
    if (!m_synced)
        return false; // the next sync builds it whole
    switch (change.kind) {
    case StillsChange::Kind::appended:
        for (const StillSample &still : change.stills)
            append(still);
        return true;
    case StillsChange::Kind::removed:
    case StillsChange::Kind::pruned:
        if (followRemoved(change))
            return true;
        break;
    case StillsChange::Kind::replaced:
        break;
    }
    m_synced = false;
    return false;
}

void StillTimeIndex::append(const StillSample &still) {
    m_recorded.pushBack({still.id, still.capturedAt, still.isWallpaperOnly});
    m_all.insertSorted(still.capturedAt);
    if (!still.isWallpaperOnly)
        m_work.insertSorted(still.capturedAt);
}

bool StillTimeIndex::followRemoved(const StillsChange &change) {
    const QList<qsizetype> &positions = change.positions;
    if (positions.size() != change.stills.size())
        return false;
    const qsizetype known = qsizetype(m_recorded.size());
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const qsizetype at = positions.at(i);
        if (at < 0 || at >= known || (i > 0 && at <= positions.at(i - 1)) || m_recorded[at].id != change.stills.at(i).id)
            return false;
    }
    for (const StillSample &gone : change.stills) {
        m_all.removeSorted(gone.capturedAt);
        if (!gone.isWallpaperOnly)
            m_work.removeSorted(gone.capturedAt);
    }
    if (!positions.isEmpty() && positions.constLast() == positions.size() - 1)
        m_recorded.dropFront(size_t(positions.size()));
    else
        m_recorded.eraseAt(positions);
    return true;
}

// The list is the one seen last with its oldest `pruned` stills gone and new
// ones appended: the surviving run must start the new list and end where the
// old list ended.
bool StillTimeIndex::followPrunedAndAppended(const QList<StillSample> &stills) {
    const qsizetype known = qsizetype(m_recorded.size());
    if (known == 0 || stills.isEmpty())
        return false;
    qsizetype pruned = 0;
    const qsizetype limit = std::min(known, maximumPrunedAtOnce + 1);
    while (pruned < limit && m_recorded[pruned].id != stills.first().id)
        ++pruned;
    if (pruned == limit) // the first still is not an old one
        return false;
    const qsizetype surviving = known - pruned;
    if (stills.size() < surviving || stills.at(surviving - 1).id != m_recorded[known - 1].id)
        return false;

    for (qsizetype i = 0; i < pruned; ++i) {
        const Recorded &gone = m_recorded[i];
        m_all.removeSorted(gone.capturedAt);
        if (!gone.isWallpaperOnly)
            m_work.removeSorted(gone.capturedAt);
    }
    m_recorded.dropFront(pruned);
    for (qsizetype i = surviving; i < stills.size(); ++i)
        append(stills.at(i));
    return true;
}

void StillTimeIndex::rebuild(const QList<StillSample> &stills) {
    m_recorded.clear();
    m_all.clear();
    m_work.clear();
    // Room for a good while of capture, so that new stills do not move a
    // month of times around.
    const size_t room = size_t(stills.size()) + size_t(stills.size()) / 4 + 256;
    m_recorded.reserve(room);
    m_all.reserve(room);
    m_work.reserve(room);
    for (const StillSample &still : stills) {
        m_recorded.pushBack({still.id, still.capturedAt, still.isWallpaperOnly});
        m_all.pushBack(still.capturedAt);
        if (!still.isWallpaperOnly)
            m_work.pushBack(still.capturedAt);
    }
    m_all.sort();
    m_work.sort();
    m_synced = true;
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
