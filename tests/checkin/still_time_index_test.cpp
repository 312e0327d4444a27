#include "checkin/StillTimeIndex.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

using namespace velmora;

namespace {

StillSample still(double at, bool wallpaper = false) {
    StillSample s;
    s.id = QUuid::createUuid();
    s.capturedAt = Date(at);
    s.isWallpaperOnly = wallpaper;
    return s;
}

std::vector<Date> sortedTimes(const QList<StillSample> &stills, bool workOnly) {
    std::vector<Date> times;
    for (const StillSample &s : stills)
        if (!workOnly || !s.isWallpaperOnly)
            times.push_back(s.capturedAt);
    std::sort(times.begin(), times.end());
    return times;
}

// The index follows every kind of change the model makes to its stills, one
// after the other on the same index.
TEST(StillTimeIndex, FollowsAppendsDeletionsAndReloads) {
    QList<StillSample> stills{still(100), still(130), still(160, true), still(170), still(180)};
    const struct {
        const char *name;
        std::function<void(QList<StillSample> &)> change;
    } steps[] = {
        {"first look", [](QList<StillSample> &) {}},
        {"one appended", [](QList<StillSample> &s) { s.append(still(190)); }},
        {"appended after a clock set back", [](QList<StillSample> &s) { s.append({still(120), still(150, true)}); }},
        {"oldest pruned", [](QList<StillSample> &s) { s.removeFirst(); }},
        {"pruned and appended as capture does", [](QList<StillSample> &s) {
             s.removeFirst();
             s.append(still(250));
         }},
        {"the earliest time is not the first still", [](QList<StillSample> &s) {
             s.removeFirst();
             s.removeFirst();
             s.append({still(90, true), still(260)});
         }},
        {"pruned in the middle of the list", [](QList<StillSample> &s) { s.removeAt(2); }},
        {"one deleted and one appended", [](QList<StillSample> &s) {
             s.removeAt(1);
             s.append(still(220));
         }},
        {"last deleted", [](QList<StillSample> &s) { s.removeLast(); }},
        {"reloaded with as many others", [](QList<StillSample> &s) {
             const qsizetype n = s.size();
             s.clear();
             for (qsizetype i = 0; i < n; ++i)
                 s.append(still(500 - 10.0 * i));
         }},
        {"emptied", [](QList<StillSample> &s) { s.clear(); }},
        {"first still", [](QList<StillSample> &s) { s.append(still(42, true)); }},
        {"everything replaced by new stills", [](QList<StillSample> &s) { s = {still(43), still(44)}; }},
    };
    StillTimeIndex index;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.change(stills);
        index.sync(stills);
        const auto all = index.allTimes();
        const auto work = index.workTimes();
        EXPECT_EQ(std::vector<Date>(all.begin(), all.end()), sortedTimes(stills, false));
        EXPECT_EQ(std::vector<Date>(work.begin(), work.end()), sortedTimes(stills, true));
    }
}

// A long day of capture with a full retention: each new still pushes the
// oldest one out.
TEST(StillTimeIndex, KeepsUpWithARollingWindowOfStills) {
    QList<StillSample> stills;
    for (int i = 0; i < 50; ++i)
        stills.append(still(30.0 * i, i % 7 == 0));
    StillTimeIndex index;
    for (int i = 50; i < 3000; ++i) {
        index.sync(stills);
        stills.removeFirst();
        stills.append(still(30.0 * i + (i % 11 == 0 ? -400 : 0), i % 7 == 0));
    }
    index.sync(stills);
    const auto all = index.allTimes();
    const auto work = index.workTimes();
    EXPECT_EQ(std::vector<Date>(all.begin(), all.end()), sortedTimes(stills, false));
    EXPECT_EQ(std::vector<Date>(work.begin(), work.end()), sortedTimes(stills, true));
}

// The model says what changed; the index follows without looking at the list.
TEST(StillTimeIndex, AppliesTheChangesTheModelTellsInPlace) {
    QList<StillSample> stills{still(100), still(130), still(160, true), still(170), still(180)};
    StillTimeIndex index;
    EXPECT_FALSE(index.apply({StillsChange::Kind::appended, {still(1)}, {}})) << "nothing built yet";
    index.sync(stills);
    const auto removeAt = [&stills](QList<qsizetype> positions, StillsChange::Kind kind) {
        StillsChange change{kind, {}, positions};
        for (qsizetype p : positions)
            change.stills.append(stills.at(p));
        for (qsizetype i = positions.size() - 1; i >= 0; --i)
            stills.removeAt(positions.at(i));
        return change;
    };
    const auto appended = [&stills](const StillSample &s) {
        stills.append(s);
        return StillsChange{StillsChange::Kind::appended, {s}, {}};
    };
    const struct {
        const char *name;
        std::function<StillsChange()> change;
    } steps[] = {
        {"appended", [&] { return appended(still(190)); }},
        {"appended earlier than the rest", [&] { return appended(still(120, true)); }},
        {"deleted in the middle", [&] { return removeAt({1, 3}, StillsChange::Kind::removed); }},
        {"oldest pruned", [&] { return removeAt({0, 1}, StillsChange::Kind::pruned); }},
        {"appended after a prune", [&] { return appended(still(200)); }},
        {"last deleted", [&] { return removeAt({qsizetype(stills.size() - 1)}, StillsChange::Kind::removed); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_TRUE(index.apply(step.change()));
        const auto all = index.allTimes();
        const auto work = index.workTimes();
        EXPECT_EQ(std::vector<Date>(all.begin(), all.end()), sortedTimes(stills, false));
        EXPECT_EQ(std::vector<Date>(work.begin(), work.end()), sortedTimes(stills, true));
    }
    // A removal that does not match what the index holds is not guessed at.
    EXPECT_FALSE(index.apply({StillsChange::Kind::removed, {still(999)}, {0}}));
    index.sync(stills);
    const auto all = index.allTimes();
    EXPECT_EQ(std::vector<Date>(all.begin(), all.end()), sortedTimes(stills, false));
}

TEST(StillTimeIndex, WindowLookupsIncludeTheStartAndExcludeTheEnd) {
    const std::vector<Date> times{Date(10), Date(20), Date(30)};
    const struct {
        double from, to;
        std::optional<double> latest;
    } cases[] = {
        {10, 20, 10}, {11, 20, std::nullopt}, {0, 100, 30}, {20, 30.5, 30}, {31, 40, std::nullopt}, {30, 30, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "..." << c.to);
        const auto latest = StillTimeIndex::latestTimeIn(times, Date(c.from), Date(c.to));
        EXPECT_EQ(latest.has_value(), c.latest.has_value());
        if (latest && c.latest)
            EXPECT_EQ(latest->secondsSince1970, *c.latest);
        EXPECT_EQ(StillTimeIndex::containsTimeIn(times, Date(c.from), Date(c.to)), c.latest.has_value());
    }
}

} // namespace
