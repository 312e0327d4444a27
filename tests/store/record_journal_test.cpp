#include "store/RecordJournal.h"
#include "store/StillStore.h"

#include "core/Iso8601.h"
#include "core/RecordJson.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "platform/sim/SimClock.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace velmora;

namespace {

const Date kNoon = *parseIso8601(u"2025-01-31T09:05:00Z");

StillSample sample(int n) {
    StillSample s;
    // Ids that say their own number, so a test can tell the order.
    s.id = QUuid(uint(n), 0x1234, 0x5678, 1, 2, 3, 4, 5, 6, 7, 8);
    s.capturedAt = kNoon.addingTimeInterval(30.0 * n);
    s.appName = QStringLiteral("App %1").arg(n % 7);
    s.windowTitle = QStringLiteral("A window with a long enough title, number %1").arg(n);
    s.setFileName(QStringLiteral("still-%1.jpg").arg(n));
    s.didVisionSummarize = true;
    s.summaryRevision = StillSample::currentSummaryRevision;
    return s;
}

QList<int> numbersOf(const QList<StillSample> &samples) {
    QList<int> numbers;
    for (const StillSample &s : samples)
        numbers.append(int(s.id.data1));
    return numbers;
}

QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class RecordJournalTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SimClock clock{kNoon};
    MemoryUserDefaults defaults;
    SupportFolderLocation location{dir.path() + "/Velmora"};

    std::unique_ptr<StillStore> openStore() { return std::make_unique<StillStore>(location, clock, defaults); }
    QString supportFile(const QString &name) const { return location.path() + "/" + name; }
    QList<StillSample> samplesFileAlone() const {
        return decodeStillSamples(readBytes(supportFile(StillStore::samplesFile))).value_or(QList<StillSample>{});
    }
};

TEST_F(RecordJournalTest, JournalReplaysOverTheFileSkippingWhatItHoldsAndNeverBringingBackARemoval) {
    {
        auto store = openStore();
        // As a crash right after a compaction leaves it: the file holds 1 and
        // 2 (3 was deleted), the journal still has every line.
        ASSERT_TRUE(store->writeJSON(QList<StillSample>{sample(1), sample(2)}, supportFile(StillStore::samplesFile)));
        for (int n : {1, 2, 3})
            ASSERT_TRUE(store->journalSample(sample(n)));
        ASSERT_TRUE(store->journalRemovedSamples({sample(3).id}));
        ASSERT_TRUE(store->journalSample(sample(4)));
        ASSERT_TRUE(store->journalRemovedSamples({sample(2).id}));
        ASSERT_TRUE(store->journalSample(sample(5)));
    }
    auto store = openStore();
    EXPECT_EQ(numbersOf(store->loadSamples()), (QList<int>{1, 4, 5}));
    // The start folds the journal into the file: a reader of the file alone
    // sees it all, and the journal starts empty.
    EXPECT_EQ(numbersOf(samplesFileAlone()), (QList<int>{1, 4, 5}));
    EXPECT_EQ(readBytes(supportFile(StillStore::samplesJournalFile)), QByteArray());
    EXPECT_EQ(numbersOf(openStore()->loadSamples()), (QList<int>{1, 4, 5}));
}

TEST_F(RecordJournalTest, ATornLastLineIsDroppedAndTheNextLineStartsClean) {
    const QString path = supportFile("x.journal");
    writeBytes(path, "{\"a\":1}\n{\"b\":");
    RecordJournal journal(path);
    const RecordJournal::Contents contents = journal.read();
    EXPECT_EQ(contents.lines, QList<QByteArray>{"{\"a\":1}"});
    EXPECT_TRUE(contents.tornTail);
    ASSERT_TRUE(journal.append("{\"c\":3}"));
    EXPECT_EQ(readBytes(path), QByteArray("{\"a\":1}\n{\"c\":3}\n"));

    // Through the store: the torn record is not taken, the others are.
    const QByteArray torn = journalLine(sample(8)).left(40);
    writeBytes(supportFile(StillStore::samplesJournalFile), journalLine(sample(7)) + "\n" + torn);
    EXPECT_EQ(numbersOf(openStore()->loadSamples()), QList<int>{7});
}

TEST_F(RecordJournalTest, ALineThatDoesNotDecodeIsKeptAsideAndTheRestLoads) {
    const QByteArray journal =
        journalLine(sample(1)) + "\n{\"id\": 12}\nnot json at all\n" + journalLine(sample(2)) + "\n";
    writeBytes(supportFile(StillStore::samplesJournalFile), journal);
    auto store = openStore();
    EXPECT_EQ(numbersOf(store->loadSamples()), (QList<int>{1, 2}));
    EXPECT_EQ(numbersOf(samplesFileAlone()), (QList<int>{1, 2}));
    const QStringList aside = QDir(location.path()).entryList({"samples.journal.corrupt-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readBytes(supportFile(aside.first())), journal);
    EXPECT_FALSE(QFile::exists(supportFile(StillStore::samplesJournalFile)));
    // A new journal starts on the next record.
    ASSERT_TRUE(store->journalSample(sample(3)));
    EXPECT_EQ(numbersOf(openStore()->loadSamples()), (QList<int>{1, 2, 3}));
}

TEST_F(RecordJournalTest, DroppingWhatACompactionCoveredKeepsLinesAppendedMeanwhile) {
    const QString path = supportFile("x.journal");
    RecordJournal journal(path);
    ASSERT_TRUE(journal.append("1"));
    ASSERT_TRUE(journal.append("2"));
    const qint64 first = journal.endMark();
    ASSERT_TRUE(journal.append("3"));
    const qint64 second = journal.endMark();
    ASSERT_TRUE(journal.append("4"));
    ASSERT_TRUE(journal.dropThrough(first));
    EXPECT_EQ(readBytes(path), QByteArray("3\n4\n"));
    // An older mark, as a compaction overtaken by a newer one leaves it.
    ASSERT_TRUE(journal.dropThrough(first));
    EXPECT_EQ(readBytes(path), QByteArray("3\n4\n"));
    ASSERT_TRUE(journal.dropThrough(second));
    EXPECT_EQ(readBytes(path), QByteArray("4\n"));
    ASSERT_TRUE(journal.dropThrough(journal.endMark()));
    EXPECT_EQ(readBytes(path), QByteArray());
    EXPECT_EQ(journal.size(), 0);
}

TEST_F(RecordJournalTest, RecordsWaitInTheJournalUntilItOutgrowsItsBound) {
    auto store = openStore();
    QList<StillSample> list{sample(1)};
    ASSERT_TRUE(store->compactSamples(list));
    ASSERT_TRUE(store->journalSample(sample(2)));
    list.append(sample(2));
    EXPECT_FALSE(store->samplesCompactionDue());
    EXPECT_EQ(numbersOf(samplesFileAlone()), QList<int>{1});
    clock.advance(StillStore::journalCompactionSeconds);
    EXPECT_TRUE(store->samplesCompactionDue());
    store->compactSamplesInBackground(list);
    store->flush();
    EXPECT_FALSE(store->samplesCompactionDue());
    EXPECT_EQ(numbersOf(samplesFileAlone()), (QList<int>{1, 2}));
    EXPECT_EQ(readBytes(supportFile(StillStore::samplesJournalFile)), QByteArray());

    // The size bound, well before the time bound (long titles: few lines).
    int n = 3;
    while (!store->samplesCompactionDue()) {
        StillSample big = sample(n);
        big.windowTitle = QString(20'000, QLatin1Char('t'));
        ASSERT_TRUE(store->journalSample(big));
        ++n;
        ASSERT_LT(n, 1000);
    }
    EXPECT_GE(QFileInfo(supportFile(StillStore::samplesJournalFile)).size(), StillStore::journalCompactionBytes);
}

TEST_F(RecordJournalTest, TapeEventsGoThroughTheirOwnJournal) {
    TapeEvent a{QUuid::createUuid(), kNoon, TapeEventKind::frontmost, "Editor", "", "", ""};
    TapeEvent b{QUuid::createUuid(), kNoon.addingTimeInterval(5), TapeEventKind::frontmost, "Mail", "", "", ""};
    {
        auto store = openStore();
        store->journalTapeEvent(a);
        store->journalTapeEvent(b);
        store->journalRemovedTapeEvents({a.id});
    }
    EXPECT_FALSE(QFile::exists(supportFile(StillStore::tapeFile)));
    EXPECT_EQ(openStore()->loadTape(), QList<TapeEvent>{b});
    EXPECT_EQ(decodeTapeEvents(readBytes(supportFile(StillStore::tapeFile))), QList<TapeEvent>{b});
}

// A tape line is written on the journal's own thread: one whose file keeps
// it waiting (a busy disk; here a pipe with a reader yet to come) holds up
// nobody who hands one over, and the lines after it keep their order.
TEST_F(RecordJournalTest, ATapeLineThatWaitsForItsFileHoldsUpNoCaller) {
    TapeEvent a{QUuid::createUuid(), kNoon, TapeEventKind::frontmost, "Editor", "", "", ""};
    TapeEvent b{QUuid::createUuid(), kNoon.addingTimeInterval(5), TapeEventKind::frontmost, "Mail", "", "", ""};
    auto store = openStore();
    const QByteArray journal = QFile::encodeName(supportFile(StillStore::tapeJournalFile));
    ASSERT_EQ(::mkfifo(journal.constData(), 0600), 0);
    auto handedOver = std::async(std::launch::async, [&] { store->journalTapeEvent(a); });
    const bool returned = handedOver.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A reader lets the waiting open through (the pipe is then refused as a
    // journal, and the line is lost: the next compaction stores the tape).
    const int reader = ::open(journal.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    handedOver.wait();
    store->flush();
    ::close(reader);
    EXPECT_TRUE(returned) << "the caller waited for the journal's file";

    ASSERT_EQ(::unlink(journal.constData()), 0);
    store->journalTapeEvent(b);
    store->journalRemovedTapeEvents({b.id});
    store->flush();
    const QList<QByteArray> lines = readBytes(supportFile(StillStore::tapeJournalFile)).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).contains("Mail"));
    EXPECT_TRUE(lines.at(1).contains("removedIDs"));
}

// A child process appends records as the model does (a journal line each,
// the whole file now and then on the writer thread) and reports each record
// once its line is stored. It is killed with SIGKILL at a random moment; the
// next start must hold every reported record, in order, none twice, and at
// most the one record being written besides.
TEST_F(RecordJournalTest, KillNineMidAppendOrMidCompactionLosesNothingStored) {
    std::mt19937 random(20251216);
    int next = 0;
    // Enough records that a compaction takes a while to write.
    {
        auto store = openStore();
        QList<StillSample> start;
        for (; next < 20'000; ++next)
            start.append(sample(next));
        ASSERT_TRUE(store->compactSamples(start));
    }
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        QList<StillSample> before = openStore()->loadSamples();
        ASSERT_EQ(before.size(), next);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            StillStore store(location, clock, defaults);
            QList<StillSample> list = before;
            for (int n = next;; ++n) {
                const StillSample s = sample(n);
                if (!store.journalSample(s))
                    ::_exit(3);
                list.append(s);
                if (::write(fds[1], &n, sizeof n) != sizeof n)
                    ::_exit(4);
                // Far more often than the real bound, to be caught mid-way.
                if (n % 40 == 0)
                    store.compactSamplesInBackground(list);
            }
        }
        ::close(fds[1]);
        // The kill comes at a random moment after the first record is stored
        // (loading the start takes a while on a busy machine).
        int reported = next - 1;
        int n = 0;
        if (::read(fds[0], &n, sizeof n) == sizeof n)
            reported = n;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 400)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << WEXITSTATUS(status);
        while (::read(fds[0], &n, sizeof n) == sizeof n)
            reported = n;
        ::close(fds[0]);
        ASSERT_GE(reported, next) << "nothing was written before the kill";

        const QList<int> loaded = numbersOf(openStore()->loadSamples());
        ASSERT_GE(loaded.size(), reported + 1);
        ASSERT_LE(loaded.size(), reported + 2);
        for (int i = 0; i < loaded.size(); ++i)
            ASSERT_EQ(loaded[i], i) << "a record lost, doubled or out of order";
        next = int(loaded.size());
    }
}

} // namespace
