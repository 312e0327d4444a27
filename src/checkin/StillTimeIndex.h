#pragma once

#include "core/StillSample.h"
#include "core/StillsChange.h"
#include "platform/Date.h"

#include <QList>
#include <QUuid>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

// The capture times of the model's stills, sorted, so that the check-in can
// look at a window of time by binary search on every tick instead of walking
// a month of stills. The stills list is in recording order, which is not
// time order once the clock has been set back, hence the copy.
//
// The model tells it each change of the list (apply()): appended, removed and
// pruned stills are followed in place. sync() is the check behind that: it
// costs nothing while the list is as the index last saw it, follows stills
// appended at the end and the oldest pruned from the front, and rebuilds on
// anything else.
class StillTimeIndex {
public:
    void sync(const QList<StillSample> &stills);
    // A change the model made, with the list as it is after it. False when
    // the index could not follow it (not built yet, a replaced list, or a
    // change that does not fit what it holds): the next sync rebuilds.
    bool apply(const StillsChange &change);

    // Every still, wallpaper-only ones included.
    std::span<const Date> allTimes() const { return m_all.view(); }
    // The stills that show an app window.
    std::span<const Date> workTimes() const { return m_work.view(); }

    // Whether a time lies in [from, to).
    static bool containsTimeIn(std::span<const Date> sorted, Date from, Date to);
    // The latest time in [from, to), if any.
    static std::optional<Date> latestTimeIn(std::span<const Date> sorted, Date from, Date to);

private:
    // A vector whose front can be dropped without moving the rest; the dead
    // front is reclaimed once it outgrows the live part.
    template <class T> class FrontTrimmedVector {
    public:
        std::span<const T> view() const { return std::span<const T>(m_items).subspan(m_start); }
        size_t size() const { return m_items.size() - m_start; }
        const T &operator[](size_t i) const { return m_items[m_start + i]; }
        void clear() { m_items.clear(), m_start = 0; }
        void reserve(size_t n) { m_items.reserve(n); }
        void pushBack(const T &item) {
            makeRoom();
            m_items.push_back(item);
        }
        void dropFront(size_t n);
        // Removes the items at these positions (ascending, within size()).
        void eraseAt(const QList<qsizetype> &positions);
        // Sorted use: insert keeping the order, remove one equal item.
        void insertSorted(const T &item);
        void removeSorted(const T &item);
        void sort();

    private:
        // Reuses the dead front before the vector would grow.
        void makeRoom();

        std::vector<T> m_items;
        size_t m_start = 0;
    };

    struct Recorded {
        QUuid id;
        Date capturedAt;
        bool isWallpaperOnly = false;
    };

    // How many of the oldest stills one sync follows without a rebuild.
    static constexpr qsizetype maximumPrunedAtOnce = 4096;

    void rebuild(const QList<StillSample> &stills);
    bool followPrunedAndAppended(const QList<StillSample> &stills);
    void append(const StillSample &still);
    bool followRemoved(const StillsChange &change);

    bool m_synced = false;
    FrontTrimmedVector<Recorded> m_recorded; // the list as last seen, in its order
    FrontTrimmedVector<Date> m_all;
    FrontTrimmedVector<Date> m_work;
};

} // namespace velmora
