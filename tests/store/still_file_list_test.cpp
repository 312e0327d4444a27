#include "store/StillFileList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace velmora;

namespace {

// 2025-01-31 09:05:00 UTC.
constexpr double kMorning = 1738314300.0;
constexpr double kDay = 86400.0;

class StillFileListTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    QString folder = dir.path() + "/stills";
    StillFileList list;

    StillFileListTest() { QDir().mkpath(folder); }

    // A still file written `age` seconds before kMorning.
    void writeStill(const QString &name, double age) {
        const QString path = folder + "/" + name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
        f.close();
        setAge(name, age);
    }
    void setAge(const QString &name, double age) {
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(kMorning - age);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder + "/" + name).constData(), times, 0), 0);
    }
    StillFolderListing listNow() { return listAndPruneStillsFolder(folder, Date(kMorning), kDay); }
};

// A listing runs on a worker while the store goes on: whatever said the
// folder may have changed meanwhile must survive the listing's adoption, or
// a file changed from outside waits for the next day's listing.
TEST_F(StillFileListTest, AStaleMarkDuringAListingOutlivesItsAdoption) {
    struct Case {
        const char *name;
        std::function<void(StillFileListTest &)> meanwhile;
        bool currentAfter;
    } cases[] = {
        {"nothing happens", [](StillFileListTest &) {}, true},
        {"a still is written", [](StillFileListTest &t) {
             t.writeStill("new.jpg", 0);
             t.list.noteWritten(t.folder, "new.jpg", true);
         }, true},
        {"marked stale", [](StillFileListTest &t) { t.list.markStale(); }, false},
        {"a written still is gone at once", [](StillFileListTest &t) {
             t.list.noteWritten(t.folder, "never-written.jpg", true);
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StillFileListTest &t = *this;
        list = StillFileList();
        writeStill("a.jpg", 3600);
        const quint64 ticket = list.beginListing();
        StillFolderListing listing = listNow();
        c.meanwhile(t);
        list.adoptListing(ticket, std::move(listing.kept));
        EXPECT_EQ(list.isCurrent(), c.currentAfter);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
}

// The case the store meets: a file aged from outside while the listing
// that had already passed it runs. The next pruning lists again and takes it.
TEST_F(StillFileListTest, AFileAgedFromOutsideDuringAListingIsPrunedNextTime) {
    writeStill("a.jpg", 3600);
    const quint64 ticket = list.beginListing();
    StillFolderListing listing = listNow();
    setAge("a.jpg", 2 * kDay);
    list.markStale();
    list.adoptListing(ticket, std::move(listing.kept));
    ASSERT_FALSE(list.isCurrent());

    const quint64 next = list.beginListing();
    StillFolderListing again = listNow();
    list.adoptListing(next, std::move(again.kept));
    EXPECT_EQ(again.removed, QSet<QString>{"a.jpg"});
    EXPECT_FALSE(QFile::exists(folder + "/a.jpg"));
    EXPECT_TRUE(list.isCurrent());
    EXPECT_EQ(list.size(), 0);
}

// Two listings overlap (one on a worker, one run at once): the one begun last
// wins, whichever comes back last; the older result is not adopted over it.
TEST_F(StillFileListTest, AnOvertakenListingIsNotAdopted) {
    writeStill("a.jpg", 3600);
    const quint64 older = list.beginListing();
    StillFolderListing first = listNow();
    QFile::remove(folder + "/a.jpg");
    const quint64 newer = list.beginListing();
    StillFolderListing second = listNow();
    list.adoptListing(newer, std::move(second.kept));
    writeStill("b.jpg", 0);
    list.noteWritten(folder, "b.jpg", true);
    list.adoptListing(older, std::move(first.kept));
    EXPECT_TRUE(list.isCurrent());
    EXPECT_EQ(list.size(), 1);

    // Two days on, the list prunes b.jpg, the file written after the newer
    // listing; a list taken from the older one would name the gone a.jpg.
    EXPECT_EQ(list.pruneExpired(folder, Date(kMorning + 2 * kDay), kDay), QSet<QString>{"b.jpg"});
    EXPECT_FALSE(QFile::exists(folder + "/b.jpg"));
    EXPECT_TRUE(list.isCurrent());
}

} // namespace

// A month of kept files is held: a name that begins with a still's time
// stamp is held as its parts, with no text of its own; any other name is
// kept as listed. Either way the name reads back exactly.
TEST_F(StillFileListTest, AKeptNameWithAStillsStampHoldsNoTextOfItsOwn) {
    struct Case {
        const char *name;
        bool asParts;
    };
    const Case cases[] = {
        {"2025-01-31T08-00-00Z_Code.jpg", true},
        {"2025-01-31T09-00-00Z_\u00c4rger \u2713.jpg", true},
        {"2025-01-31T09-00-00Z_Code-2.jpg", true},
        {"2025-01-31T09-00-00Z_.jpg", true},
        {"orphan.jpg", false},
        {"2025-01-31T09-00-00Z-Code.jpg", false},  // no "_" after the stamp
        {"2025-02-30T09-00-00Z_Code.jpg", false},  // no such day
        {"2025-01-31T09-00-00+01-00_Code.jpg", false},
        {"2025-01-31T09-00-00Z", false},
    };
    for (const Case &c : cases)
        writeStill(QString::fromUtf8(c.name), 600);
    const StillFolderListing listing = listAndPruneStillsFolder(folder, Date(kMorning), kDay);
    ASSERT_EQ(listing.kept.size(), std::size(cases));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const auto entry = std::find_if(listing.kept.cbegin(), listing.kept.cend(),
                                        [&](const StillFileEntry &e) { return e.name() == name; });
        ASSERT_NE(entry, listing.kept.cend());
        EXPECT_EQ(entry->holdsOwnName(), !c.asParts);
    }

    // Forgetting, a rewrite (the entry is replaced, not doubled) and the
    // pruning find names of either form.
    list.adoptListing(list.beginListing(), listing.kept);
    list.forget({"2025-01-31T09-00-00Z_Code-2.jpg", "orphan.jpg", "never-listed.jpg"});
    EXPECT_EQ(list.size(), qsizetype(std::size(cases)) - 2);
    list.noteWritten(folder, "2025-01-31T08-00-00Z_Code.jpg", false);
    list.noteWritten(folder, "2025-02-30T09-00-00Z_Code.jpg", false);
    EXPECT_EQ(list.size(), qsizetype(std::size(cases)) - 2);
    QSet<QString> pruned;
    for (const Case &c : cases)
        pruned.insert(QString::fromUtf8(c.name));
    pruned.remove("2025-01-31T09-00-00Z_Code-2.jpg");
    pruned.remove("orphan.jpg");
    EXPECT_EQ(list.pruneExpired(folder, Date(kMorning + kDay), kDay), pruned);
    EXPECT_EQ(list.size(), 0);
}

// A paced listing rests after every few entries and finds what an unpaced
// one finds; told to stop at a rest, it deletes nothing and is not taken as
// a listing. An expired file written again while the listing rested stays.
TEST_F(StillFileListTest, APacedListingRestsAndStopsWithoutDeleting) {
    const QStringList fresh{"new-1.jpg", "new-2.jpg", "new-3.jpg"};
    const QStringList old{"old-1.jpg", "old-2.jpg", "old-3.jpg"};
    struct Case {
        const char *name;
        int restsBeforeStop; // -1: never stops
        bool rewriteOld3AtFirstRest;
        bool listed;
        QStringList removed;
        QStringList kept;
    } cases[] = {
        {"goes through", -1, false, true, old, fresh},
        {"an expired file written again meanwhile", -1, true, true, {"old-1.jpg", "old-2.jpg"},
         fresh + QStringList{"old-3.jpg"}},
        {"stops at once", 0, false, false, {}, {}},
        {"stops on the way", 1, false, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const QString &name : fresh)
            writeStill(name, 600);
        for (const QString &name : old)
            writeStill(name, 2 * kDay);
        int rests = 0;
        const ListingPace pace{2, [&] {
                                   if (rests == 0 && c.rewriteOld3AtFirstRest)
                                       setAge("old-3.jpg", -5);
                                   return c.restsBeforeStop < 0 || rests++ < c.restsBeforeStop;
                               }};
        const StillFolderListing listing = listAndPruneStillsFolder(folder, Date(kMorning), kDay, {}, pace);
        EXPECT_EQ(listing.listed, c.listed);
        QStringList removed(listing.removed.cbegin(), listing.removed.cend());
        removed.sort();
        QStringList kept;
        for (const StillFileEntry &entry : listing.kept)
            kept << entry.name();
        kept.sort();
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(kept, c.kept);
        for (const QString &name : old)
            EXPECT_EQ(QFile::exists(folder + "/" + name), !c.removed.contains(name)) << name.toStdString();
    }
}

// One pass both prunes and removes the stills no record names that are older
// than the newest record: each file ends in one of the three answers, by the
// same rules as either pass alone; told to stop, it deletes nothing.
TEST_F(StillFileListTest, AListingThatAlsoRemovesUnrecordedStillsSortsEachFileOnce) {
    enum class Outcome { kept, removed, unrecorded };
    struct Entry {
        const char *name;
        double age; // before kMorning, the newest record's time
        bool recorded;
        Outcome outcome;
    } entries[] = {
        {"recorded.jpg", 600, true, Outcome::kept},
        {"recorded-old.jpg", 2 * kDay, true, Outcome::removed},
        {"stray.jpg", 600, false, Outcome::unrecorded},
        {"stray-old.jpg", 2 * kDay, false, Outcome::removed},
        {"on-its-way.jpg", -30, false, Outcome::kept},
        {"notes.txt", 600, false, Outcome::kept},
        {"2025-01-31T08-00-00Z_Code.jpg", 600, true, Outcome::kept},
        {"2025-01-31T08-00-01Z_Code.jpg", 600, false, Outcome::unrecorded},
        {"2025-01-31T08-00-00Z_Code-2.jpg", 600, false, Outcome::unrecorded},
    };
    QStringList known;
    for (const Entry &e : entries) {
        writeStill(e.name, e.age);
        if (e.recorded)
            known << e.name;
    }
    writeStill(".hidden.jpg", 600);
    QDir().mkpath(folder + "/folder.jpg");

    const StillFolderListing stopped = listAndPruneStillsFolder(folder, Date(kMorning), kDay, StillNameSet(known),
                                                                ListingPace{1, [] { return false; }}, Date(kMorning));
    EXPECT_FALSE(stopped.listed);
    for (const Entry &e : entries)
        EXPECT_TRUE(QFile::exists(folder + "/" + e.name)) << e.name;

    const StillFolderListing listing =
        listAndPruneStillsFolder(folder, Date(kMorning), kDay, StillNameSet(known), {}, Date(kMorning));
    EXPECT_TRUE(listing.listed);
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.name);
        const bool kept = std::any_of(listing.kept.cbegin(), listing.kept.cend(),
                                      [&](const StillFileEntry &k) { return k.name() == e.name; });
        EXPECT_EQ(kept, e.outcome == Outcome::kept);
        EXPECT_EQ(listing.removed.contains(e.name), e.outcome == Outcome::removed);
        EXPECT_EQ(listing.unrecorded.contains(e.name), e.outcome == Outcome::unrecorded);
        EXPECT_EQ(QFile::exists(folder + "/" + e.name), e.outcome == Outcome::kept);
    }
    EXPECT_EQ(listing.kept.size(), size_t(4));
    EXPECT_TRUE(QFile::exists(folder + "/.hidden.jpg"));
    EXPECT_TRUE(QFileInfo(folder + "/folder.jpg").isDir());
}
