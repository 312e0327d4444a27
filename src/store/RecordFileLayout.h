#pragma once

#include "core/StillSample.h"
#include "core/StillsChange.h"

#include <QList>
#include <QString>
#include <deque>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace velmora {

// A fold of the journal rewrites all of "samples.json", atomically, though
// between two folds most records stay as they were: the oldest go, new ones
// come at the end. So the text of the records the file already holds is
// copied from it, and only the records new since are written out; the file
// comes out byte for byte as writing every record would make it.
//
// Two halves. RecordFileLayout, on the main thread, follows the stills list
// through its changes and knows, for each still, which record of the last
// file written it is, if any; at a fold it makes the plan. WrittenRecordFile,
// on the file's writer thread, knows where each record of the file it last
// wrote stands and which file that was (device, inode, size, time), and
// carries a plan out, or writes every record when the file on disk is not
// the one the plan was made against (a write failed or was overtaken, the
// file changed behind our back).

// What to write, in order: runs of records copied from the last file, and
// runs of the list written out.
struct RecordFilePlan {
    struct Piece {
        bool copied = false;
        // copied: the first record in the last file; else in the list.
        qsizetype first = 0;
        qsizetype count = 0;
    };
    // The file the copies are taken from, and the one this plan makes
    // (0: none).
    quint64 basis = 0;
    quint64 target = 0;
    std::vector<Piece> pieces;
};

class RecordFileLayout {
public:
    // Every change of the list, as the model makes it.
    void stillsChanged(const StillsChange &change);
    // The plan for writing `records` (the list the changes were about), and
    // from now on they are taken to be in the file it makes.
    RecordFilePlan plan(qsizetype recordCount);

private:
    static constexpr quint32 notInFile = 0xFFFFFFFF;
    bool m_known = false;
    quint64 m_basis = 0;
    quint64 m_generation = 0;
    // Per still of the list: its record's place in the basis file.
    std::deque<quint32> m_places;
};

class WrittenRecordFile {
public:
    // Writes `records` to `path` atomically, following `plan` when `path` is
    // still the file it was made against, else writing every record.
    bool write(const QString &path, const QList<StillSample> &records, const RecordFilePlan &plan);

    // Records written out and records copied by the writes that landed, so
    // far; any thread.
    struct Counts {
        qint64 writtenOut = 0;
        qint64 copied = 0;
    };
    Counts counts() const;

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Identity &) const = default;
    };
    bool writeOnce(const QString &path, const QList<StillSample> &records, const RecordFilePlan &plan, int oldFd);

    mutable std::mutex m_mutex;
    Counts m_counts;
    quint64 m_generation = 0;
    Identity m_identity;
    // Where each record of that file starts, and where the last one ends.
    std::vector<quint32> m_starts;
    quint32 m_end = 0;
};

} // namespace velmora
