#include "store/StillStore.h"

#include "store/BackgroundFileWriter.h"
#include "core/Iso8601.h"
#include "core/RecordJson.h"
#include "core/RecordJsonWriter.h"
#include "store/JpegEncoding.h"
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

} // namespace

std::optional<double> retentionPeriodSeconds(StillRetention retention) {
    if (retention == StillRetention::forever)
        return std::nullopt;
    return rawValue(retention) * 3600.0;
}

QString stillFileName(Date now, const QString &appName, const QString &suffix) {
    const QString prefix = formatIso8601(now).replace(QLatin1Char(':'), QLatin1Char('-')) + QLatin1Char('_');
    const QString tail = suffix + QStringLiteral(".jpg");
    const int budget = maxFileNameBytes - int(prefix.toUtf8().size()) - int(tail.toUtf8().size());
    return prefix + truncatedToUtf8Bytes(fileNameSafeText(appName), std::max(0, budget)) + tail;
}

StillStore::StillStore(SupportFolderLocation location, Clock &clock, UserDefaults &defaults)
    : m_location(std::move(location)), m_clock(clock), m_defaults(defaults) {}

StillStore::~StillStore() = default;

QString StillStore::supportFolder() const { return m_location.path(); }

QString StillStore::stillsFolder() const { return m_location.subfolder(stillsFolderName); }

QString StillStore::supportFilePath(const QString &name) const { return supportFolder() + QLatin1Char('/') + name; }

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

bool StillStore::writeJSON(const SlotNotes &notes, const QString &path) const {
    QJsonObject object;
    for (auto it = notes.begin(); it != notes.end(); ++it)
        object.insert(it.key(), it.value());
    return writeFileAtomically(path, encodeJsonDocument(object));
}

void StillStore::writeJSONInBackground(const QList<StillSample> &samples, const QString &path) {
    backgroundWriter(path).submit([samples](const QString &target) { return writeRecords(samples, target); });
}

void StillStore::writeJSONInBackground(const QList<TapeEvent> &events, const QString &path) {
    backgroundWriter(path).submit([events](const QString &target) { return writeRecords(events, target); });
}

void StillStore::flush() {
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

template <typename T, typename Decode>
StillStore::Loaded<T> StillStore::loadFile(const QString &name, Decode decode) const {
    const QString path = supportFilePath(name);
    QFile file(path);
    if (!file.exists())
        return {};
    std::optional<T> decoded;
    if (file.open(QIODevice::ReadOnly))
        decoded = decode(file.readAll());
    file.close();
    if (!decoded) {
        keepCorruptFileAside(path);
        return {FileState::corrupt, T{}};
    }
    return {FileState::loaded, std::move(*decoded)};
}

QList<StillSample> StillStore::loadSamples() const {
    return loadFile<QList<StillSample>>(samplesFile, &decodeStillSamples).value;
}

QList<TapeEvent> StillStore::loadTape() const { return loadFile<QList<TapeEvent>>(tapeFile, &decodeTapeEvents).value; }

QList<SlotSummary> StillStore::loadSummaries() const {
    return loadFile<QList<SlotSummary>>(summariesFile, &decodeSlotSummaries).value;
}

SlotNotes StillStore::loadSlotNotes() const { return loadFile<SlotNotes>(slotNotesFile, &decodeSlotNotes).value; }

StoredExclusions StillStore::loadPrivacyExclusionsFile() const {
    Loaded<QList<PrivacyExclusion>> loaded =
        loadFile<QList<PrivacyExclusion>>(privacyFile, &decodePrivacyExclusions);
    StoredExclusions result;
    switch (loaded.state) {
    case FileState::missing: result.state = StoredExclusions::State::missing; break;
    case FileState::corrupt: result.state = StoredExclusions::State::corrupt; break;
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
    QFile events(eventsPath);
    if (!events.exists() || !events.open(QIODevice::ReadOnly))
        return;
    const std::optional<QList<TapeEvent>> decoded = decodeTapeEvents(events.readAll());
    events.close();
    if (!decoded)
        return;
    // Without a written "tape.json" the legacy file is the only copy.
    if (writeJSON(*decoded, tape.filePath()))
        QFile::remove(eventsPath);
}

// --- Still files ---

std::optional<QString> StillStore::writeStillFile(const QByteArray &data, const QString &appName) {
    const Date now = m_clock.now();
    const QString folder = stillsFolder();
    // Two stills of one app within the same second would share a name.
    constexpr int maxAttempts = 1000;
    for (int n = 1; n <= maxAttempts; ++n) {
        const QString name = stillFileName(now, appName, n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QFileInfo target(folder + QLatin1Char('/') + name);
        if (target.exists() || target.isSymLink())
            continue;
        if (!writeFileAtomically(target.filePath(), data))
            return std::nullopt;
        return name;
    }
    return std::nullopt;
}

StillSample StillStore::makeStillRecord(const QString &fileName, const FrontmostInfo &front,
                                        const CapturedJPEG &capture) const {
    StillSample sample;
    sample.id = QUuid::createUuid();
    sample.capturedAt = m_clock.now();
    sample.appName = front.appName;
    sample.bundleID = front.bundleID;
    sample.windowTitle = front.windowTitle;
    sample.fileName = fileName;
    sample.didVisionSummarize = true;
    sample.summaryRevision = StillSample::currentSummaryRevision;
    sample.isWallpaperOnly = capture.isWallpaperOnly;
    return sample;
}

void StillStore::deleteStillFiles(const QStringList &fileNames) const {
    if (fileNames.isEmpty())
        return;
    const QString folder = stillsFolder();
    for (const QString &name : fileNames) {
        if (!isBareFileName(name))
            continue;
        const QFileInfo info(folder + QLatin1Char('/') + name);
        if (isSymLinkOrMissingFile(info))
            continue;
        QFile::remove(info.filePath());
    }
}

QSet<QString> StillStore::deleteExpiredStills(Date now, double periodSeconds) const {
    return deleteExpiredStillsIn(stillsFolder(), now, periodSeconds);
}

QSet<QString> deleteExpiredStillsIn(const QString &stillsFolder, Date now, double periodSeconds) {
    const Date cutoff = now.addingTimeInterval(-periodSeconds);
    QSet<QString> removed;
    // This runs after every still over a folder that holds a month of them,
    // so each entry costs one lstat and nothing more.
    DIR *folder = ::opendir(QFile::encodeName(stillsFolder).constData());
    if (!folder)
        return removed;
    const int folderFd = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        // Hidden entries (".", ".." included) are left out.
        if (entry->d_name[0] == '.')
            continue;
        // Only regular files are candidates, never folders or symbolic links;
        // a file whose time cannot be read stays.
        struct stat info;
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Millisecond precision, as the file's time reads elsewhere.
        const qint64 modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
        if (!(Date(double(modifiedMs) / 1000.0) < cutoff))
            continue;
        ::unlinkat(folderFd, entry->d_name, 0);
        removed.insert(QFile::decodeName(entry->d_name));
    }
    ::closedir(folder);
    return removed;
}

std::optional<QString> StillStore::existingStillPath(const QString &fileName) const {
    const std::optional<QString> path = stillPath(fileName);
    if (!path || isSymLinkOrMissingFile(QFileInfo(*path)))
        return std::nullopt;
    return path;
}

void StillStore::recompressStill(const QString &fileName) const {
    const std::optional<QString> path = existingStillPath(fileName);
    if (!path)
        return;
    QImageReader reader(*path);
    // Let the decoder shrink while it reads; downscaleImage below settles the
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
    rewriteStill(*path, image);
}

void StillStore::writeReencodedStill(const QString &fileName, const QImage &image) const {
    const std::optional<QString> path = existingStillPath(fileName);
    if (!path || image.isNull())
        return;
    rewriteStill(*path, image);
}

void StillStore::rewriteStill(const QString &path, const QImage &image) {
    const std::optional<QByteArray> bytes =
        encodeJPEG(downscaleImage(image, storedStillMaxWidth), storedStillJPEGQuality);
    if (!bytes)
        return;
    writeFileAtomically(path, *bytes);
}

} // namespace velmora
