#include "store/StillStore.h"

#include "core/Iso8601.h"
#include "core/RecordJson.h"
#include "store/JpegEncoding.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "platform/sim/SimClock.h"
#include "LogLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace velmora;

namespace {

const Date kNoon = *parseIso8601(u"2025-01-31T09:05:00Z");

class StillStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SimClock clock{kNoon};
    MemoryUserDefaults defaults;
    StillStore store{SupportFolderLocation(dir.path() + "/data/Velmora"), clock, defaults};

    QString support() const { return store.supportFolder(); }
    QString stills() const { return store.stillsFolder(); }

    static void writeBytes(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readBytes(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Sets a path's modification time without following a symbolic link.
    static void setModified(const QString &path, double secondsSince1970) {
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(secondsSince1970);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    QStringList corruptCopies(const QString &name) const {
        return QDir(support()).entryList({name + ".corrupt-*"}, QDir::Files);
    }
};

StillSample sample(const QString &fileName) {
    StillSample s;
    s.id = QUuid::createUuid();
    s.capturedAt = kNoon;
    s.appName = "Safari";
    s.setFileName(fileName);
    return s;
}

TapeEvent tapeEvent(const QString &app) {
    TapeEvent e;
    e.id = QUuid::createUuid();
    e.at = kNoon;
    e.appName = app;
    return e;
}

QByteArray jpegOfSize(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return *encodeJPEG(image, 1.0);
}

} // namespace

TEST(StillFileName, IsTheTimeAndTheSanitisedAppName) {
    struct Case {
        QString app;
        QString suffix;
        QString expected;
    };
    const Case cases[] = {
        {"Safari", "", "2025-01-31T09-05-00Z_Safari.jpg"},
        {"AC/DC", "", "2025-01-31T09-05-00Z_AC-DC.jpg"},
        {"Notes: Draft", "", "2025-01-31T09-05-00Z_Notes: Draft.jpg"},
        {QString("a\nb") + QChar(0) + "c\x7f" + QChar(0x85) + "d", "", "2025-01-31T09-05-00Z_a-b-c--d.jpg"},
        {"", "", "2025-01-31T09-05-00Z_.jpg"},
        {QString::fromUtf8("Evil\u202Egpj.exe\u200B\u2066"), "", "2025-01-31T09-05-00Z_Evilgpj.exe.jpg"},
        {QString::fromUtf8("\uFEFF.hidden"), "", "2025-01-31T09-05-00Z_.hidden.jpg"},
        {"Safari", "-2", "2025-01-31T09-05-00Z_Safari-2.jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stillFileName(kNoon.addingTimeInterval(0.7), c.app, c.suffix), c.expected) << c.app.toStdString();
}

TEST(StillFileName, LongNamesAreCutToTheFileSystemLimitAtACharacterBoundary) {
    struct Case {
        QString app;
        QString suffix;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7"); // 4 bytes, a surrogate pair
    const Case cases[] = {
        {QString(400, 'x'), ""},
        {QString(300, QChar(0xE9)), ""},
        {emoji.repeated(100), ""},
        {"y" + emoji.repeated(100), "-12"},
    };
    for (const Case &c : cases) {
        const QString name = stillFileName(kNoon, c.app, c.suffix);
        const QByteArray bytes = name.toUtf8();
        EXPECT_LE(bytes.size(), maxFileNameBytes);
        EXPECT_GT(bytes.size(), maxFileNameBytes - 4); // cut no more than one character short
        EXPECT_TRUE(name.endsWith(c.suffix + ".jpg"));
        EXPECT_EQ(QString::fromUtf8(bytes), name); // no half character
        const QString kept = name.mid(21, name.size() - 21 - c.suffix.size() - 4);
        EXPECT_TRUE(c.app.startsWith(kept));
    }
}

TEST_F(StillStoreTest, StillsOfOneAppInOneSecondGetTheirOwnFiles) {
    const QString a = *store.writeStillFile("first", "Safari");
    clock.advance(0.4);
    const QString b = *store.writeStillFile("second", "Safari");
    const QString c = *store.writeStillFile("third", "Safari");
    EXPECT_EQ(a, "2025-01-31T09-05-00Z_Safari.jpg");
    EXPECT_EQ(b, "2025-01-31T09-05-00Z_Safari-2.jpg");
    EXPECT_EQ(c, "2025-01-31T09-05-00Z_Safari-3.jpg");
    EXPECT_EQ(readBytes(stills() + "/" + a), "first");
    EXPECT_EQ(readBytes(stills() + "/" + b), "second");
    EXPECT_EQ(QFile::permissions(stills() + "/" + a) & 0x0077, 0);
    EXPECT_EQ(QFile::permissions(support()) & 0x0077, 0);

    const QString longApp(400, 'z');
    const QString first = *store.writeStillFile("x", longApp);
    const QString second = *store.writeStillFile("y", longApp);
    EXPECT_NE(first, second);
    EXPECT_LE(second.toUtf8().size(), maxFileNameBytes);
    EXPECT_TRUE(second.endsWith("-2.jpg"));
}

TEST_F(StillStoreTest, NewStillRecordCarriesTheCurrentEncodingMark) {
    clock.advance(0.25);
    FrontmostInfo front{"Safari", "org.example.browser", "Inbox", 7u};
    const StillSample s = store.makeStillRecord("n.jpg", front, CapturedJPEG{"j", 10, 10, true});
    EXPECT_FALSE(s.id.isNull());
    EXPECT_EQ(s.capturedAt, kNoon.addingTimeInterval(0.25));
    EXPECT_EQ(s.appName, "Safari");
    EXPECT_EQ(s.bundleID, "org.example.browser");
    EXPECT_EQ(s.windowTitle, "Inbox");
    EXPECT_EQ(s.fileName(), "n.jpg");
    EXPECT_TRUE(s.hasCurrentEncodingMark());
    EXPECT_TRUE(s.isWallpaperOnly);
    EXPECT_FALSE(s.summary() || s.kind());
}

TEST_F(StillStoreTest, OnlyBareFileNamesReachTheFileSystem) {
    const QString outside = dir.path() + "/victim.jpg";
    writeBytes(outside, jpegOfSize(2000, 100));
    const QString refused[] = {"", ".", "..", "../../victim.jpg", "sub/x.jpg", "/etc/passwd", QString("a") + QChar(0) + "b"};
    for (const QString &name : refused) {
        EXPECT_FALSE(store.stillPath(name).has_value()) << name.toStdString();
        store.recompressStill(name);
        store.writeReencodedStill(name, QImage(4000, 200, QImage::Format_RGB32));
        store.deleteStillFiles({name});
    }
    EXPECT_EQ(QImageReader(outside).size(), QSize(2000, 100));
    EXPECT_EQ(store.stillPath("a.jpg"), stills() + "/a.jpg");
}

TEST_F(StillStoreTest, DeletingStillFilesLeavesFoldersAndLinks) {
    writeBytes(stills() + "/a.jpg", "a");
    QDir(stills()).mkdir("folder.jpg");
    writeBytes(dir.path() + "/target.jpg", "t");
    ASSERT_TRUE(QFile::link(dir.path() + "/target.jpg", stills() + "/link.jpg"));

    store.deleteStillFiles({"a.jpg", "folder.jpg", "link.jpg", "gone.jpg"});
    EXPECT_FALSE(QFile::exists(stills() + "/a.jpg"));
    EXPECT_TRUE(QFileInfo(stills() + "/folder.jpg").isDir());
    EXPECT_TRUE(QFileInfo(stills() + "/link.jpg").isSymLink());
    EXPECT_TRUE(QFile::exists(dir.path() + "/target.jpg"));
}

TEST_F(StillStoreTest, PruningDeletesOnlyOldRegularVisibleFiles) {
    const double now = QDateTime::currentSecsSinceEpoch();
    const double period = 86400;
    const double old = now - period - 10;
    struct Entry {
        const char *name;
        enum { file, folder, link } type;
        double modified;
        bool pruned;
    };
    const Entry entries[] = {
        {"old-without-record.jpg", Entry::file, old, true},
        {"recent.jpg", Entry::file, now - period + 60, false},
        {".hidden.jpg", Entry::file, old, false},
        {"subfolder", Entry::folder, old, false},
        {"link.jpg", Entry::link, old, false},
    };
    writeBytes(dir.path() + "/outside.jpg", "keep");
    setModified(dir.path() + "/outside.jpg", old);
    for (const Entry &e : entries) {
        const QString path = stills() + "/" + e.name;
        if (e.type == Entry::file)
            writeBytes(path, "x");
        else if (e.type == Entry::folder)
            ASSERT_TRUE(QDir(stills()).mkdir(e.name));
        else
            ASSERT_TRUE(QFile::link(dir.path() + "/outside.jpg", path));
        setModified(path, e.modified);
    }

    const QSet<QString> removed = store.deleteExpiredStills(Date(now), period);
    EXPECT_EQ(removed, QSet<QString>({"old-without-record.jpg"}));
    for (const Entry &e : entries)
        EXPECT_EQ(QFileInfo(stills() + "/" + e.name).exists() || QFileInfo(stills() + "/" + e.name).isSymLink(),
                  !e.pruned)
            << e.name;
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside.jpg"));
}

TEST(RetentionPeriod, IsTheRawHoursInSecondsAndNoneForForever) {
    for (StillRetention r : allStillRetentions()) {
        const std::optional<double> period = retentionPeriodSeconds(r);
        if (r == StillRetention::forever)
            EXPECT_FALSE(period.has_value());
        else
            EXPECT_EQ(period, rawValue(r) * 3600.0);
    }
    EXPECT_EQ(retentionPeriodSeconds(StillRetention::sixHours), 21600.0);
    EXPECT_EQ(retentionPeriodSeconds(StillRetention::thirtyDays), 2592000.0);
}

TEST_F(StillStoreTest, FilesRoundTripAndMissingOnesReadEmpty) {
    EXPECT_TRUE(store.loadSamples().isEmpty());
    EXPECT_TRUE(store.loadTape().isEmpty());
    EXPECT_TRUE(store.loadSummaries().isEmpty());
    EXPECT_TRUE(store.loadSlotNotes().isEmpty());
    EXPECT_EQ(store.loadPrivacyExclusionsFile().state, StoredExclusions::State::missing);

    const QList<StillSample> samples{sample("a.jpg"), sample("b.jpg")};
    const QList<TapeEvent> tape{tapeEvent("Mail")};
    const SlotNotes notes{{"1738281600-1738314000", "wrote tests\n"}, {"1-2", "  "}};
    const QList<PrivacyExclusion> exclusions{PrivacyExclusion{QUuid::createUuid(), "Vault", "", "", {}, {"vault"}}};
    ASSERT_TRUE(store.writeJSON(samples, store.supportFilePath(StillStore::samplesFile)));
    ASSERT_TRUE(store.writeJSON(tape, store.supportFilePath(StillStore::tapeFile)));
    ASSERT_TRUE(store.writeJSON(notes, store.supportFilePath(StillStore::slotNotesFile)));
    ASSERT_TRUE(store.writeJSON(exclusions, store.supportFilePath(StillStore::privacyFile)));

    EXPECT_EQ(store.loadSamples(), samples);
    EXPECT_EQ(store.loadTape(), tape);
    EXPECT_EQ(store.loadSlotNotes(), notes);
    const StoredExclusions stored = store.loadPrivacyExclusionsFile();
    EXPECT_EQ(stored.state, StoredExclusions::State::loaded);
    EXPECT_EQ(stored.list, exclusions);
    EXPECT_EQ(QFile::permissions(store.supportFilePath(StillStore::samplesFile)) & 0x0077, 0);

    writeBytes(store.supportFilePath(StillStore::privacyFile), "[]");
    EXPECT_EQ(store.loadPrivacyExclusionsFile().state, StoredExclusions::State::loaded);
    EXPECT_TRUE(store.loadPrivacyExclusionsFile().list.isEmpty());
}

TEST_F(StillStoreTest, ALargeRecordFileReadsTheSameInPiecesAndADamageFarInIsStillFound) {
    // Several megabytes, with texts that hold the characters that end
    // records and strings, so pieces end inside every kind of token.
    QList<StillSample> samples;
    QList<TapeEvent> tape;
    for (int i = 0; i < 12000; ++i) {
        StillSample s = sample(QString("%1.jpg").arg(i));
        s.windowTitle = QString("notes {%1} [draft] \"quoted\" \\ end}").arg(i);
        s.setSummary(i % 3 ? std::optional<QString>() : QString("caf\u00e9 ]},{"));
        samples.append(s);
        TapeEvent e = tapeEvent(QString("App } %1").arg(i % 7));
        e.title = QString("\"%1\"").arg(i);
        tape.append(e);
    }
    const QString samplesPath = store.supportFilePath(StillStore::samplesFile);
    ASSERT_TRUE(store.writeJSON(samples, samplesPath));
    ASSERT_TRUE(store.writeJSON(tape, store.supportFilePath(StillStore::tapeFile)));
    ASSERT_GT(QFileInfo(samplesPath).size(), 3 << 20);
    EXPECT_EQ(store.loadSamples(), samples);
    EXPECT_EQ(store.loadTape(), tape);

    // A damage past the first pieces is judged as in a file read whole: the
    // file goes aside, the records before the damage are kept, and nothing
    // after the damage is read.
    QByteArray damaged = readBytes(samplesPath);
    const qsizetype at = damaged.indexOf("\"9000.jpg\"");
    ASSERT_GT(at, 2 << 20);
    damaged.insert(at, "\"broken\" ");
    writeBytes(samplesPath, damaged);
    const QList<StillSample> read = store.loadSamples();
    EXPECT_EQ(read, samples.first(9000));
    EXPECT_EQ(corruptCopies(StillStore::samplesFile).size(), 1);
}

TEST_F(StillStoreTest, BackgroundWritesLandInOrderAndTheNewestWins) {
    const QString samplesPath = store.supportFilePath(StillStore::samplesFile);
    const QString tapePath = store.supportFilePath(StillStore::tapeFile);
    QList<StillSample> samples;
    QList<TapeEvent> tape;
    for (int i = 0; i < 20; ++i) {
        samples.append(sample(QString("%1.jpg").arg(i)));
        tape.append(tapeEvent(QString("App %1").arg(i)));
        store.writeJSONInBackground(samples, samplesPath);
        store.writeJSONInBackground(tape, tapePath);
    }
    store.flush();
    EXPECT_EQ(store.loadSamples(), samples);
    EXPECT_EQ(store.loadTape(), tape);
    EXPECT_EQ(QFile::permissions(samplesPath) & 0x0077, 0);

    // A direct write waits for the background one, so the older list cannot
    // land after it.
    store.writeJSONInBackground(samples, samplesPath);
    const QList<StillSample> newer{sample("newest.jpg")};
    ASSERT_TRUE(store.writeJSON(newer, samplesPath));
    EXPECT_EQ(store.loadSamples(), newer);

    // A write that cannot be made leaves nothing behind.
    const QString unreachable = dir.path() + "/no-such-folder/samples.json";
    store.writeJSONInBackground(samples, unreachable);
    store.flush();
    EXPECT_FALSE(QFileInfo::exists(unreachable));
}

TEST_F(StillStoreTest, AnUndecodableFileIsKeptAsideAndReadsEmpty) {
    struct Case {
        QString file;
        QByteArray content;
        std::function<bool(StillStore &)> readsEmpty;
    };
    const QByteArray missingFileName = R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        "capturedAt":"2025-01-31T09:05:00Z","appName":"Safari","bundleID":"","windowTitle":""}])";
    const Case cases[] = {
        {StillStore::samplesFile, "{not json", [](StillStore &s) { return s.loadSamples().isEmpty(); }},
        {StillStore::samplesFile, missingFileName, [](StillStore &s) { return s.loadSamples().isEmpty(); }},
        {StillStore::samplesFile, "", [](StillStore &s) { return s.loadSamples().isEmpty(); }},
        {StillStore::tapeFile, "{}", [](StillStore &s) { return s.loadTape().isEmpty(); }},
        {StillStore::summariesFile, "[1]", [](StillStore &s) { return s.loadSummaries().isEmpty(); }},
        {StillStore::slotNotesFile, R"({"1-2": 3})", [](StillStore &s) { return s.loadSlotNotes().isEmpty(); }},
        {StillStore::slotNotesFile, "[]", [](StillStore &s) { return s.loadSlotNotes().isEmpty(); }},
        {StillStore::privacyFile, "[{}]",
         [](StillStore &s) {
             const StoredExclusions e = s.loadPrivacyExclusionsFile();
             return e.state == StoredExclusions::State::corrupt && e.list.isEmpty();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " holding " + c.content.toStdString());
        const QString path = store.supportFilePath(c.file);
        writeBytes(path, c.content);
        EXPECT_TRUE(c.readsEmpty(store));
        EXPECT_FALSE(QFile::exists(path));
        const QStringList aside = corruptCopies(c.file);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readBytes(support() + "/" + aside.first()), c.content);
        QFile::remove(support() + "/" + aside.first());
    }
}

// A file damaged after its records (bytes appended, a cut, noise over the
// last record) is kept aside whole, the records before the damage are what
// the program starts with, and they are written back so the next start finds
// a sound file.
TEST_F(StillStoreTest, ADamagedRecordFileStartsWithTheRecordsBeforeTheDamage) {
    QList<StillSample> samples;
    for (int i = 0; i < 19; ++i)
        samples.append(sample(QString("%1.jpg").arg(i)));
    const QList<TapeEvent> tape{tapeEvent("Mail"), tapeEvent("Safari"), tapeEvent("Terminal")};
    const SlotNotes notes{{"1-2", "first"}, {"3-4", "second"}, {"5-6", "third"}};
    const QString samplesPath = store.supportFilePath(StillStore::samplesFile);
    const QString tapePath = store.supportFilePath(StillStore::tapeFile);
    const QString notesPath = store.supportFilePath(StillStore::slotNotesFile);
    ASSERT_TRUE(store.writeJSON(samples, samplesPath));
    ASSERT_TRUE(store.writeJSON(tape, tapePath));
    ASSERT_TRUE(store.writeJSON(notes, notesPath));
    const QByteArray samplesText = readBytes(samplesPath);
    const QByteArray tapeText = readBytes(tapePath);
    const QByteArray notesText = readBytes(notesPath);
    QByteArray noise(100, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 97 + 13) % 256);

    struct Case {
        QString file;
        QByteArray content;
        std::function<qsizetype(StillStore &)> load; // records read
        qsizetype kept;
    };
    const Case cases[] = {
        {StillStore::samplesFile, samplesText + noise, [&](StillStore &s) {
             const QList<StillSample> loaded = s.loadSamples();
             EXPECT_EQ(loaded, samples.first(loaded.size()));
             return loaded.size();
         }, samples.size()},
        {StillStore::samplesFile, samplesText.left(samplesText.size() / 2), [&](StillStore &s) {
             const QList<StillSample> loaded = s.loadSamples();
             EXPECT_EQ(loaded, samples.first(loaded.size()));
             return loaded.size();
         }, 9},
        {StillStore::tapeFile, tapeText.left(tapeText.lastIndexOf("\"appName\"")) + noise, [&](StillStore &s) {
             const QList<TapeEvent> loaded = s.loadTape();
             EXPECT_EQ(loaded, tape.first(loaded.size()));
             return loaded.size();
         }, 2},
        {StillStore::slotNotesFile, notesText.left(notesText.indexOf("third")), [&](StillStore &s) {
             const SlotNotes loaded = s.loadSlotNotes();
             EXPECT_EQ(loaded, SlotNotes({{"1-2", "first"}, {"3-4", "second"}}));
             return loaded.size();
         }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " of " + std::to_string(c.content.size()) + " bytes");
        const QString path = store.supportFilePath(c.file);
        writeBytes(path, c.content);
        EXPECT_EQ(c.load(store), c.kept);
        const QStringList aside = corruptCopies(c.file);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readBytes(support() + "/" + aside.first()), c.content);
        // Written back sound: the next start reads the same and sets nothing aside.
        StillStore nextStart{SupportFolderLocation(support()), clock, defaults};
        EXPECT_EQ(c.load(nextStart), c.kept);
        EXPECT_EQ(corruptCopies(c.file).size(), 1);
        QFile::remove(support() + "/" + aside.first());
    }
}

// The journal goes on over what was read from a damaged file.
TEST_F(StillStoreTest, TheJournalIsReplayedOverTheRecordsOfADamagedFile) {
    const QList<StillSample> filed{sample("a.jpg"), sample("b.jpg")};
    const QString path = store.supportFilePath(StillStore::samplesFile);
    ASSERT_TRUE(store.writeJSON(filed, path));
    writeBytes(path, readBytes(path) + "\x01\x02 not json");
    const StillSample journalled = sample("c.jpg");
    ASSERT_TRUE(store.journalSample(journalled));
    ASSERT_TRUE(store.journalRemovedSamples({filed.first().id}));

    StillStore nextStart{SupportFolderLocation(support()), clock, defaults};
    EXPECT_EQ(nextStart.loadSamples(), (QList<StillSample>{filed.last(), journalled}));
    EXPECT_EQ(StillStore(SupportFolderLocation(support()), clock, defaults).loadSamples(),
              (QList<StillSample>{filed.last(), journalled}));
    EXPECT_EQ(corruptCopies(StillStore::samplesFile).size(), 1);
}

// A note saved here keeps what changed in the file outside the program;
// where both changed one note, the program's text wins and the file's is
// kept in a copy beside it, with a log line.
TEST_F(StillStoreTest, SavingNotesKeepsOutsideChangesAndSetsTheFilesTextOfAConflictAside) {
    const QString path = support() + "/" + StillStore::slotNotesFile;
    const SlotNotes saved{{"1", "one"}, {"2", "two"}, {"3", "three"}};
    ASSERT_TRUE(store.writeJSON(saved, path));
    const QByteArray outside = R"({"1": "one", "2": "two, edited outside", "3": "three, edited outside", "4": "four"})";
    writeBytes(path, outside);
    LogLines log;
    const SlotNotesSave save =
        store.saveSlotNotes({{"1", "one, typed here"}, {"2", "two"}, {"3", "three, typed here"}}, saved);
    const SlotNotes expected{{"1", "one, typed here"}, {"2", "two, edited outside"}, {"3", "three, typed here"},
                             {"4", "four"}};
    EXPECT_EQ(save.notes, expected);
    EXPECT_EQ(save.saved, expected);
    EXPECT_EQ(store.loadSlotNotes(), expected);
    const QStringList copies = QDir(support()).entryList({StillStore::slotNotesFile + ".conflict-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(support() + "/" + copies.first()), outside);
    const QStringList lines = log.take();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(copies.first())) << lines.first().toStdString();

    // A file gone or damaged meanwhile loses nothing of the program's; the
    // damaged one goes aside.
    for (const QByteArray &file : {QByteArray(), QByteArray("{\"1\": ")}) {
        QFile::remove(path);
        if (!file.isEmpty())
            writeBytes(path, file);
        EXPECT_EQ(store.saveSlotNotes(expected, expected).notes, expected);
        EXPECT_EQ(store.loadSlotNotes(), expected);
    }
    EXPECT_EQ(corruptCopies(StillStore::slotNotesFile).size(), 1);
}

// Every repair at start-up and every record that could not be written is one
// log line that names the file, and where the damaged one now is.
// A still's file and journal line are written on another thread, and its
// record joins the list only when the main thread hears of it: a compaction
// in between must leave the line, which the list it folds in does not hold.
TEST_F(StillStoreTest, ACompactionWhileAStillIsWrittenLeavesItsLine) {
    const StillSample before = sample("before.jpg");
    ASSERT_TRUE(store.journalSample(before));
    StillSample still = sample(QString());
    still.capturedAt = kNoon;
    still.appName = "Editor";
    store.beginStillWrite();
    const StillWrite write = store.writeStill("jpeg", still);
    ASSERT_TRUE(write.stored);
    ASSERT_TRUE(QFileInfo::exists(stills() + "/" + still.fileName()));
    EXPECT_EQ(still.fileName(), stillFileName(kNoon, "Editor"));
    ASSERT_TRUE(store.compactSamples({before}));
    ASSERT_TRUE(store.stillWritten(write, still));
    const QByteArray journal = readBytes(support() + "/samples.journal");
    EXPECT_TRUE(journal.contains(still.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_FALSE(journal.contains(before.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));

    StillStore reopened(SupportFolderLocation(support()), clock, defaults);
    const QList<StillSample> loaded = reopened.loadSamples();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.at(0).id, before.id);
    EXPECT_EQ(loaded.at(1).id, still.id);
    EXPECT_EQ(loaded.at(1).fileName(), still.fileName());
}

// A clock that moves on once the stills folder holds a file.
class ClockPastTheFirstStill final : public Clock {
public:
    explicit ClockPastTheFirstStill(QString folder) : m_folder(std::move(folder)) {}
    Date now() const override {
        return QDir(m_folder).entryList(QDir::Files).isEmpty() ? kNoon : kNoon.addingTimeInterval(1.6);
    }
    double monotonicSeconds() const override { return 0; }

private:
    QString m_folder;
};

TEST_F(StillStoreTest, AStillsTimeIsReadOnceItsFileIsWritten) {
    const QString folder = dir.path() + "/timed/Velmora";
    ClockPastTheFirstStill timed(folder + "/stills");
    StillStore timedStore(SupportFolderLocation(folder), timed, defaults);
    StillSample still = timedStore.makeStillRecord(QString(), FrontmostInfo{"Editor", "", "", 3u}, CapturedJPEG{});
    timedStore.beginStillWrite();
    const StillWrite write = timedStore.writeStill("jpeg", still);
    ASSERT_TRUE(timedStore.stillWritten(write, still));
    // The name from before the write, the record's time from after it.
    EXPECT_EQ(still.fileName(), "2025-01-31T09-05-00Z_Editor.jpg");
    EXPECT_EQ(still.capturedAt, kNoon.addingTimeInterval(1.6));
    StillStore reopened(SupportFolderLocation(folder), clock, defaults);
    const QList<StillSample> loaded = reopened.loadSamples();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.at(0).capturedAt, kNoon.addingTimeInterval(1));
}

TEST_F(StillStoreTest, RepairsAndFailedRecordWritesAreOneLogLineEach) {
    const QString samplesPath = store.supportFilePath(StillStore::samplesFile);
    ASSERT_TRUE(store.writeJSON(QList<StillSample>{sample("a.jpg")}, samplesPath));
    struct Case {
        QString file;
        QByteArray content;
        std::function<void(StillStore &)> load;
    };
    const Case cases[] = {
        {StillStore::samplesFile, "[{\"id\": 1}", [](StillStore &s) { s.loadSamples(); }},
        {StillStore::tapeFile, "[", [](StillStore &s) { s.loadTape(); }},
        {StillStore::slotNotesFile, "{\"1-2\"", [](StillStore &s) { s.loadSlotNotes(); }},
        {StillStore::privacyFile, "[{}]", [](StillStore &s) { s.loadPrivacyExclusionsFile(); }},
        {StillStore::samplesJournalFile, "not a journal line\n", [](StillStore &s) { s.loadSamples(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        writeBytes(store.supportFilePath(c.file), c.content);
        LogLines log;
        StillStore nextStart{SupportFolderLocation(support()), clock, defaults};
        c.load(nextStart);
        const QStringList lines = log.take();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        const QStringList aside = corruptCopies(c.file);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(lines.first().contains(store.supportFilePath(c.file))) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains(support() + "/" + aside.first())) << lines.first().toStdString();
        QFile::remove(support() + "/" + aside.first());
    }

    // A journal and a record file that cannot be written (folders in their
    // places): one line each, however many writes fail, and one when they
    // work again.
    LogLines log;
    ASSERT_TRUE(QDir().mkpath(store.supportFilePath(StillStore::samplesJournalFile)));
    ASSERT_TRUE(QDir().mkpath(samplesPath + ".new"));
    QFile::remove(samplesPath);
    ASSERT_TRUE(QDir().rename(samplesPath + ".new", samplesPath));
    EXPECT_FALSE(store.journalSample(sample("b.jpg")));
    EXPECT_FALSE(store.journalSample(sample("c.jpg")));
    EXPECT_FALSE(store.compactSamples({sample("d.jpg")}));
    EXPECT_FALSE(store.compactSamples({sample("d.jpg")}));
    QStringList lines = log.take();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(store.supportFilePath(StillStore::samplesJournalFile))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(samplesPath)) << lines[1].toStdString();
    ASSERT_TRUE(QDir(store.supportFilePath(StillStore::samplesJournalFile)).removeRecursively());
    ASSERT_TRUE(QDir(samplesPath).removeRecursively());
    EXPECT_TRUE(store.journalSample(sample("e.jpg")));
    EXPECT_TRUE(store.compactSamples({sample("e.jpg")}));
    EXPECT_EQ(log.take().size(), 2);
}

TEST_F(StillStoreTest, LegacyTapeMigration) {
    const QList<TapeEvent> legacy{tapeEvent("Mail"), tapeEvent("Safari")};
    const QByteArray legacyJson = encodeTapeEvents(legacy);
    const QByteArray existingTape = encodeTapeEvents({tapeEvent("Terminal")});
    struct Case {
        const char *what;
        bool alreadyMigrated;
        QByteArray tape;   // empty: no tape.json
        QByteArray events; // empty: no events.json
        bool eventsStays;
        QByteArray tapeAfter;
    };
    const Case cases[] = {
        {"moves the events", false, {}, legacyJson, false, legacyJson},
        {"flag set: nothing read", true, {}, legacyJson, true, {}},
        {"tape.json present", false, existingTape, legacyJson, true, existingTape},
        {"undecodable events.json", false, {}, "[{\"id\":1}]", true, {}},
        {"no events.json", false, {}, {}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        MemoryUserDefaults prefs;
        if (c.alreadyMigrated)
            prefs.set(StillStore::didMigrateKey, true);
        StillStore s(SupportFolderLocation(caseDir.path()), clock, prefs);
        if (!c.tape.isEmpty())
            writeBytes(s.supportFilePath(StillStore::tapeFile), c.tape);
        if (!c.events.isEmpty())
            writeBytes(s.supportFilePath(StillStore::legacyEventsFile), c.events);

        s.migrateEventsToTape();

        EXPECT_EQ(prefs.boolValue(StillStore::didMigrateKey), std::optional<bool>(true));
        if (!c.alreadyMigrated) {
            ASSERT_FALSE(prefs.writes.isEmpty());
            EXPECT_EQ(prefs.writes.first().first, StillStore::didMigrateKey);
        }
        EXPECT_EQ(QFile::exists(s.supportFilePath(StillStore::legacyEventsFile)), c.eventsStays);
        EXPECT_EQ(readBytes(s.supportFilePath(StillStore::tapeFile)), c.tapeAfter);
    }
}

TEST_F(StillStoreTest, RecompressionShrinksWideStillsAndLeavesOthersAlone) {
    writeBytes(stills() + "/wide.jpg", jpegOfSize(2560, 1441));
    writeBytes(stills() + "/narrow.jpg", jpegOfSize(1, 4000));
    writeBytes(stills() + "/broken.jpg", "not an image");

    store.recompressStill("wide.jpg");
    store.recompressStill("narrow.jpg");
    store.recompressStill("broken.jpg");
    store.recompressStill("missing.jpg");

    EXPECT_EQ(QImageReader(stills() + "/wide.jpg").size(), QSize(1280, 720));
    EXPECT_EQ(QImageReader(stills() + "/narrow.jpg").size(), QSize(1, 4000));
    EXPECT_EQ(readBytes(stills() + "/broken.jpg"), "not an image");
    EXPECT_FALSE(QFile::exists(stills() + "/missing.jpg"));
}

namespace {

// The quantisation tables (DQT segments) of a JPEG: what its quality made.
QByteArray quantisationTables(const QByteArray &jpeg) {
    QByteArray tables;
    for (qsizetype i = 2; i + 4 <= jpeg.size();) {
        if (uchar(jpeg[i]) != 0xff)
            break;
        const uchar marker = uchar(jpeg[i + 1]);
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        if (marker == 0xdb)
            tables += jpeg.mid(i + 4, length - 2);
        if (marker == 0xda) // scan data follows: no tables after it
            break;
        i += 2 + length;
    }
    return tables;
}

// Mean absolute difference per channel of two images of one size.
double meanDifference(const QImage &a, const QImage &b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

TEST_F(StillStoreTest, ReencodingFromTheCapturedImageMatchesRecompressingTheFile) {
    // Exactly halved (an odd last row aside) and an uneven ratio.
    for (const QSize size : {QSize(2560, 1441), QSize(1700, 900)}) {
        SCOPED_TRACE(size.width());
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb((x / 7) % 256, (y / 5) % 256, ((x + y) / 11) % 256));
        const QByteArray full = *encodeJPEG(image, captureJPEGQuality);
        writeBytes(stills() + "/from-file.jpg", full);
        writeBytes(stills() + "/from-image.jpg", full);

        store.recompressStill("from-file.jpg");
        store.writeReencodedStill("from-image.jpg", image);

        const QByteArray fromFile = readBytes(stills() + "/from-file.jpg");
        const QByteArray fromImage = readBytes(stills() + "/from-image.jpg");
        ASSERT_NE(fromImage, full);
        EXPECT_EQ(quantisationTables(fromImage), quantisationTables(fromFile));
        EXPECT_FALSE(quantisationTables(fromImage).isEmpty());
        const QImage a = QImage::fromData(fromFile, "JPEG"), b = QImage::fromData(fromImage, "JPEG");
        EXPECT_EQ(a.size(), downscaledSize(size, storedStillMaxWidth));
        EXPECT_EQ(b.size(), a.size());
        EXPECT_LT(meanDifference(a, b), 3.0);
    }
}

TEST_F(StillStoreTest, ReencodingFromAnImageLeavesWhatItCannotRewrite) {
    const QImage image(2000, 100, QImage::Format_RGB32);
    writeBytes(stills() + "/kept.jpg", "kept as it is");
    writeBytes(dir.path() + "/target.jpg", "outside");
    ASSERT_TRUE(QFile::link(dir.path() + "/target.jpg", stills() + "/link.jpg"));

    store.writeReencodedStill("kept.jpg", QImage());
    store.writeReencodedStill("link.jpg", image);
    store.writeReencodedStill("missing.jpg", image);

    EXPECT_EQ(readBytes(stills() + "/kept.jpg"), "kept as it is");
    EXPECT_EQ(readBytes(dir.path() + "/target.jpg"), "outside");
    EXPECT_TRUE(QFileInfo(stills() + "/link.jpg").isSymLink());
    EXPECT_FALSE(QFile::exists(stills() + "/missing.jpg"));
}

namespace {

// Outside the support folder: what a link in our folder may point to.
class LinkedOutside : public StillStoreTest {
protected:
    QString outside() const { return dir.path() + "/outside"; }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(outside())); }
};

} // namespace

// A link where a file of ours should be is neither read nor rewritten through:
// it is kept aside like a damaged file, and the outside file stays as it was.
TEST_F(LinkedOutside, ALinkInPlaceOfARecordFileIsKeptAsideNotFollowed) {
    const QString target = outside() + "/mine.json";
    writeBytes(target, encodeJsonDocument(QJsonArray{}));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    const QByteArray before = readBytes(target);
    ASSERT_TRUE(QFile::link(target, support() + "/samples.json"));

    EXPECT_TRUE(store.loadSamples().isEmpty());
    EXPECT_EQ(corruptCopies("samples.json").size(), 1);
    EXPECT_FALSE(QFileInfo(support() + "/samples.json").exists());
    ASSERT_TRUE(store.writeJSON(QList<StillSample>{sample("a.jpg")}, support() + "/samples.json"));
    EXPECT_FALSE(QFileInfo(support() + "/samples.json").isSymLink());
    EXPECT_EQ(readBytes(target), before);
    EXPECT_EQ(QFileInfo(target).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
}

// A support file far larger than any the program writes (damaged, or planted:
// a sparse file costs nothing) is set aside without being read, with one log
// line saying so, and the program goes on without it.
TEST_F(StillStoreTest, AFileFarLargerThanItCanBeIsSetAsideUnread) {
    const struct {
        QString name;
        std::function<bool(StillStore &)> goesOnWithout;
    } cases[] = {
        {StillStore::samplesFile, [](StillStore &s) { return s.loadSamples().isEmpty(); }},
        {StillStore::tapeFile, [](StillStore &s) { return s.loadTape().isEmpty(); }},
        {StillStore::summariesFile, [](StillStore &s) { return s.loadSummaries().isEmpty(); }},
        {StillStore::slotNotesFile, [](StillStore &s) { return s.loadSlotNotes().isEmpty(); }},
        {StillStore::privacyFile,
         [](StillStore &s) {
             // Unknown exclusions: nothing may count as allowed.
             return s.loadPrivacyExclusionsFile().state == StoredExclusions::State::corrupt;
         }},
        {StillStore::samplesJournalFile, [](StillStore &s) { return s.loadSamples().isEmpty(); }},
        {StillStore::tapeJournalFile, [](StillStore &s) { return s.loadTape().isEmpty(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = support() + "/" + c.name;
        writeBytes(path, "");
        const qint64 size = StillStore::maxWholeFileBytes(c.name) + 1;
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(size)), 0);
        LogLines log;
        EXPECT_TRUE(c.goesOnWithout(store));
        const QStringList lines = log.take();
        ASSERT_EQ(corruptCopies(c.name).size(), 1);
        EXPECT_EQ(QFileInfo(support() + "/" + corruptCopies(c.name).first()).size(), size);
        EXPECT_FALSE(QFileInfo::exists(path));
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.first().contains(path) && lines.first().contains(QString::number(size)))
            << lines.first().toStdString();
    }
}

// A FIFO named like a record file would block open() forever.
TEST_F(StillStoreTest, AFifoInPlaceOfARecordFileIsKeptAsideWithoutWaiting) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(support() + "/samples.json").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(support() + "/tape.json").constData(), 0600), 0);
    EXPECT_TRUE(store.loadSamples().isEmpty());
    EXPECT_TRUE(store.loadTape().isEmpty());
    const auto asideEntries = [this](const QString &name) {
        return QDir(support()).entryList({name + ".corrupt-*"}, QDir::System | QDir::Files).size();
    };
    EXPECT_EQ(asideEntries("samples.json"), 1);
    EXPECT_EQ(asideEntries("tape.json"), 1);
}

// A "stills" link to an outside folder: nothing there is pruned or deleted,
// and the link is set aside for a folder of our own.
TEST_F(LinkedOutside, AStillsLinkToAnOutsideFolderIsNeverPruned) {
    ASSERT_TRUE(QDir(stills()).removeRecursively());
    const QString theirs = outside() + "/2020-01-01T00-00-00Z_Editor.jpg";
    writeBytes(theirs, "not ours");
    setModified(theirs, kNoon.secondsSince1970 - 30 * 86400);
    ASSERT_TRUE(QFile::link(outside(), support() + "/stills"));

    // The pass a worker runs is given the path alone.
    EXPECT_TRUE(deleteExpiredStillsIn(support() + "/stills", kNoon, 3600).isEmpty());
    EXPECT_TRUE(QFile::exists(theirs));

    EXPECT_TRUE(store.deleteExpiredStills(kNoon, 3600).isEmpty());
    store.deleteStillFiles({QFileInfo(theirs).fileName()});
    EXPECT_TRUE(QFile::exists(theirs));
    const QFileInfo folder(stills());
    EXPECT_TRUE(folder.isDir());
    EXPECT_FALSE(folder.isSymLink());
    EXPECT_EQ(QDir(support()).entryList({"stills.corrupt-*"}, QDir::System | QDir::AllEntries).size(), 1);
}

// A still file whose record never landed (a kill in between) goes, and only
// such a file: one a record names, one newer than the newest record (it may
// be on its way), anything hidden or not named like a still, and links and
// folders stay, and nothing outside the folder is touched.
TEST_F(LinkedOutside, StillFilesThatNoRecordNamesGoOnlyWhenOlderThanTheNewestRecord) {
    const double newest = kNoon.secondsSince1970;
    const QString outsideStill = outside() + "/theirs.jpg";
    writeBytes(outsideStill, "theirs");
    setModified(outsideStill, newest - 600);
    struct Entry {
        const char *name;
        double age; // seconds before the newest record; negative: after it
        bool recorded;
        bool goes;
    };
    const Entry entries[] = {
        {"2025-01-31T09-00-00Z_Editor.jpg", 300, true, false},
        {"2025-01-31T08-00-00Z_Editor.jpg", 3600 * 24 * 30, true, false},
        {"2025-01-31T09-04-30Z_Editor.jpg", 30, false, true},
        {"2025-01-30T09-04-30Z_Mail.jpg", 86400, false, true},
        {"2025-01-31T09-05-30Z_Editor.jpg", -30, false, false},
        {".2025-01-31T09-00-00Z_Hidden.jpg", 300, false, false},
        {"notes.txt", 300, false, false},
    };
    QStringList recorded;
    for (const Entry &e : entries) {
        writeBytes(stills() + "/" + e.name, "jpeg");
        setModified(stills() + "/" + e.name, newest - e.age);
        if (e.recorded)
            recorded << e.name;
    }
    ASSERT_TRUE(QFile::link(outsideStill, stills() + "/linked.jpg"));
    ASSERT_TRUE(QDir().mkpath(stills() + "/folder.jpg"));

    QStringList removed = removeUnrecordedStills(stills(), StillNameSet(recorded), kNoon);
    removed.sort();
    EXPECT_EQ(removed, QStringList({"2025-01-30T09-04-30Z_Mail.jpg", "2025-01-31T09-04-30Z_Editor.jpg"}));
    for (const Entry &e : entries)
        EXPECT_EQ(QFileInfo::exists(stills() + "/" + e.name), !e.goes) << e.name;
    EXPECT_TRUE(QFileInfo(stills() + "/linked.jpg").isSymLink());
    EXPECT_TRUE(QFileInfo(stills() + "/folder.jpg").isDir());
    EXPECT_EQ(readBytes(outsideStill), "theirs");
    // A listing told to stop on its way deletes nothing.
    writeBytes(stills() + "/2025-01-31T09-04-40Z_Editor.jpg", "jpeg");
    setModified(stills() + "/2025-01-31T09-04-40Z_Editor.jpg", newest - 20);
    EXPECT_TRUE(removeUnrecordedStills(stills(), StillNameSet(recorded), kNoon, ListingPace{1, [] { return false; }}).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(stills() + "/2025-01-31T09-04-40Z_Editor.jpg"));
}
