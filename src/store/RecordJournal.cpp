#include "store/RecordJournal.h"

#include "core/RecordJson.h"
#include "platform/FileSafety.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

const QString removedIDsKey = QStringLiteral("removedIDs");

std::optional<QJsonObject> lineObject(const QByteArray &line) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// A removal line's ids; none when the line is not a removal or is damaged.
std::optional<QList<QUuid>> removedIDs(const QJsonObject &object) {
    const auto it = object.constFind(removedIDsKey);
    if (it == object.constEnd() || !it->isArray() || object.size() != 1)
        return std::nullopt;
    QList<QUuid> ids;
    for (const QJsonValue &v : it->toArray()) {
        const QUuid id = QUuid::fromString(v.toString());
        if (!v.isString() || id.isNull())
            return std::nullopt;
        ids.append(id);
    }
    return ids;
}

template <typename T, typename Decode>
JournalReplay replay(QList<T> &records, const QList<QByteArray> &lines, Decode decode) {
    JournalReplay result;
    if (lines.isEmpty())
        return result;
    QSet<QUuid> present;
    present.reserve(records.size() + lines.size());
    for (const T &r : std::as_const(records))
        present.insert(r.id);
    QSet<QUuid> removed;
    for (const QByteArray &line : lines) {
        const std::optional<QJsonObject> object = lineObject(line);
        if (!object) {
            ++result.undecodable;
            continue;
        }
        if (object->contains(removedIDsKey)) {
            const std::optional<QList<QUuid>> ids = removedIDs(*object);
            if (!ids) {
                ++result.undecodable;
                continue;
            }
            for (const QUuid &id : *ids) {
                if (present.remove(id))
                    removed.insert(id);
            }
            ++result.applied;
            continue;
        }
        std::optional<T> record = decode(QJsonValue(*object));
        if (!record) {
            ++result.undecodable;
            continue;
        }
        // Ids are never reused, so one already seen (in the file, or earlier
        // in the journal) is this record again, or a record since removed.
        if (present.contains(record->id) || removed.contains(record->id)) {
            ++result.skipped;
            continue;
        }
        present.insert(record->id);
        records.append(std::move(*record));
        ++result.applied;
    }
    if (!removed.isEmpty())
        records.removeIf([&removed](const T &r) { return removed.contains(r.id); });
    return result;
}

} // namespace

RecordJournal::RecordJournal(QString path) : m_path(std::move(path)) {}

bool RecordJournal::append(QByteArrayView line) {
    QByteArray bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes.append('\n');
    std::lock_guard lock(m_mutex);
    if (!appendToFileChecked(m_path, bytes))
        return false;
    m_size += bytes.size();
    return true;
}

qint64 RecordJournal::size() const {
    std::lock_guard lock(m_mutex);
    return m_size;
}

qint64 RecordJournal::endMark() const {
    std::lock_guard lock(m_mutex);
    return m_dropped + m_size;
}

bool RecordJournal::dropThrough(qint64 mark) {
    std::lock_guard lock(m_mutex);
    const qint64 bytes = std::clamp<qint64>(mark - m_dropped, 0, m_size);
    if (bytes == 0)
        return true;
    QByteArray rest;
    if (bytes < m_size) {
        const QByteArray name = QFile::encodeName(m_path);
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool read = readAtChecked(fd, bytes, m_size - bytes, rest);
        ::close(fd);
        if (!read)
            return false;
    }
    if (!writeFileAtomically(m_path, rest))
        return false;
    m_size -= bytes;
    m_dropped += bytes;
    return true;
}

void RecordJournal::keepAside() {
    std::lock_guard lock(m_mutex);
    keepDamagedFileAside(m_path, QStringLiteral("its lines that could be read are in the records"));
    m_dropped += m_size;
    m_size = 0;
}

RecordJournal::Contents RecordJournal::read() {
    Contents contents;
    std::lock_guard lock(m_mutex);
    m_dropped += m_size;
    m_size = 0;
    // Opened for writing too: a torn last line is cut off below.
    RegularFileRead file;
    const int fd = openRegularFile(m_path, maxBytes, file.outcome, &file.size, true);
    if (fd < 0) {
        if (file.outcome == RegularFileRead::Outcome::missing)
            return contents;
        contents.unreadable = true;
        // One this user may not open (left by a run as another user) is no
        // damaged one: it stays.
        if (file.outcome != RegularFileRead::Outcome::forbidden)
            keepDamagedFileAside(m_path, unreadFileReason(file) + QStringLiteral("; a new journal is started"));
        return contents;
    }
    QByteArray all;
    const bool ok = readAtChecked(fd, 0, file.size, all);
    if (!ok) {
        ::close(fd);
        contents.unreadable = true;
        keepDamagedFileAside(m_path, QStringLiteral("not a journal we can read; a new one is started"));
        return contents;
    }
    qint64 complete = all.lastIndexOf('\n') + 1;
    if (complete < all.size()) {
        // The line being written when the process ended: its record was
        // never taken as stored. Cut it off so the next line starts clean.
        contents.tornTail = true;
        if (::ftruncate(fd, off_t(complete)) == 0)
            ::fsync(fd);
        else
            complete = all.size(); // keep counting it; the next compaction drops it
    }
    ::close(fd);
    m_size = complete;
    const QByteArrayView whole = QByteArrayView(all).first(std::min<qint64>(all.lastIndexOf('\n') + 1, all.size()));
    qsizetype start = 0;
    while (start < whole.size()) {
        const qsizetype end = whole.indexOf('\n', start);
        if (end < 0)
            break;
        if (end > start)
            contents.lines.append(whole.sliced(start, end - start).toByteArray());
        start = end + 1;
    }
    return contents;
}

QByteArray journalLine(const StillSample &sample) {
    return QJsonDocument(stillSampleToJson(sample)).toJson(QJsonDocument::Compact);
}

QByteArray journalLine(const TapeEvent &event) {
    return QJsonDocument(tapeEventToJson(event)).toJson(QJsonDocument::Compact);
}

QByteArray removalJournalLine(const QList<QUuid> &ids) {
    QJsonArray array;
    for (const QUuid &id : ids)
        array.append(id.toString(QUuid::WithoutBraces).toUpper());
    return QJsonDocument(QJsonObject{{removedIDsKey, array}}).toJson(QJsonDocument::Compact);
}

JournalReplay replayJournal(QList<StillSample> &samples, const QList<QByteArray> &lines) {
    return replay(samples, lines, &stillSampleFromJson);
}

JournalReplay replayJournal(QList<TapeEvent> &events, const QList<QByteArray> &lines) {
    return replay(events, lines, &tapeEventFromJson);
}

} // namespace velmora
