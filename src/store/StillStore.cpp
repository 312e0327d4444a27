#include "store/StillStore.h"

#include "core/RecordArrayPieces.h"

#include "store/BackgroundFileWriter.h"
#include "core/Iso8601.h"
#include "core/RecordJson.h"
#include "core/RecordJsonWriter.h"
#include "core/RecordSalvage.h"
#include "store/JpegEncoding.h"
#include "store/StillFileRead.h"
#include "platform/Clock.h"
#include "platform/FileSafety.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Streams the records into the file, so the whole text never sits in memory.
template <typename T>
bool writeRecords(const QList<T> &records, const QString &path) {
    return writeFileAtomically(path, [&records](QIODevice &out) {
        RecordArrayWriter writer(
            [&out](QByteArrayView chunk) { return out.write(chunk.data(), chunk.size()) == chunk.size(); });
        for (const T &record : records)
            writer.append(record);
        return writer.finish();
    });
}

bool isSymLinkOrMissingFile(const QFileInfo &info) { return info.isSymLink() || !info.isFile(); }

std::optional<SlotNotes> decodeSlotNotes(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    SlotNotes notes;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        notes.insert(it.key(), it.value().toString());
    }
    return notes;
}

SlotNotes salvageSlotNotes(QByteArrayView json) {
    return salvageEntries<SlotNotes>(json, '{', &decodeSlotNotes);
}

// Files that nothing is read back from when damaged.
template <typename T> T nothingToSalvage(QByteArrayView) { return T{}; }

} // namespace

std::optional<double> retentionPeriodSeconds(StillRetention retention) {
    if (retention == StillRetention::forever)
        return std::nullopt;
    return rawValue(retention) * 3600.0;
}

StillStore::StillStore(SupportFolderLocation location, Clock &clock, UserDefaults &defaults)
    : m_location(std::move(location)), m_clock(clock), m_defaults(defaults),
      m_samplesJournal(supportFilePath(samplesJournalFile), supportFilePath(samplesFile)),
      m_tapeJournal(supportFilePath(tapeJournalFile), supportFilePath(tapeFile)),
      m_tapeLines(std::make_unique<QThreadPool>()) {
    m_tapeLines->setMaxThreadCount(1);
}

StillStore::~StillStore() = default;

QString StillStore::supportFolder() const { return m_location.path(); }

QString StillStore::stillsFolder() const { return m_location.subfolder(stillsFolderName); }

QString StillStore::supportFilePath(const QString &name) const { return supportFolder() + QLatin1Char('/') + name; }

qint64 StillStore::maxFileBytes(const QString &name) {
    // A record takes some hundreds of bytes; a still every 30 s, day and
    // night, is 1.5 MB of records a day: a lifetime under 64 GiB.
    if (name == samplesFile || name == tapeFile)
        return qint64(64) << 30;
    return maxWholeFileBytes(name);
}

qint64 StillStore::maxWholeFileBytes(const QString &name) {
    if (name == samplesJournalFile || name == tapeJournalFile)
        return RecordJournal::maxBytes;
    // A handful of apps and windows.
    if (name == privacyFile)
        return qint64(4) << 20;
    // Records, summaries and notes read whole: years of them.
    return qint64(512) << 20;
}

QStringList StillStore::recordFileNames() {
    return {samplesFile,  samplesJournalFile, tapeFile,         tapeJournalFile,
            summariesFile, slotNotesFile,     privacyFile,      legacyEventsFile};
}

std::optional<QString> StillStore::stillPath(const QString &fileName) const {
    if (!isBareFileName(fileName))
        return std::nullopt;
    return stillsFolder() + QLatin1Char('/') + fileName;
}

// --- JSON files ---

bool StillStore::writeJSON(const QList<StillSample> &samples, const QString &path) const {
    waitForBackgroundWrites(path);
    return writeRecords(samples, path);
}

bool StillStore::writeJSON(const QList<TapeEvent> &events, const QString &path) const {
    waitForBackgroundWrites(path);
    return writeRecords(events, path);
}

bool StillStore::writeJSON(const QList<PrivacyExclusion> &exclusions, const QString &path) const {
    return writeFileAtomically(path, encodePrivacyExclusions(exclusions));
}

namespace {

QByteArray encodeSlotNotes(const SlotNotes &notes) {
    QJsonObject object;
    for (auto it = notes.begin(); it != notes.end(); ++it)
        object.insert(it.key(), it.value());
    return encodeJsonDocument(object);
}

// Every focus loss of a note field commits its note, mostly unchanged: a
// file that holds these very bytes is on disk already, and a synced rewrite
// can wait tens of milliseconds on a busy disk.
bool writeUnlessHeld(const QString &path, const QByteArray &data, const RegularFileRead &current) {
    if (current.outcome == RegularFileRead::Outcome::read && current.data == data)
        return true;
    return writeFileAtomically(path, data);
}

} // namespace

bool StillStore::writeJSON(const SlotNotes &notes, const QString &path) const {
    return writeUnlessHeld(path, encodeSlotNotes(notes), readRegularFile(path, maxWholeFileBytes(slotNotesFile)));
}

SlotNotesSave StillStore::saveSlotNotes(const SlotNotes &ours, const SlotNotes &saved) const {
    const QString path = supportFilePath(slotNotesFile);
    const RegularFileRead current = readRegularFile(path, maxWholeFileBytes(slotNotesFile));
    // Missing, not ours to read, or gone aside below: nothing is known to
    // have changed outside.
    SlotNotes theirs = saved;
    if (current.outcome == RegularFileRead::Outcome::read) {
        if (std::optional<SlotNotes> decoded = decodeSlotNotes(current.data))
            theirs = std::move(*decoded);
        else
            keepDamagedFileAside(path, QStringLiteral("the notes in memory are written in its place"));
    } else if (current.outcome == RegularFileRead::Outcome::notRegular ||
               current.outcome == RegularFileRead::Outcome::tooLarge) {
        keepDamagedFileAside(path, unreadFileReason(current) +
                                       QStringLiteral("; the notes in memory are written in its place"));
    }
    SlotNotesMerge merge = mergeSlotNotes(saved, ours, theirs);
    if (!merge.conflicts.isEmpty()) {
        const QString copy = keepCopyAside(path, current.data, QStringLiteral("conflict"));
        qWarning("%lld note(s) were changed both here and in %s; the notes typed here are kept, %s",
                 qlonglong(merge.conflicts.size()), qUtf8Printable(path),
                 copy.isEmpty() ? "the file's could not be kept aside"
                                : qUtf8Printable(QStringLiteral("the file's are kept in ") + copy));
    }
    const bool written = writeUnlessHeld(path, encodeSlotNotes(merge.notes), current);
    return {merge.notes, written ? merge.notes : theirs};
}

void StillStore::writeJSONInBackground(const QList<StillSample> &samples, const QString &path) {
    backgroundWriter(path).submit([samples](const QString &target) { return writeRecords(samples, target); });
}

void StillStore::writeJSONInBackground(const QList<TapeEvent> &events, const QString &path) {
    backgroundWriter(path).submit([events](const QString &target) { return writeRecords(events, target); });
}

void StillStore::flush() {
    m_tapeLines->waitForDone();
    for (auto &[path, writer] : m_writers)
        writer->flush();
}

BackgroundFileWriter &StillStore::backgroundWriter(const QString &path) {
    std::unique_ptr<BackgroundFileWriter> &writer = m_writers[path];
    if (!writer)
        writer = std::make_unique<BackgroundFileWriter>(path);
    return *writer;
}

void StillStore::waitForBackgroundWrites(const QString &path) const {
    const auto it = m_writers.find(path);
    if (it != m_writers.end())
        it->second->flush();
}

template <typename T, typename Decode, typename Salvage>
StillStore::Loaded<T> StillStore::loadFile(const QString &name, Decode decode, Salvage salvage) const {
    const QString path = supportFilePath(name);
    // A link or FIFO in our file's place is set aside like a damaged file:
    // never followed, never waited on.
    const RegularFileRead file = readRegularFile(path, maxWholeFileBytes(name));
    if (file.outcome == RegularFileRead::Outcome::missing)
        return {};
    // Left by a run as another user: what it holds is the user's all the same.
    if (file.outcome == RegularFileRead::Outcome::forbidden)
        return {FileState::forbidden, T{}};
    std::optional<T> decoded;
    if (file.outcome == RegularFileRead::Outcome::read)
        decoded = decode(file.data);
    if (decoded)
        return {FileState::loaded, std::move(*decoded)};
    // What the file holds before its damage is kept; the whole file goes
    // aside all the same, for whatever came after.
    const bool read = file.outcome == RegularFileRead::Outcome::read;
    T salvaged = read ? salvage(file.data) : T{};
    keepDamagedFileAside(path, !read                ? unreadFileReason(file) + QStringLiteral("; the program starts without it")
                               : salvaged.isEmpty() ? QStringLiteral("nothing in it could be read")
                                                    : QStringLiteral("the %1 entries before the damage were kept")
                                                          .arg(salvaged.size()));
    return {FileState::corrupt, std::move(salvaged)};
}

template <typename T, typename Decode, typename Salvage>
StillStore::Loaded<QList<T>> StillStore::loadRecordFile(const QString &name, Decode decode, Salvage salvage) const {
    // Large enough that a piece's decoding outweighs its bookkeeping, small
    // beside a month of records.
    constexpr qsizetype pieceBytes = 1 << 20;
    QList<T> records;
    RecordArrayPieces pieces;
    qint64 fileSize = 0;
    const auto outcome = readRegularFileInPieces(
        supportFilePath(name), maxFileBytes(name), pieceBytes,
        [&](QByteArrayView piece) {
            const QByteArray run = pieces.take(piece);
            if (pieces.failed())
                return false;
            if (run.isEmpty())
                return true;
            std::optional<QList<T>> decoded = decode(run);
            if (!decoded)
                return false;
            if (records.isEmpty()) {
                // Room for the whole file at this run's density, so the list
                // is not moved as it grows.
                const double perByte = double(decoded->size()) / double(std::max<qsizetype>(run.size(), 1));
                records.reserve(qsizetype(perByte * double(fileSize) * 1.05) + decoded->size());
            }
            records.append(std::move(*decoded));
            return true;
        },
        &fileSize);
    if (outcome == RegularFileRead::Outcome::missing)
        return {};
    if (outcome == RegularFileRead::Outcome::read && pieces.finish())
        return {FileState::loaded, std::move(records)};
    // Damaged, or not ours to read this way: the whole file, as it always was
    // read, decides.
    records = {};
    return loadFile<QList<T>>(name, decode, salvage);
}

QList<StillSample> StillStore::loadSamples() {
    Loaded<QList<StillSample>> loaded =
        loadRecordFile<StillSample>(samplesFile, &decodeStillSamples, &salvageStillSamples);
    return replayJournalOver(m_samplesJournal, std::move(loaded.value), samplesFile,
                             loaded.state == FileState::corrupt);
}

QList<TapeEvent> StillStore::loadTape() {
    Loaded<QList<TapeEvent>> loaded = loadRecordFile<TapeEvent>(tapeFile, &decodeTapeEvents, &salvageTapeEvents);
    return replayJournalOver(m_tapeJournal, std::move(loaded.value), tapeFile, loaded.state == FileState::corrupt);
}

template <typename T>
QList<T> StillStore::replayJournalOver(JournaledFile &file, QList<T> records, const QString &name,
                                      bool fileWasDamaged) {
    const RecordJournal::Contents contents = file.journal.read();
    if (contents.lines.isEmpty()) {
        // What was read from a damaged file becomes the file, so the next
        // start finds a sound one.
        if (fileWasDamaged && !records.isEmpty())
            writeRecords(records, supportFilePath(name));
        return records;
    }
    const JournalReplay replayed = replayJournal(records, contents.lines);
    // Start with an empty journal: fold it into the file now. A damaged line
    // goes aside with its journal once the file holds the rest.
    if (writeRecords(records, supportFilePath(name))) {
        if (replayed.undecodable > 0)
            file.journal.keepAside();
        else
            file.journal.dropThrough(file.journal.endMark());
    }
    return records;
}

// --- Journals ---

bool StillStore::journal(JournaledFile &file, const QByteArray &line) {
    if (!file.journal.append(line)) {
        file.appends.failed(errno);
        return false;
    }
    noteJournalled(file, line.size() + 1);
    return true;
}

void StillStore::noteJournalled(JournaledFile &file, qint64 lineBytes) {
    file.appends.succeeded();
    file.bytesSinceCompaction += lineBytes;
    if (!file.firstLineSinceCompaction)
        file.firstLineSinceCompaction = m_clock.now();
}

bool StillStore::journalSample(const StillSample &sample) { return journal(m_samplesJournal, journalLine(sample)); }

void StillStore::journalTapeEvent(const TapeEvent &event) { journalTapeLine(journalLine(event)); }

void StillStore::journalTapeLine(QByteArray line) {
    // A synced line may wait for a busy disk for tens of milliseconds. It is
    // counted now, so the compaction it brings is decided here; a line that
    // fails holds what the list, which the next compaction stores, holds
    // already. A compaction handed over meanwhile cuts the journal where it
    // ends then, so the line stays until the next one.
    JournaledFile &file = m_tapeJournal;
    file.bytesSinceCompaction += line.size() + 1;
    if (!file.firstLineSinceCompaction)
        file.firstLineSinceCompaction = m_clock.now();
    m_tapeLines->start([&file, line = std::move(line)] {
        if (file.journal.append(line))
            file.appends.succeeded();
        else
            file.appends.failed(errno);
    });
}

bool StillStore::journalRemovedSamples(const QList<QUuid> &ids) {
    return ids.isEmpty() || journal(m_samplesJournal, removalJournalLine(ids));
}

void StillStore::journalRemovedTapeEvents(const QList<QUuid> &ids) {
    if (!ids.isEmpty())
        journalTapeLine(removalJournalLine(ids));
}

bool StillStore::compactionDue(const JournaledFile &file) const {
    if (file.bytesSinceCompaction >= journalCompactionBytes)
        return true;
    // Either way round: a clock set back must not hold the file back forever.
    return file.firstLineSinceCompaction &&
           std::abs(m_clock.now().timeIntervalSince(*file.firstLineSinceCompaction)) >= journalCompactionSeconds;
}

bool StillStore::samplesCompactionDue() const { return compactionDue(m_samplesJournal); }
bool StillStore::tapeCompactionDue() const { return compactionDue(m_tapeJournal); }
bool StillStore::samplesJournalPending() const { return m_samplesJournal.bytesSinceCompaction > 0; }
bool StillStore::tapeJournalPending() const { return m_tapeJournal.bytesSinceCompaction > 0; }

void StillStore::compactInBackground(JournaledFile &file, const QString &name, std::function<bool(const QString &)> write) {
    // Everything journalled up to here is in what `write` writes; lines
    // appended while the file is written stay for the next compaction.
    const qint64 mark = file.compactionMark();
    file.bytesSinceCompaction = 0;
    file.firstLineSinceCompaction.reset();
    RecordJournal *journal = &file.journal;
    backgroundWriter(supportFilePath(name)).submit([write = std::move(write), journal, mark](const QString &target) {
        return write(target) && journal->dropThrough(mark);
    });
}

bool StillStore::compactNow(JournaledFile &file, const QString &name, const std::function<bool(const QString &)> &write) {
    const QString path = supportFilePath(name);
    waitForBackgroundWrites(path);
    const qint64 mark = file.compactionMark();
    if (!write(path) || !file.journal.dropThrough(mark)) {
        file.compactions.failed(errno);
        return false;
    }
    file.compactions.succeeded();
    file.bytesSinceCompaction = 0;
    file.firstLineSinceCompaction.reset();
    return true;
}

std::function<bool(const QString &)> StillStore::samplesWrite(const QList<StillSample> &samples) {
    // The plan is made now, against the list as it is now; the list goes
    // along as an implicitly shared copy.
    return [samples, written = &m_samplesFile, plan = m_samplesLayout.plan(samples.size())](const QString &target) {
        return written->write(target, samples, plan);
    };
}

void StillStore::compactSamplesInBackground(const QList<StillSample> &samples) {
    compactInBackground(m_samplesJournal, samplesFile, samplesWrite(samples));
}

void StillStore::compactTapeInBackground(const QList<TapeEvent> &events) {
    compactInBackground(m_tapeJournal, tapeFile,
                        [events](const QString &target) { return writeRecords(events, target); });
}

bool StillStore::compactSamples(const QList<StillSample> &samples) {
    return compactNow(m_samplesJournal, samplesFile, samplesWrite(samples));
}

bool StillStore::compactTape(const QList<TapeEvent> &events) {
    m_tapeLines->waitForDone();
    return compactNow(m_tapeJournal, tapeFile, [&events](const QString &target) { return writeRecords(events, target); });
}

QList<SlotSummary> StillStore::loadSummaries() const {
    return loadFile<QList<SlotSummary>>(summariesFile, &decodeSlotSummaries, &nothingToSalvage<QList<SlotSummary>>)
        .value;
}

SlotNotes StillStore::loadSlotNotes() const {
    Loaded<SlotNotes> loaded = loadFile<SlotNotes>(slotNotesFile, &decodeSlotNotes, &salvageSlotNotes);
    if (loaded.state == FileState::corrupt && !loaded.value.isEmpty())
        writeJSON(loaded.value, supportFilePath(slotNotesFile));
    return loaded.value;
}

StoredExclusions StillStore::loadPrivacyExclusionsFile() const {
    Loaded<QList<PrivacyExclusion>> loaded =
        loadFile<QList<PrivacyExclusion>>(privacyFile, &decodePrivacyExclusions,
                                          &nothingToSalvage<QList<PrivacyExclusion>>);
    StoredExclusions result;
    switch (loaded.state) {
    case FileState::missing: result.state = StoredExclusions::State::missing; break;
    // Unknown exclusions: nothing may count as allowed.
    case FileState::corrupt:
    case FileState::forbidden: result.state = StoredExclusions::State::corrupt; break;
    case FileState::loaded: result.state = StoredExclusions::State::loaded; break;
    }
    result.list = std::move(loaded.value);
    return result;
}

void StillStore::migrateEventsToTape() {
    if (m_defaults.boolValue(didMigrateKey).value_or(false))
        return;
    m_defaults.set(didMigrateKey, true);

    const QFileInfo tape(supportFilePath(tapeFile));
    if (tape.exists() || tape.isSymLink())
        return;
    const QString eventsPath = supportFilePath(legacyEventsFile);
    const RegularFileRead events = readRegularFile(eventsPath, maxWholeFileBytes(tapeFile));
    if (events.outcome != RegularFileRead::Outcome::read)
        return;
    const std::optional<QList<TapeEvent>> decoded = decodeTapeEvents(events.data);
    if (!decoded)
        return;
    // Without a written "tape.json" the legacy file is the only copy.
    if (writeJSON(*decoded, tape.filePath()))
        QFile::remove(eventsPath);
}

// --- Still files ---

namespace {

struct NewStillFile {
    std::optional<QString> name;
    int error = 0;
};

// Writes a new still's file into `folder` under a name made from `at` and
// `appName`; a name already taken gets "-2", "-3", ... before ".jpg", so no
// still overwrites another. Touches nothing but the folder.
NewStillFile writeNewStillFile(const QString &folder, const QByteArray &data, Date at, const QString &appName) {
    // Two stills of one app within the same second would share a name.
    for (int n = 1; n <= maxStillNameCopies; ++n) {
        const QString name = stillFileName(at, appName, n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QFileInfo target(folder + QLatin1Char('/') + name);
        if (target.exists() || target.isSymLink())
            continue;
        if (!writeFileAtomically(target.filePath(), data))
            return {std::nullopt, errno};
        return {name, 0};
    }
    return {std::nullopt, EEXIST};
}

// Deletes the named regular files of the stills folder; refused names,
// links and failures are passed over.
void removeStillFiles(const QString &stillsFolder, const QStringList &fileNames);

} // namespace

std::optional<QString> StillStore::writeStillFile(const QByteArray &data, const QString &appName) {
    const QString folder = stillsFolder();
    const NewStillFile file = writeNewStillFile(folder, data, m_clock.now(), appName);
    if (!file.name) {
        m_stillWrites.failed(file.error);
        return std::nullopt;
    }
    m_stillWrites.succeeded();
    m_stillFiles.noteWritten(folder, *file.name, true);
    return file.name;
}

StillWrite StillStore::writeStill(const QByteArray &data, StillSample &record) {
    StillWrite result;
    const QString folder = stillsFolder();
    const NewStillFile file = writeNewStillFile(folder, data, record.capturedAt, record.appName);
    if (!file.name) {
        result.error = file.error;
        return result;
    }
    result.fileWritten = true;
    record.setFileName(*file.name);
    // The name keeps the time the still was taken; the record has the time
    // its file was safely written.
    record.capturedAt = m_clock.now();
    const QByteArray line = journalLine(record);
    // A still without its record would outlive every quit: it goes.
    if (!m_samplesJournal.journal.append(line)) {
        result.error = errno;
        removeStillFiles(folder, {*file.name});
        return result;
    }
    result.lineBytes = line.size() + 1;
    result.stored = true;
    return result;
}

void StillStore::beginStillWrite() {
    if (m_stillWritesUnderway++ == 0)
        m_samplesJournal.heldMark = m_samplesJournal.journal.endMark();
}

bool StillStore::stillWritten(const StillWrite &write, const StillSample &record) {
    if (m_stillWritesUnderway > 0 && --m_stillWritesUnderway == 0)
        m_samplesJournal.heldMark.reset();
    if (!write.fileWritten) {
        m_stillWrites.failed(write.error);
        return false;
    }
    m_stillWrites.succeeded();
    if (!write.stored) {
        m_samplesJournal.appends.failed(write.error);
        return false;
    }
    m_stillFiles.noteWritten(stillsFolder(), record.fileName(), true);
    noteJournalled(m_samplesJournal, write.lineBytes);
    return true;
}

bool StillStore::keepsDamagedStillRecords() const {
    const QStringList aside = QDir(supportFolder())
                                  .entryList({samplesFile + QStringLiteral(".corrupt-*"),
                                              samplesJournalFile + QStringLiteral(".corrupt-*")},
                                             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    return !aside.isEmpty();
}

StillSample StillStore::makeStillRecord(const QString &fileName, const FrontmostInfo &front,
                                        const CapturedJPEG &capture) const {
    StillSample sample;
    sample.id = QUuid::createUuid();
    sample.capturedAt = m_clock.now();
    sample.appName = front.appName;
    sample.bundleID = front.bundleID;
    sample.windowTitle = front.windowTitle;
    sample.setFileName(fileName);
    sample.didVisionSummarize = true;
    sample.summaryRevision = StillSample::currentSummaryRevision;
    sample.isWallpaperOnly = capture.isWallpaperOnly;
    return sample;
}

namespace {

// The stills folder itself, opened without following a link in its place.
DIR *openStillsFolder(const QString &stillsFolder) {
    const int fd = ::open(QFile::encodeName(stillsFolder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR *folder = ::fdopendir(fd);
    if (!folder)
        ::close(fd);
    return folder;
}

} // namespace

void StillStore::deleteStillFiles(const QStringList &fileNames) {
    if (fileNames.isEmpty())
        return;
    m_stillFiles.forget(fileNames);
    removeStillFiles(stillsFolder(), fileNames);
}

namespace {

void removeStillFiles(const QString &stillsFolder, const QStringList &fileNames) {
    DIR *folder = openStillsFolder(stillsFolder);
    if (!folder)
        return;
    const int folderFd = ::dirfd(folder);
    for (const QString &name : fileNames) {
        if (!isBareFileName(name))
            continue;
        const QByteArray entry = QFile::encodeName(name);
        struct stat info;
        if (::fstatat(folderFd, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        ::unlinkat(folderFd, entry.constData(), 0);
    }
    ::closedir(folder);
}

} // namespace

QSet<QString> StillStore::deleteExpiredStills(Date now, double periodSeconds) {
    QSet<QString> removed;
    if (m_stillFiles.isCurrent()) {
        removed = m_stillFiles.pruneExpired(stillsFolder(), now, periodSeconds);
        if (m_stillFiles.isCurrent())
            return removed;
        // A file changed behind our back: the folder decides.
    }
    const quint64 ticket = m_stillFiles.beginListing();
    StillFolderListing listing = listAndPruneStillsFolder(stillsFolder(), now, periodSeconds);
    if (listing.listed)
        m_stillFiles.adoptListing(ticket, std::move(listing.kept));
    return removed.unite(listing.removed);
}

QSet<QString> deleteExpiredStillsIn(const QString &stillsFolder, Date now, double periodSeconds) {
    return listAndPruneStillsFolder(stillsFolder, now, periodSeconds).removed;
}

std::optional<QString> StillStore::existingStillPath(const QString &fileName) const {
    const std::optional<QString> path = stillPath(fileName);
    if (!path || isSymLinkOrMissingFile(QFileInfo(*path)))
        return std::nullopt;
    return path;
}

void StillStore::recompressStill(const QString &fileName) {
    const std::optional<QString> path = existingStillPath(fileName);
    if (!path)
        return;
    const std::unique_ptr<QFile> file = openStillFile(*path);
    if (!file)
        return;
    QImageReader reader(file.get());
    // Let the decoder shrink while it reads; the encoding's scale settles the
    // exact size either way.
    const QSize size = reader.size();
    if (size.isValid()) {
        const QSize target = downscaledSize(size, storedStillMaxWidth);
        if (target != size)
            reader.setScaledSize(target);
    }
    const QImage image = reader.read();
    if (image.isNull())
        return;
    rewriteStill(fileName, *path, image);
}

void StillStore::writeReencodedStill(const QString &fileName, const QImage &image) {
    const std::optional<QString> path = existingStillPath(fileName);
    if (!path || image.isNull())
        return;
    rewriteStill(fileName, *path, image);
}

void StillStore::rewriteStill(const QString &fileName, const QString &path, const QImage &image) {
    const std::optional<QByteArray> bytes =
        encodeDownscaledJPEG(image, storedStillMaxWidth, storedStillJPEGQuality);
    if (!bytes)
        return;
    // The rewrite gives the file a new time, which the pruning ages it by.
    if (writeFileAtomically(path, *bytes))
        m_stillFiles.noteWritten(stillsFolder(), fileName, false);
}

} // namespace velmora
