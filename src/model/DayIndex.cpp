#include "model/DayIndex.h"

#include "core/ActivityKinds.h"
#include "core/SlotKeys.h"
#include "core/TimeTexts.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

constexpr int kDefaultGrainMinutes = 15;
constexpr double kMinimumActiveSeconds = 30;

// Day keys for many moments in one zone. The whole stretch of the last day
// found is remembered, so walking a month of stills in time order asks the
// calendar about once per day rather than once per still.
class DayKeyer {
public:
    explicit DayKeyer(const QTimeZone &zone) : m_calendar(zone) {}

    double key(Date moment) {
        const double t = moment.secondsSince1970;
        if (m_known && t >= m_start && t < m_end)
            return m_start;
        m_known = false;
        const QDate day = m_calendar.wallDate(moment);
        const std::optional<Date> start = m_calendar.startOfDay(day);
        if (!start)
            return moment.secondsSince1970;
        const std::optional<Date> next = m_calendar.startOfDay(day.addDays(1));
        if (next && *start <= moment && moment < *next && showsOnlyDay(day, *start, *next)) {
            m_known = true;
            m_start = start->secondsSince1970;
            m_end = next->secondsSince1970;
        }
        return start->secondsSince1970;
    }

private:
    // Whether every moment in [from, to) shows `day`. Between clock changes
    // the clock only runs forward, and `to` is the first moment of the next
    // day, so only a change that sets the clock back across midnight (the old
    // day shows again after the new one began) can break it.
    bool showsOnlyDay(QDate day, Date from, Date to) const {
        const QTimeZone &zone = m_calendar.timeZone();
        if (!zone.hasTransitions())
            return true;
        const auto msOf = [](Date d) { return qint64(std::floor(d.secondsSince1970 * 1000.0)); };
        const qint64 fromMs = msOf(from);
        const qint64 toMs = msOf(to);
        const QTimeZone::OffsetDataList changes = zone.transitions(
            QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC), QDateTime::fromMSecsSinceEpoch(toMs, Qt::UTC));
        for (const QTimeZone::OffsetData &change : changes) {
            const qint64 at = change.atUtc.toMSecsSinceEpoch();
            if (at > fromMs && at < toMs && m_calendar.wallDate(Date(double(at) / 1000.0)) != day)
                return false;
        }
        return true;
    }

    DayCalendar m_calendar;
    bool m_known = false;
    double m_start = 0;
    double m_end = 0;
};

// Slot starts for many moments in one zone and grain. Like DayKeyer, it
// remembers the stretch of moments that share the last slot found.
class SlotKeyer {
public:
    SlotKeyer(const QTimeZone &zone, int grainMinutes)
        : m_calendar(zone), m_grain(grainMinutes < 2 ? 1 : grainMinutes) {}

    Date start(Date moment) {
        const double t = moment.secondsSince1970;
        if (m_known && t >= m_start && t < m_end)
            return Date(m_start);
        m_known = false;
        const Date start = slotStart(moment, m_grain, m_calendar.timeZone());
        // The slot holds the wall minutes [f, f + grain) of its day; the
        // moment that first shows f + grain (or the next day) ends it. While
        // the clock runs on unchanged in between, every moment there shows
        // a minute of that slot.
        const WallTime shown = m_calendar.wallTime(moment);
        const int minute = shown.time.hour() * 60 + shown.time.minute();
        const int endMinute = (minute / m_grain + 1) * m_grain;
        const std::optional<Date> end = endMinute >= 24 * 60
                                            ? m_calendar.startOfDay(shown.date.addDays(1))
                                            : m_calendar.date(shown.date, QTime(endMinute / 60, endMinute % 60));
        if (end && start <= moment && moment < *end && clockRunsOn(start, *end)) {
            m_known = true;
            m_start = start.secondsSince1970;
            m_end = end->secondsSince1970;
        }
        return start;
    }

private:
    bool clockRunsOn(Date from, Date to) const {
        const QTimeZone &zone = m_calendar.timeZone();
        if (!zone.hasTransitions())
            return true;
        const QTimeZone::OffsetData change = zone.nextTransition(
            QDateTime::fromMSecsSinceEpoch(qint64(std::floor(from.secondsSince1970 * 1000.0)), Qt::UTC));
        return !change.atUtc.isValid() || double(change.atUtc.toMSecsSinceEpoch()) / 1000.0 >= to.secondsSince1970;
    }

    DayCalendar m_calendar;
    int m_grain;
    bool m_known = false;
    double m_start = 0;
    double m_end = 0;
};

std::optional<QUuid> lastID(const QList<StillSample> &stills) {
    if (stills.isEmpty())
        return std::nullopt;
    return stills.constLast().id;
}

template <typename T>
QList<T> dayItems(const QHash<double, QList<T>> &byDay, double key) {
    return byDay.value(key);
}

// The slot's end: its grain (at least a minute) of elapsed time later.
Date slotEnd(const DayCalendar &calendar, Date start, int grainMinutes) {
    const int minutes = std::max(1, grainMinutes);
    return calendar.dateByAddingMinutes(minutes, start).value_or(start.addingTimeInterval(minutes * 60.0));
}

QString durationNote(Date start, Date end) {
    return compactDuration(end.timeIntervalSince(start));
}


// The slot part of a note key: what follows its last "-", an optional "+"
// and decimal digits only, within 64 bits.
std::optional<qint64> noteKeySlotSeconds(const QString &key) {
    const qsizetype dash = key.lastIndexOf(u'-');
    if (dash < 0)
        return std::nullopt;
    QStringView digits = QStringView(key).sliced(dash + 1);
    if (digits.startsWith(u'+'))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

DayIndex::DayIndex(DayIndexSources sources) : m_sources(sources) {}

const QList<StillSample> &DayIndex::samples() const {
    static const QList<StillSample> none;
    return m_sources.samples ? *m_sources.samples : none;
}

const QList<TapeEvent> &DayIndex::tape() const {
    static const QList<TapeEvent> none;
    return m_sources.tape ? *m_sources.tape : none;
}

const QList<SlotSummary> &DayIndex::slotSummaries() const {
    static const QList<SlotSummary> none;
    return m_sources.slotSummaries ? *m_sources.slotSummaries : none;
}

const QHash<QString, QString> &DayIndex::slotNotes() const {
    static const QHash<QString, QString> none;
    return m_sources.slotNotes ? *m_sources.slotNotes : none;
}

qint64 DayIndex::slotNotesRevision() const {
    return m_sources.slotNotesRevision ? *m_sources.slotNotesRevision : 0;
}

int DayIndex::grainMinutes() const {
    return m_sources.slotGrain ? rawValue(*m_sources.slotGrain) : kDefaultGrainMinutes;
}

void DayIndex::stillsChanged(const StillsChange &change) {
    switch (change.kind) {
    case StillsChange::Kind::appended: {
        const QList<StillSample> &now = samples();
        if (now.isEmpty())
            break;
        const qsizetype position = now.size() - 1;
        indexAppendedSample(position);
        const double day = startOfDay(now.constLast().capturedAt).secondsSince1970;
        // Another day's blocks stay as they are.
        for (auto it = m_inferredBlocksByDay.begin(); it != m_inferredBlocksByDay.end(); ++it) {
            if (it.key() != day && builtJustBefore(*it, position)) {
                it->sampleCount = now.size();
                it->lastSampleID = lastID(now);
            }
        }
        if (!extendBlocksByAppendedSample(day, position))
            m_inferredBlocksByDay.remove(day);
        return;
    }
    case StillsChange::Kind::removed:
    case StillsChange::Kind::pruned:
        if (change.positions.size() != change.stills.size())
            break;
        unindexRemovedSamples(change);
        return;
    case StillsChange::Kind::replaced:
        break;
    }
    resetDayCaches();
}

bool DayIndex::builtJustBefore(const InferredBlocksCache &cached, qsizetype position) const {
    const QList<StillSample> &all = samples();
    const std::optional<QUuid> previousLast =
        position > 0 && position <= all.size() ? std::optional<QUuid>(all.at(position - 1).id) : std::nullopt;
    return cached.sampleCount == position && cached.lastSampleID == previousLast && cached.tapeCount == tape().size()
           && cached.summaryCount == slotSummaries().size() && cached.notesRevision == slotNotesRevision()
           && cached.grain == grainMinutes();
}

bool DayIndex::extendBlocksByAppendedSample(double day, qsizetype position) {
    const auto entry = m_inferredBlocksByDay.find(day);
    if (entry == m_inferredBlocksByDay.end() || !m_sampleDayIndex)
        return false;
    InferredBlocksCache &cached = *entry;
    if (!builtJustBefore(cached, position))
        return false;
    const QList<StillSample> &all = samples();
    const int g = grainMinutes();
    const auto list = m_sampleDayIndex->constFind(day);
    if (list == m_sampleDayIndex->constEnd() || list->isEmpty() || list->constLast() != position + m_positionBase)
        return false;

    // The new still's slot, as a full build would group it: every still of
    // the day in that slot, in the day's order.
    const QTimeZone zone = appTimeZone();
    SlotKeyer keyer(zone, g);
    const Date slot = keyer.start(all.at(position).capturedAt);
    QList<StillSample> slotStills;
    for (qsizetype entry : *list) {
        const qsizetype at = entry - m_positionBase;
        if (at < 0 || at >= all.size())
            return false;
        if (keyer.start(all.at(at).capturedAt) == slot)
            slotStills.append(all.at(at));
    }
    const QList<TapeEvent> dayTape = tapeOfDay(day);
    const std::optional<ActualBlock> now = slotBlock(slot, SlotGroups{{slot, slotStills}}, g, dayTape);
    slotStills.removeLast();
    const std::optional<ActualBlock> was = slotBlock(slot, SlotGroups{{slot, slotStills}}, g, dayTape);

    // Patched only where a full build would give the same list: the slot's
    // block is, or becomes, the day's last by a later start than any other,
    // with the same id and covering the same slot, so no summary or note
    // block comes or goes.
    QList<ActualBlock> &blocks = cached.blocks;
    if (was) {
        if (!now || blocks.isEmpty() || !(blocks.constLast() == *was)
            || slotStart(now->start, g, zone) != slotStart(was->start, g, zone)
            || (blocks.size() >= 2 && !(blocks.at(blocks.size() - 2).start < now->start)))
            return false;
        blocks.last() = *now;
    } else if (now) {
        const Date covered = slotStart(now->start, g, zone);
        for (const ActualBlock &block : std::as_const(blocks)) {
            if (block.id == now->id || !(block.start < now->start) || slotStart(block.start, g, zone) == covered)
                return false;
        }
        blocks.append(*now);
    }
    cached.sampleCount = all.size();
    cached.lastSampleID = lastID(all);
    return true;
}

void DayIndex::unindexRemovedSamples(const StillsChange &change) {
    QSet<double> days;
    for (const StillSample &gone : change.stills)
        days.insert(startOfDay(gone.capturedAt).secondsSince1970);
    for (double day : std::as_const(days))
        m_inferredBlocksByDay.remove(day);
    // Other days' blocks built from the list just before the removal still
    // stand: only the counts they are checked by move on. Once the retention
    // is full every new still prunes the oldest, and the day on show would
    // otherwise be built again in full each time.
    const QList<StillSample> &now = samples();
    const qsizetype before = now.size() + change.stills.size();
    const bool tookLast = !change.positions.isEmpty() && change.positions.constLast() == before - 1;
    const std::optional<QUuid> lastBefore =
        tookLast ? std::optional<QUuid>(change.stills.constLast().id) : lastID(now);
    for (InferredBlocksCache &cached : m_inferredBlocksByDay) {
        if (cached.sampleCount == before && cached.lastSampleID == lastBefore) {
            cached.sampleCount = now.size();
            cached.lastSampleID = lastID(now);
        }
    }
    if (!m_sampleDayIndex || change.positions.isEmpty())
        return;
    SampleDayIndex &index = *m_sampleDayIndex;
    const QList<qsizetype> &positions = change.positions;
    const qsizetype count = positions.size();
    // The oldest stills of the list (what the retention nearly always
    // removes): the others keep their numbers once the base moves on.
    const bool front = positions.constFirst() == 0 && positions.constLast() == count - 1;
    if (front) {
        const qsizetype firstKept = m_positionBase + count;
        for (double day : std::as_const(days)) {
            const auto it = index.find(day);
            if (it == index.end())
                continue;
            it->removeIf([firstKept](qsizetype entry) { return entry < firstKept; });
            if (it->isEmpty())
                index.erase(it);
        }
        m_positionBase = firstKept;
        return;
    }
    // Anywhere else: every later still moves down by the removed before it.
    QList<qsizetype> removed = positions;
    for (qsizetype &p : removed)
        p += m_positionBase;
    for (auto it = index.begin(); it != index.end();) {
        QList<qsizetype> &day = *it;
        qsizetype kept = 0;
        for (qsizetype i = 0; i < day.size(); ++i) {
            const qsizetype entry = day.at(i);
            const auto below = std::lower_bound(removed.cbegin(), removed.cend(), entry);
            if (below != removed.cend() && *below == entry)
                continue;
            day[kept++] = entry - (below - removed.cbegin());
        }
        day.resize(kept);
        it = day.isEmpty() ? index.erase(it) : std::next(it);
    }
}

void DayIndex::resetDayCaches() {
    m_sampleDayIndex.reset();
    m_positionBase = 0;
    m_inferredBlocksByDay.clear();
}

void DayIndex::tapeChanged() {
    m_tapeDayIndex.reset();
}

void DayIndex::tapeEventAppended() {
    const QList<TapeEvent> &all = tape();
    if (!m_tapeDayIndex || all.isEmpty())
        return;
    const double day = startOfDay(all.constLast().at).secondsSince1970;
    (*m_tapeDayIndex)[day].append(all.size() - 1 + m_tapePositionBase);
}

void DayIndex::tapeEventsRemoved(const QList<qsizetype> &positions, const QList<Date> &times) {
    QSet<double> days;
    for (const Date at : times)
        days.insert(startOfDay(at).secondsSince1970);
    // Blocks of the days that lost none stand, as with removed stills.
    const qsizetype before = tape().size() + times.size();
    for (auto it = m_inferredBlocksByDay.begin(); it != m_inferredBlocksByDay.end();) {
        if (days.contains(it.key())) {
            it = m_inferredBlocksByDay.erase(it);
            continue;
        }
        if (it->tapeCount == before)
            it->tapeCount = tape().size();
        ++it;
    }
    if (!m_tapeDayIndex)
        return;
    const qsizetype count = positions.size();
    const bool front = count > 0 && count == times.size() && positions.constFirst() == 0
                       && positions.constLast() == count - 1;
    if (!front) {
        m_tapeDayIndex.reset();
        return;
    }
    // The oldest went: the others keep their numbers once the base moves on.
    const qsizetype firstKept = m_tapePositionBase + count;
    for (double day : std::as_const(days)) {
        const auto it = m_tapeDayIndex->find(day);
        if (it == m_tapeDayIndex->end())
            continue;
        it->removeIf([firstKept](qsizetype entry) { return entry < firstKept; });
        if (it->isEmpty())
            m_tapeDayIndex->erase(it);
    }
    m_tapePositionBase = firstKept;
}

void DayIndex::summariesChanged() {
    m_summariesByDay.reset();
}

const DayIndex::SampleDayIndex &DayIndex::sampleIndex() {
    if (m_sampleDayIndex)
        return *m_sampleDayIndex;
    const QList<StillSample> &all = samples();
    DayKeyer keyer(appTimeZone());
    SampleDayIndex byDay;
    // Stills arrive in time order, so consecutive ones nearly always share a
    // day: remember the last list instead of looking the key up every time.
    QList<qsizetype> *current = nullptr;
    double currentKey = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const double key = keyer.key(all[i].capturedAt);
        if (!current || key != currentKey) {
            currentKey = key;
            current = &byDay[key];
        }
        current->append(i);
    }
    const auto earlier = [&all](qsizetype a, qsizetype b) { return all[a].capturedAt < all[b].capturedAt; };
    for (QList<qsizetype> &day : byDay) {
        if (!std::is_sorted(day.cbegin(), day.cend(), earlier))
            std::stable_sort(day.begin(), day.end(), earlier);
    }
    m_sampleDayIndex = std::move(byDay);
    m_positionBase = 0;
    return *m_sampleDayIndex;
}

void DayIndex::indexAppendedSample(qsizetype position) {
    // Without an index the next read builds it whole. The day's list is not
    // re-sorted: an out-of-order still stays last until the next full build.
    if (!m_sampleDayIndex)
        return;
    const Date at = samples().at(position).capturedAt;
    (*m_sampleDayIndex)[startOfDay(at).secondsSince1970].append(position + m_positionBase);
}

QList<StillSample> DayIndex::samplesOfDay(double key) {
    const SampleDayIndex &index = sampleIndex();
    const auto it = index.constFind(key);
    if (it == index.constEnd())
        return {};
    const QList<StillSample> &all = samples();
    QList<StillSample> stills;
    stills.reserve(it->size());
    for (qsizetype entry : *it) {
        const qsizetype position = entry - m_positionBase;
        if (position >= 0 && position < all.size())
            stills.append(all[position]);
    }
    return stills;
}

const QHash<double, QList<SlotSummary>> &DayIndex::summariesIndex() {
    if (m_summariesByDay)
        return *m_summariesByDay;
    QHash<double, QList<SlotSummary>> byDay;
    DayKeyer keyer(appTimeZone());
    for (const SlotSummary &s : slotSummaries())
        byDay[keyer.key(s.start)].append(s);
    const auto earlier = [](const SlotSummary &a, const SlotSummary &b) { return a.start < b.start; };
    for (QList<SlotSummary> &day : byDay)
        std::stable_sort(day.begin(), day.end(), earlier);
    m_summariesByDay = std::move(byDay);
    return *m_summariesByDay;
}

const QHash<double, QList<qsizetype>> &DayIndex::tapeIndex() {
    if (m_tapeDayIndex)
        return *m_tapeDayIndex;
    // Positions, not copies: a month of tape would otherwise be held twice.
    QHash<double, QList<qsizetype>> byDay;
    DayKeyer keyer(appTimeZone());
    QList<qsizetype> *current = nullptr;
    double currentKey = 0;
    const QList<TapeEvent> &all = tape();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const double key = keyer.key(all[i].at);
        if (!current || key != currentKey) {
            current = &byDay[key];
            currentKey = key;
        }
        current->append(i);
    }
    m_tapeDayIndex = std::move(byDay);
    m_tapePositionBase = 0;
    ++m_tapeIndexBuilds;
    return *m_tapeDayIndex;
}

QList<TapeEvent> DayIndex::tapeOfDay(double key) {
    const QHash<double, QList<qsizetype>> &index = tapeIndex();
    const auto it = index.constFind(key);
    if (it == index.constEnd())
        return {};
    const QList<TapeEvent> &all = tape();
    QList<TapeEvent> events;
    events.reserve(it->size());
    for (qsizetype entry : *it) {
        const qsizetype position = entry - m_tapePositionBase;
        if (position >= 0 && position < all.size())
            events.append(all[position]);
    }
    return events;
}

QList<StillSample> DayIndex::samplesOn(Date day) {
    return samplesOfDay(startOfDay(day).secondsSince1970);
}

bool DayIndex::endsDayAlone(Date day, const QUuid &id) {
    const SampleDayIndex &index = sampleIndex();
    const auto it = index.constFind(startOfDay(day).secondsSince1970);
    if (it == index.constEnd())
        return false;
    const QList<StillSample> &all = samples();
    qsizetype matches = 0;
    const StillSample *last = nullptr;
    for (qsizetype entry : *it) {
        const qsizetype position = entry - m_positionBase;
        if (position < 0 || position >= all.size())
            continue;
        last = &all[position];
        if (last->id == id)
            ++matches;
    }
    return last && last->id == id && matches == 1;
}

QList<Date> DayIndex::availableDays(Date today, Date selectedDate) {
    const QTimeZone zone = appTimeZone();
    QSet<double> keys;
    for (auto it = sampleIndex().keyBegin(); it != sampleIndex().keyEnd(); ++it)
        keys.insert(*it);
    for (auto it = summariesIndex().keyBegin(); it != summariesIndex().keyEnd(); ++it)
        keys.insert(*it);
    keys.insert(startOfDay(today, zone).secondsSince1970);
    keys.insert(startOfDay(selectedDate, zone).secondsSince1970);

    QList<double> sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end(), std::greater<double>());
    QList<Date> days;
    days.reserve(sorted.size());
    for (double key : sorted)
        days.append(Date(key));
    return days;
}

QList<ActualBlock> DayIndex::inferredBlocks(Date day) {
    const int g = grainMinutes();
    const QTimeZone zone = appTimeZone();
    const double k = startOfDay(day, zone).secondsSince1970;

    const QList<StillSample> &all = samples();
    if (const auto it = m_inferredBlocksByDay.constFind(k); it != m_inferredBlocksByDay.constEnd()) {
        const InferredBlocksCache &cached = *it;
        if (cached.sampleCount == all.size() && cached.lastSampleID == lastID(all)
            && cached.tapeCount == tape().size() && cached.summaryCount == slotSummaries().size()
            && cached.notesRevision == slotNotesRevision() && cached.grain == g)
            return cached.blocks;
    }

    QList<ActualBlock> blocks;
    const QList<StillSample> stills = samplesOfDay(k);
    if (!stills.isEmpty()) {
        const SlotGroups groups = samplesBySlot(stills, g, zone);
        const QList<TapeEvent> dayTape = tapeOfDay(k);
        QSet<QUuid> taken;
        for (auto it = groups.keyBegin(); it != groups.keyEnd(); ++it) {
            if (std::optional<ActualBlock> block = slotBlock(*it, groups, g, dayTape)) {
                taken.insert(block->id);
                blocks.append(std::move(*block));
            }
        }
        blocks.append(summaryBlocks(dayItems(summariesIndex(), k), taken));
    } else {
        blocks.append(summaryBlocks(dayItems(summariesIndex(), k), {}));
    }

    QSet<double> covered;
    for (const ActualBlock &b : std::as_const(blocks))
        covered.insert(slotStart(b.start, g, zone).secondsSince1970);
    blocks.append(noteBlocks(slotNotes(), day, g, std::move(covered)));

    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const ActualBlock &a, const ActualBlock &b) { return a.start < b.start; });

    InferredBlocksCache entry;
    entry.sampleCount = all.size();
    entry.lastSampleID = lastID(all);
    entry.tapeCount = tape().size();
    entry.summaryCount = slotSummaries().size();
    entry.notesRevision = slotNotesRevision();
    entry.grain = g;
    entry.blocks = blocks;
    m_inferredBlocksByDay.insert(k, std::move(entry));
    ++m_blockBuilds;
    return blocks;
}

SlotGroups samplesBySlot(const QList<StillSample> &stills, int grainMinutes, const QTimeZone &zone) {
    SlotGroups groups;
    SlotKeyer keyer(zone, grainMinutes);
    for (const StillSample &s : stills)
        groups[keyer.start(s.capturedAt)].append(s);
    return groups;
}

QString blockTitle(const QStringList &apps, const QString &kind) {
    QStringList named;
    for (const QString &app : apps) {
        if (!app.trimmed().isEmpty())
            named.append(app);
        if (named.size() == 3)
            break;
    }
    if (!named.isEmpty())
        return named.join(QStringLiteral(", "));
    const QString k = kind.trimmed();
    if (!k.isEmpty() && k.toLower() != QStringLiteral("other"))
        return capitalizedWords(k);
    return QStringLiteral("Activity");
}

QUuid stableBlockID(Date slotStart, qint64 grainMinutes) {
    // std::round rounds halves away from zero; NaN and negatives give 0.
    const double rounded = std::round(slotStart.secondsSince1970);
    quint64 seconds = 0;
    if (rounded >= 18446744073709551616.0)
        seconds = std::numeric_limits<quint64>::max();
    else if (rounded > 0)
        seconds = static_cast<quint64>(rounded);
    const quint32 grain = static_cast<quint32>(std::clamp<qint64>(grainMinutes, 0, std::numeric_limits<quint32>::max()));

    QByteArray bytes(16, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((seconds >> (56 - 8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = char((grain >> (24 - 8 * i)) & 0xFF);
    bytes[12] = 'V';
    bytes[13] = 'L';
    bytes[14] = 'M';
    bytes[15] = 'R';
    return QUuid::fromRfc4122(bytes);
}

std::optional<DateSpan> activeRange(const QList<StillSample> &stills, const QList<TapeEvent> &slotTape) {
    QList<Date> times;
    for (const StillSample &s : stills) {
        if (!s.isWallpaperOnly)
            times.append(s.capturedAt);
    }
    if (times.isEmpty()) {
        for (const StillSample &s : stills)
            times.append(s.capturedAt);
    }
    if (times.isEmpty()) {
        for (const TapeEvent &e : slotTape)
            times.append(e.at);
    }
    return dateSpan(times, kMinimumActiveSeconds);
}

std::optional<ActualBlock> slotBlock(Date slotStartDate, const SlotGroups &groups, int grainMinutes,
                                     const QList<TapeEvent> &dayTape) {
    const Date end = slotEnd(appCalendar(), slotStartDate, grainMinutes);
    const QList<StillSample> stills = groups.value(slotStartDate);
    QList<StillSample> visible;
    for (const StillSample &s : stills) {
        if (!s.isWallpaperOnly)
            visible.append(s);
    }
    QList<TapeEvent> slotTape;
    for (const TapeEvent &e : dayTape) {
        if (e.at >= slotStartDate && e.at < end)
            slotTape.append(e);
    }
    // A slot that only ever showed the desktop has nothing to say.
    if (visible.isEmpty() && slotTape.isEmpty())
        return std::nullopt;
    const std::optional<DateSpan> range = activeRange(stills, slotTape);
    if (!range)
        return std::nullopt;
    const SlotKindSummary summary = summarizeSlot(visible, slotTape);

    ActualBlock block;
    block.id = stableBlockID(slotStartDate, grainMinutes);
    block.title = blockTitle(summary.apps, summary.kind);
    block.kind = summary.kind;
    block.apps = summary.apps;
    block.start = range->start;
    block.end = range->end;
    block.sampleIDs.reserve(stills.size());
    for (const StillSample &s : stills)
        block.sampleIDs.append(s.id);
    block.note = durationNote(block.start, block.end);
    block.source = SummarySource::appleIntelligence;
    return block;
}

QList<ActualBlock> summaryBlocks(const QList<SlotSummary> &daySummaries, const QSet<QUuid> &taken) {
    QList<ActualBlock> blocks;
    for (const SlotSummary &s : daySummaries) {
        // A slot block with the same id stands for this slot already.
        if (taken.contains(s.id))
            continue;
        ActualBlock block;
        block.id = s.id;
        block.title = blockTitle(s.apps, s.kind);
        block.kind = s.kind;
        block.apps = s.apps;
        block.start = s.start;
        block.end = s.end;
        block.sampleIDs = s.sampleIDs;
        block.note = durationNote(s.start, s.end);
        block.source = s.source;
        blocks.append(std::move(block));
    }
    return blocks;
}

QList<ActualBlock> noteBlocks(const QHash<QString, QString> &slotNotes, Date day, int grainMinutes,
                              QSet<double> covered) {
    const QTimeZone zone = appTimeZone();
    const DayCalendar calendar(zone);
    const Date dayStart = calendar.startOfDay(day);
    const qint64 dayEpoch = static_cast<qint64>(std::trunc(dayStart.secondsSince1970));

    QList<ActualBlock> blocks;
    for (auto it = slotNotes.cbegin(); it != slotNotes.cend(); ++it) {
        if (it.value().trimmed().isEmpty())
            continue;
        const std::optional<qint64> slotSeconds = noteKeySlotSeconds(it.key());
        if (!slotSeconds)
            continue;
        const Date slotDate(static_cast<double>(*slotSeconds));
        // The slot's own time decides the day; a key written in another zone
        // still finds its day through its day part.
        if (!calendar.isDateInSameDay(slotDate, dayStart) && slotKeyDayEpoch(it.key()) != dayEpoch)
            continue;
        const Date start = slotStart(slotDate, grainMinutes, zone);
        if (covered.contains(start.secondsSince1970))
            continue;
        covered.insert(start.secondsSince1970);

        ActualBlock block;
        block.id = stableBlockID(start, grainMinutes);
        block.title = QStringLiteral("Check-in");
        block.start = start;
        block.end = slotEnd(calendar, start, grainMinutes);
        block.note = durationNote(block.start, block.end);
        block.source = SummarySource::appleIntelligence;
        blocks.append(std::move(block));
    }
    return blocks;
}

} // namespace velmora
