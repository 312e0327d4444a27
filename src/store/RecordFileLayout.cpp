#include "store/RecordFileLayout.h"

#include "core/RecordJsonWriter.h"
#include "platform/FileSafety.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// How each record's text opens and closes in the file.
constexpr QByteArrayView recordOpening("    {\n");
constexpr QByteArrayView recordClosing("\n    }");
constexpr qint64 separatorBytes = 2; // ",\n"
constexpr qsizetype copyBytes = 1 << 20;

} // namespace

void RecordFileLayout::stillsChanged(const StillsChange &change) {
    if (!m_known)
        return;
    switch (change.kind) {
    case StillsChange::Kind::appended:
        m_places.insert(m_places.end(), size_t(change.stills.size()), notInFile);
        return;
    case StillsChange::Kind::removed:
    case StillsChange::Kind::pruned:
        m_known = erasePositions(m_places, change.positions);
        return;
    case StillsChange::Kind::replaced:
        m_known = false;
        m_places.clear();
        return;
    }
}

RecordFilePlan RecordFileLayout::plan(qsizetype recordCount) {
    RecordFilePlan plan;
    plan.target = ++m_generation;
    if (m_known && m_basis != 0 && qsizetype(m_places.size()) == recordCount) {
        plan.basis = m_basis;
        for (qsizetype i = 0; i < recordCount; ++i) {
            const quint32 place = m_places[size_t(i)];
            const bool copied = place != notInFile;
            if (!plan.pieces.empty()) {
                RecordFilePlan::Piece &last = plan.pieces.back();
                const bool follows = copied ? last.copied && qsizetype(place) == last.first + last.count : !last.copied;
                if (follows) {
                    ++last.count;
                    continue;
                }
            }
            plan.pieces.push_back({copied, copied ? qsizetype(place) : i, 1});
        }
    } else if (recordCount > 0) {
        plan.pieces.push_back({false, 0, recordCount});
    }
    // Whether or not that write lands, the next plan is made against it: a
    // file that is not the one it names is written out whole.
    m_places.resize(size_t(recordCount));
    std::iota(m_places.begin(), m_places.end(), quint32(0));
    m_known = recordCount < qsizetype(notInFile);
    m_basis = plan.target;
    return plan;
}

WrittenRecordFile::Counts WrittenRecordFile::counts() const {
    std::lock_guard lock(m_mutex);
    return m_counts;
}

bool WrittenRecordFile::write(const QString &path, const QList<StillSample> &records, const RecordFilePlan &plan) {
    std::lock_guard lock(m_mutex);
    const bool copies =
        std::any_of(plan.pieces.cbegin(), plan.pieces.cend(), [](const RecordFilePlan::Piece &p) { return p.copied; });
    if (copies && m_generation != 0 && plan.basis == m_generation) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                              Identity{st.st_dev, st.st_ino, st.st_size,
                                       qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec} == m_identity;
            const bool written = same && writeOnce(path, records, plan, fd);
            ::close(fd);
            if (written)
                return true;
        }
    }
    RecordFilePlan whole;
    whole.target = plan.target;
    if (!records.isEmpty())
        whole.pieces.push_back({false, 0, records.size()});
    return writeOnce(path, records, whole, -1);
}

bool WrittenRecordFile::writeOnce(const QString &path, const QList<StillSample> &records, const RecordFilePlan &plan,
                                  int oldFd) {
    std::vector<quint32> starts;
    starts.reserve(size_t(records.size()));
    Counts counts;
    qint64 end = 0;
    bool fits = true;
    const auto place = [&fits](qint64 offset) {
        if (offset < 0 || offset > qint64(std::numeric_limits<quint32>::max()))
            fits = false;
        return quint32(offset);
    };
    const bool written = writeFileAtomically(path, [&](QIODevice &out) {
        RecordArrayWriter writer(
            [&out](QByteArrayView chunk) { return out.write(chunk.data(), chunk.size()) == chunk.size(); });
        QByteArray buffer;
        for (const RecordFilePlan::Piece &piece : plan.pieces) {
            if (!piece.copied) {
                if (piece.first < 0 || piece.first + piece.count > records.size())
                    return false;
                for (qsizetype i = piece.first; i < piece.first + piece.count; ++i) {
                    starts.push_back(place(writer.nextRecordStart()));
                    writer.append(records.at(i));
                }
                counts.writtenOut += piece.count;
                continue;
            }
            const size_t first = size_t(piece.first);
            const size_t after = first + size_t(piece.count);
            if (oldFd < 0 || piece.first < 0 || after > m_starts.size())
                return false;
            const qint64 from = m_starts[first];
            const qint64 to = after == m_starts.size() ? qint64(m_end) : qint64(m_starts[after]) - separatorBytes;
            if (to - from < recordOpening.size() + recordClosing.size())
                return false;
            // The run must open and close as records do; anything else means
            // the offsets are not this file's.
            if (!readAtChecked(oldFd, from, recordOpening.size(), buffer) || buffer != recordOpening ||
                !readAtChecked(oldFd, to - recordClosing.size(), recordClosing.size(), buffer) ||
                buffer != recordClosing)
                return false;
            const qint64 shift = writer.nextRecordStart() - from;
            for (size_t i = first; i < after; ++i)
                starts.push_back(place(qint64(m_starts[i]) + shift));
            counts.copied += piece.count;
            writer.beginWrittenRecords();
            for (qint64 at = from; at < to;) {
                const qint64 bytes = std::min<qint64>(copyBytes, to - at);
                if (!readAtChecked(oldFd, at, bytes, buffer))
                    return false;
                writer.appendWrittenBytes(buffer);
                at += bytes;
            }
        }
        end = writer.size();
        place(end);
        return writer.finish();
    });
    m_generation = 0;
    if (!written)
        return false;
    m_counts.writtenOut += counts.writtenOut;
    m_counts.copied += counts.copied;
    struct stat st {};
    if (fits && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        m_identity = {st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
        m_starts = std::move(starts);
        m_end = quint32(end);
        m_generation = plan.target;
    } else {
        m_starts = {};
    }
    return true;
}

} // namespace velmora
