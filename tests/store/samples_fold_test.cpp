#include "store/StillStore.h"

#include "core/Iso8601.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "platform/sim/SimClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

const Date kNoon = *parseIso8601(u"2025-01-31T09:05:00Z");

StillSample sample(int n) {
    StillSample s;
    s.id = QUuid(uint(n), 0x1234, 0x5678, 1, 2, 3, 4, 5, 6, 7, 8);
    s.capturedAt = kNoon.addingTimeInterval(30.0 * n);
    s.appName = QStringLiteral("App %1").arg(n % 7);
    s.windowTitle = n % 5 == 0 ? QStringLiteral("Fenêtre « %1 » \"quoted\"\t✓ 😀").arg(n)
                               : QStringLiteral("A window, number %1").arg(n);
    s.setFileName(QStringLiteral("still-%1.jpg").arg(n));
    if (n % 3 == 0)
        s.setSummary(QStringLiteral("Summary %1").arg(n));
    if (n % 4 == 0)
        s.setKind(QStringLiteral("coding"));
    s.didVisionSummarize = n % 6 != 0;
    s.summaryRevision = StillSample::currentSummaryRevision;
    s.isWallpaperOnly = n % 9 == 0;
    return s;
}

QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The list and the store's view of it, changed as the model changes them.
struct Stills {
    StillStore &store;
    QList<StillSample> list;
    int next = 0;

    void append(int count) {
        for (int i = 0; i < count; ++i) {
            list.append(sample(next++));
            store.samplesChanged(StillsChange{StillsChange::Kind::appended, {list.constLast()}, {}});
        }
    }
    void removeAt(const QList<qsizetype> &positions, StillsChange::Kind kind = StillsChange::Kind::pruned) {
        StillsChange change{kind, {}, positions};
        for (qsizetype i = positions.size(); i-- > 0;) {
            change.stills.prepend(list.at(positions.at(i)));
            list.removeAt(positions.at(i));
        }
        store.samplesChanged(change);
    }
    void pruneOldest(int count) {
        QList<qsizetype> positions;
        for (int i = 0; i < count; ++i)
            positions.append(i);
        removeAt(positions);
    }
    void markAll() {
        for (StillSample &s : list)
            s.summaryRevision = 3;
        store.samplesChanged(StillsChange{});
    }
};

// Every fold of "samples.json" leaves the very bytes that writing every
// record gives, however the list changed since the last one, in the
// background or not, and when the file was changed or replaced behind the
// store's back in between.
TEST(SamplesFoldTest, EveryFoldLeavesTheBytesWritingEveryRecordGives) {
    struct Step {
        const char *name;
        std::function<void(Stills &, const QString &samplesPath)> change;
        // Records the fold writes out rather than copies; -1: all of them.
        int writtenOut;
    };
    const QList<Step> steps = {
        {"nothing yet", [](Stills &, const QString &) {}, 0},
        {"first records", [](Stills &s, const QString &) { s.append(50); }, -1},
        {"one more", [](Stills &s, const QString &) { s.append(1); }, 1},
        {"unchanged", [](Stills &, const QString &) {}, 0},
        {"oldest pruned, more appended", [](Stills &s, const QString &) { s.pruneOldest(3); s.append(7); }, 7},
        {"only pruned", [](Stills &s, const QString &) { s.pruneOldest(2); }, 0},
        {"middle deleted", [](Stills &s, const QString &) { s.removeAt({4, 5, 20}, StillsChange::Kind::removed); }, 0},
        {"last deleted", [](Stills &s, const QString &) { s.removeAt({s.list.size() - 1}, StillsChange::Kind::removed); }, 0},
        {"first and last deleted, appended",
         [](Stills &s, const QString &) { s.removeAt({0, s.list.size() - 1}, StillsChange::Kind::removed); s.append(2); }, 2},
        {"every record changed", [](Stills &s, const QString &) { s.markAll(); s.append(1); }, -1},
        {"after a rewrite", [](Stills &s, const QString &) { s.pruneOldest(1); s.append(3); }, 3},
        {"file replaced behind our back",
         [](Stills &s, const QString &path) {
             QFile::remove(path);
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[\n]\n");
             s.append(2);
         }, -1},
        {"file changed in place, same size",
         [](Stills &s, const QString &path) {
             QByteArray bytes = readBytes(path);
             bytes.replace("App 1", "App 9");
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(bytes);
             f.close();
             s.pruneOldest(1);
         }, -1},
        {"all pruned", [](Stills &s, const QString &) { s.pruneOldest(int(s.list.size())); }, 0},
        {"anew", [](Stills &s, const QString &) { s.append(4); }, 4},
        {"grown", [](Stills &s, const QString &) { s.append(3000); s.pruneOldest(1000); }, 2004},
    };
    for (const bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "in the background" : "at once");
        QTemporaryDir dir;
        SimClock clock{kNoon};
        MemoryUserDefaults defaults;
        StillStore store(SupportFolderLocation(dir.path() + "/Velmora"), clock, defaults);
        const QString path = store.supportFilePath(StillStore::samplesFile);
        const QString expected = dir.path() + "/expected.json";
        Stills stills{store, {}};
        store.samplesChanged(StillsChange{});
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            step.change(stills, path);
            const qint64 writtenBefore = store.samplesFoldCounts().writtenOut;
            if (inBackground) {
                store.compactSamplesInBackground(stills.list);
                store.flush();
            } else {
                ASSERT_TRUE(store.compactSamples(stills.list));
            }
            ASSERT_TRUE(store.writeJSON(stills.list, expected));
            ASSERT_EQ(readBytes(path), readBytes(expected));
            // The records the file held are copied, not written out again.
            EXPECT_EQ(store.samplesFoldCounts().writtenOut - writtenBefore,
                      step.writtenOut < 0 ? stills.list.size() : step.writtenOut);
        }
        // A fold overtaken by the next before it was written, and one whose
        // write failed, leave the next fold right all the same.
        stills.append(5);
        store.compactSamplesInBackground(stills.list);
        stills.pruneOldest(2);
        stills.append(1);
        store.compactSamplesInBackground(stills.list);
        store.flush();
        ASSERT_TRUE(store.writeJSON(stills.list, expected));
        EXPECT_EQ(readBytes(path), readBytes(expected)) << "overtaken";
        // A folder in the file's place: the replacement cannot land.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkdir(path));
        stills.append(2);
        EXPECT_FALSE(store.compactSamples(stills.list));
        ASSERT_TRUE(QDir().rmdir(path));
        stills.pruneOldest(1);
        ASSERT_TRUE(store.compactSamples(stills.list));
        ASSERT_TRUE(store.writeJSON(stills.list, expected));
        EXPECT_EQ(readBytes(path), readBytes(expected)) << "after a failed write";
    }
}

} // namespace
