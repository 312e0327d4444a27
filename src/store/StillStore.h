#pragma once

#include "core/PrivacyExclusion.h"
#include "core/PrivacyExclusions.h"
#include "core/SlotSummary.h"
#include "core/StillRetention.h"
#include "core/StillFileName.h"
#include "core/StillSample.h"
#include "core/TapeEvent.h"
#include "core/CapturedJPEG.h"
#include "core/FrontmostInfo.h"
#include "platform/Date.h"
#include "platform/FileSafety.h"
#include "platform/SupportFolder.h"
#include "store/RecordFileLayout.h"
#include "store/RecordJournal.h"
#include "store/SlotNotesMerge.h"
#include "store/StillFileList.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace velmora {

class BackgroundFileWriter;
class Clock;
class UserDefaults;

// Seconds a still or tape event is kept; none for forever.
std::optional<double> retentionPeriodSeconds(StillRetention retention);

// The pruning pass over a stills folder (see StillStore::deleteExpiredStills).
// Touches no shared state, so it may run on any thread.
QSet<QString> deleteExpiredStillsIn(const QString &stillsFolder, Date now, double periodSeconds);

// What saving the slot notes gave (StillStore::saveSlotNotes).
struct SlotNotesSave {
    // The notes the program goes on with: its own, with what changed in the
    // file outside it.
    SlotNotes notes;
    // What the file holds now, as far as the program knows.
    SlotNotes saved;
};

// What writing a new still's files gave (StillStore::writeStill).
struct StillWrite {
    // Whether its file and its journal line are both written.
    bool stored = false;
    // Why not (an errno); which of the two failed says `fileWritten`.
    int error = 0;
    bool fileWritten = false;
    qint64 lineBytes = 0;
};

// Everything the application keeps between launches, apart from the
// preferences: the support folder, its "stills" folder of JPEG files and the
// JSON files of the records. Plain file work, synchronous, no state of its
// own beyond where the folder is; the lists themselves live in the model.
//
// Reads never fail: a missing file reads as empty. A file that exists but
// be decoded is moved aside (".corrupt-<UTC time>") so the
// next write cannot destroy what it held; "samples.json", "tape.json" and
// "slot-notes.json" then start with the entries read before the damage,
// written back at once, the others empty.
// Writes are atomic (0600 files in a 0700 folder) and report only whether
// they happened; a failed write leaves the previous file.
//
// A fileName that comes from a record is used for a file operation only when
// it is a bare name (stillPath); everything else is refused quietly.
class StillStore {
public:
    static inline const QString samplesFile = QStringLiteral("samples.json");
    static inline const QString tapeFile = QStringLiteral("tape.json");
    static inline const QString summariesFile = QStringLiteral("summaries.json");
    static inline const QString slotNotesFile = QStringLiteral("slot-notes.json");
    static inline const QString privacyFile = QStringLiteral("privacy.json");
    static inline const QString legacyEventsFile = QStringLiteral("events.json");
    static inline const QString stillsFolderName = QStringLiteral("stills");
    static inline const QString samplesJournalFile = QStringLiteral("samples.journal");
    static inline const QString tapeJournalFile = QStringLiteral("tape.journal");
    // A journal is folded into its file once it holds this much, or once its
    // oldest line is this old (and at quit).
    static constexpr qint64 journalCompactionBytes = 1'000'000;
    static constexpr double journalCompactionSeconds = 3600;
    // The most of each support file that is ever read: far above what it can
    // honestly hold, so a larger one (damaged, or planted) is set aside
    // unread. "samples.json" and "tape.json" are read in pieces, a record at
    // a time, so a sound one is read whatever its size up to the first bound
    // (decades of records); one that must be read whole to keep what comes
    // before its damage, only up to the second.
    static qint64 maxFileBytes(const QString &name);
    static qint64 maxWholeFileBytes(const QString &name);
    // Preference set once the legacy tape file has been dealt with.
    static inline const QString didMigrateKey = QStringLiteral("didMigratePlanToEvents");

    StillStore(SupportFolderLocation location, Clock &clock, UserDefaults &defaults);
    ~StillStore();
    StillStore(const StillStore &) = delete;
    StillStore &operator=(const StillStore &) = delete;

    // Both are created (0700, with missing parents) on every call; a failure
    // to create them is ignored and the path is returned all the same. Safe
    // to call from any thread.
    QString supportFolder() const;
    QString stillsFolder() const;
    // A file of the support folder by its name ("samples.json", ...).
    QString supportFilePath(const QString &name) const;
    // The names of every file of records and journal in the support folder.
    static QStringList recordFileNames();

    // The path of a still's file, or none when `fileName` is not a bare name
    // (empty, ".", "..", or holding "/" or NUL). The one gate between a
    // stored fileName and the file system.
    std::optional<QString> stillPath(const QString &fileName) const;

    // --- JSON files ---
    // The writes of stills and tape events first wait for the file's
    // background writes, so they never land before an older content.
    bool writeJSON(const QList<StillSample> &samples, const QString &path) const;
    bool writeJSON(const QList<TapeEvent> &events, const QString &path) const;
    bool writeJSON(const QList<PrivacyExclusion> &exclusions, const QString &path) const;
    bool writeJSON(const SlotNotes &notes, const QString &path) const;
    // Writes the program's notes, `ours`, to "slot-notes.json" without
    // undoing what changed in the file outside the program since `saved`
    // (what it held when last read or written here): the file is read again
    // and merged (mergeSlotNotes). The file's text of a note both changed is
    // kept in a copy of the file beside it, with a log line. A missing or
    // unreadable file counts as unchanged; a damaged one goes aside as at
    // start-up.
    SlotNotesSave saveSlotNotes(const SlotNotes &ours, const SlotNotes &saved) const;

    // Hands the list (an implicitly shared copy, so nothing is copied now) to
    // the file's background writer and returns at once. Writes of one file
    // keep their order, and a write not started yet gives way to a newer one.
    void writeJSONInBackground(const QList<StillSample> &samples, const QString &path);
    void writeJSONInBackground(const QList<TapeEvent> &events, const QString &path);
    // Waits until every background write handed over so far has finished;
    // the destructor does the same.
    void flush();

    // --- Journals of "samples.json" and "tape.json" ---
    // A new record, or the removal of records, as one synced journal line.
    // False when the line could not be written (the next compaction still
    // stores the list as it is in memory).
    bool journalSample(const StillSample &sample);
    bool journalRemovedSamples(const QList<QUuid> &ids);
    // The same for the tape, whose lines nothing waits for: they are written
    // on a thread of their own, in the order handed over (a failure is
    // logged there), and flush() waits for them.
    void journalTapeEvent(const TapeEvent &event);
    void journalRemovedTapeEvents(const QList<QUuid> &ids);
    // Whether the journal has outgrown its bound since the last compaction.
    bool samplesCompactionDue() const;
    bool tapeCompactionDue() const;
    // Whether the journal holds lines not yet folded into the file.
    bool samplesJournalPending() const;
    bool tapeJournalPending() const;
    // Every change of the stills list, so that a compaction of
    // "samples.json" copies the records the file already holds instead of
    // writing them out again.
    void samplesChanged(const StillsChange &change) { m_samplesLayout.stillsChanged(change); }
    // Records the compactions of "samples.json" wrote out and copied so far.
    WrittenRecordFile::Counts samplesFoldCounts() const { return m_samplesFile.counts(); }
    // Rewrites the whole file from the list on its writer thread, then drops
    // the journal lines the list covers. The list must hold every record
    // journalled so far.
    void compactSamplesInBackground(const QList<StillSample> &samples);
    void compactTapeInBackground(const QList<TapeEvent> &events);
    // The same, on this thread, once earlier background writes are done.
    bool compactSamples(const QList<StillSample> &samples);
    bool compactTape(const QList<TapeEvent> &events);

    // The start-up loads; empty when missing or unreadable, what comes before
    // the damage when undecodable.
    // Stills and tape events: the file, then its journal replayed over it; a
    // journal that held anything is folded into the file at once (a journal
    // line that does not decode is then kept aside).
    QList<StillSample> loadSamples();
    QList<TapeEvent> loadTape();
    QList<SlotSummary> loadSummaries() const;
    SlotNotes loadSlotNotes() const;

    // What "privacy.json" holds: missing, corrupt (kept aside) or a list.
    // Which exclusions apply in each case is the exclusion registry's rule.
    StoredExclusions loadPrivacyExclusionsFile() const;

    // Moves the legacy "events.json" into "tape.json", once in the life of
    // the preferences: the flag is set before anything else. Nothing happens
    // when "tape.json" exists or "events.json" is missing or undecodable.
    // "events.json" is deleted only after "tape.json" was written.
    void migrateEventsToTape();

    // --- Still files ---

    // Writes a new still's JPEG under a name made from the clock's current
    // time and `appName`; a name already taken gets "-2", "-3", ... before
    // ".jpg", so no still overwrites another. Gives the file name, or none
    // when the write failed (logged once per reason; nothing is left behind).
    std::optional<QString> writeStillFile(const QByteArray &data, const QString &appName);

    // The file work of storing a new still, which may run on another thread:
    // writes `data` under a name made from `record`'s time and app (as
    // writeStillFile does), sets `record.fileName` to it and
    // `record.capturedAt` to the clock's time once that file is written, and
    // journals the record. Nothing is left behind when either write fails.
    // Touches none of this store's bookkeeping: stillWritten does that, on
    // the store's thread, with what this gave. Between beginStillWrite and stillWritten
    // a compaction leaves the journal's later lines in place, since the
    // still's line may be there before its record is in the list compacted.
    // One still at a time.
    StillWrite writeStill(const QByteArray &data, StillSample &record);
    void beginStillWrite();
    // True when the still is stored.
    bool stillWritten(const StillWrite &write, const StillSample &record);

    // Whether a damaged "samples.json" or "samples.journal" is kept aside in
    // the support folder: the records it held may name still files.
    bool keepsDamagedStillRecords() const;

    // The still files this store knows of and their times, for the pruning.
    StillFileList &stillFiles() { return m_stillFiles; }

    // The record of a still just written as `fileName`: a new id, capturedAt
    // read from the clock now, the current encoding mark.
    StillSample makeStillRecord(const QString &fileName, const FrontmostInfo &front,
                                const CapturedJPEG &capture) const;

    // Deletes the stills' files; refused names and failures are ignored.
    // Only regular files are deleted, never folders or symbolic links.
    void deleteStillFiles(const QStringList &fileNames);

    // Deletes every regular, non-hidden file directly in the stills folder
    // whose modification time is before now - period, and gives the names
    // it tried (deleted or not). Files whose time cannot be read stay, and
    // so do folders and symbolic links. A folder that cannot be listed
    // gives an empty set. Uses the list of still files while it is current,
    // else lists the folder (here, on this thread) and keeps what it found.
    QSet<QString> deleteExpiredStills(Date now, double periodSeconds);

    // Rewrites a still in place at most storedStillMaxWidth wide at
    // storedStillJPEGQuality. A missing file, a refused name or any failure
    // leaves the file as it was. An already narrow still is re-encoded too.
    void recompressStill(const QString &fileName);

    // The same rewrite from `image`, the pixels the still's file was just
    // encoded from, so the file need not be decoded again. A missing file, a
    // refused name, a null image or any failure leaves the file as it was.
    void writeReencodedStill(const QString &fileName, const QImage &image);

private:
    enum class FileState { missing, corrupt, forbidden, loaded };
    template <typename T> struct Loaded {
        FileState state = FileState::missing;
        T value{};
    };
    // Reads and decodes one support file. A file that is there but cannot be
    // read or decoded is kept aside (and says so in the log) and comes back
    // corrupt with what `salvage` reads of it before the damage. A file this
    // user may not open is no damaged one: it stays, and comes back forbidden
    // and empty.
    template <typename T, typename Decode, typename Salvage>
    Loaded<T> loadFile(const QString &name, Decode decode, Salvage salvage) const;
    // A large record file read and decoded a piece at a time, so its text
    // never sits in memory whole; falls back to loadFile for anything but a
    // plain, well-formed file.
    template <typename T, typename Decode, typename Salvage>
    Loaded<QList<T>> loadRecordFile(const QString &name, Decode decode, Salvage salvage) const;

    // stillPath, when it names a regular file (not a link) that exists.
    std::optional<QString> existingStillPath(const QString &fileName) const;
    // Writes `image` over the still `fileName` at `path` in the stored form.
    void rewriteStill(const QString &fileName, const QString &path, const QImage &image);

    // A record file with its journal and what was journalled since the last
    // compaction.
    struct JournaledFile {
        JournaledFile(const QString &journalPath, const QString &filePath)
            : journal(journalPath), appends(QStringLiteral("a line of ") + journalPath), compactions(filePath) {}
        RecordJournal journal;
        qint64 bytesSinceCompaction = 0;
        std::optional<Date> firstLineSinceCompaction;
        // Failed appends and failed compactions on this thread, logged once
        // per reason (a background compaction logs through its writer).
        WriteFailureLog appends;
        WriteFailureLog compactions;
        // Where a compaction stops while a still is written on another thread.
        std::optional<qint64> heldMark;
        // Where a compaction may cut the journal now.
        qint64 compactionMark() const { return heldMark.value_or(journal.endMark()); }
    };
    // The bookkeeping of a line written to `file`'s journal.
    void noteJournalled(JournaledFile &file, qint64 lineBytes);
    bool journal(JournaledFile &file, const QByteArray &line);
    bool compactionDue(const JournaledFile &file) const;
    void compactInBackground(JournaledFile &file, const QString &name, std::function<bool(const QString &)> write);
    bool compactNow(JournaledFile &file, const QString &name, const std::function<bool(const QString &)> &write);
    // Writes the stills to the path given, copying what it can from the file.
    std::function<bool(const QString &)> samplesWrite(const QList<StillSample> &samples);
    // The journal replayed over the records read from the file; the file is
    // rewritten when the journal held anything or the file was damaged.
    template <typename T>
    QList<T> replayJournalOver(JournaledFile &file, QList<T> records, const QString &name, bool fileWasDamaged);

    BackgroundFileWriter &backgroundWriter(const QString &path);
    // Waits for the background writes of `path`, if it has any.
    void waitForBackgroundWrites(const QString &path) const;

    SupportFolderLocation m_location;
    Clock &m_clock;
    UserDefaults &m_defaults;
    StillFileList m_stillFiles;
    // Before the writers: a writer's compaction cuts its journal.
    JournaledFile m_samplesJournal;
    JournaledFile m_tapeJournal;
    // Where the records of "samples.json" stand: the list's side (caller's
    // thread) and the written file's (its writer thread). Before the writers.
    RecordFileLayout m_samplesLayout;
    WrittenRecordFile m_samplesFile;
    // Failed still writes, logged once per reason; caller's thread only.
    WriteFailureLog m_stillWrites{QStringLiteral("a still")};
    // Stills between beginStillWrite and stillWritten.
    int m_stillWritesUnderway = 0;
    // Created on the first background write of each file; caller's thread only.
    std::map<QString, std::unique_ptr<BackgroundFileWriter>> m_writers;
    // Writes the tape's journal lines, one at a time; before the journals
    // and writers, so it ends first.
    std::unique_ptr<QThreadPool> m_tapeLines;
    void journalTapeLine(QByteArray line);
};

} // namespace velmora
