#pragma once

#include "core/StillSample.h"
#include "core/TapeEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUuid>
#include <mutex>
#include <optional>

namespace velmora {

// The journal beside a record file ("samples.journal" beside "samples.json"):
// one JSON object a line, each line appended with a checked write and synced,
// so recording one record costs one short line instead of rewriting the whole
// file. A line is either a record, in the form the file holds it, or a removal
// ({"removedIDs": [...]}) of records by id.
//
// The record file is rewritten whole now and then (a compaction) and the part
// of the journal it covers is then dropped. The order makes a crash at any
// point safe: the file is replaced atomically first, the journal cut after;
// replaying a journal over a file that already holds some of its lines skips
// records whose id is there and removes what is already gone.
//
// append() runs on the main thread, dropThrough() on the file's writer thread;
// the two take turns on one lock.
class RecordJournal {
public:
    // The largest journal that is read: it is folded into its file once it
    // passes about a megabyte, so a far larger one is damaged or planted,
    // and is set aside unread.
    static constexpr qint64 maxBytes = qint64(64) << 20;

    explicit RecordJournal(QString path);
    RecordJournal(const RecordJournal &) = delete;
    RecordJournal &operator=(const RecordJournal &) = delete;

    const QString &path() const { return m_path; }

    // Appends `line` (one JSON object, no newline) and a newline, synced. On
    // failure the journal ends where it did and false comes back.
    bool append(QByteArrayView line);
    // Bytes the journal holds, as far as this process knows.
    qint64 size() const;
    // Where the journal ends now, counted from the first byte it ever held in
    // this process (dropped bytes included), so a mark stays valid while
    // earlier lines are dropped.
    qint64 endMark() const;

    // Drops every line before `mark` (the lines a compaction has put into
    // the record file), keeping whatever was appended since, by an atomic
    // replacement. A mark already dropped does nothing.
    bool dropThrough(qint64 mark);
    // Moves the journal aside (".corrupt-<UTC time>") after a line of it
    // failed to decode; the next append starts a new one.
    void keepAside();

    struct Contents {
        QList<QByteArray> lines; // complete lines, without their newline
        bool tornTail = false;   // the last line had no newline (cut off)
        bool unreadable = false; // there, but not a regular file we can read
    };
    // Reads the journal at start-up. A torn last line (a crash mid-append) is
    // dropped and cut off the file, so the next line starts clean. Anything
    // but a regular file (a link, a FIFO) is kept aside and reads as empty;
    // a journal this user may not open stays where it is and reads as empty.
    Contents read();

private:
    const QString m_path;
    mutable std::mutex m_mutex;
    qint64 m_size = 0;
    qint64 m_dropped = 0;
};

// The journal line of a record, and of a removal.
QByteArray journalLine(const StillSample &sample);
QByteArray journalLine(const TapeEvent &event);
QByteArray removalJournalLine(const QList<QUuid> &ids);

// Replays journal lines over the records read from their file, in order: a
// record whose id is not there yet is appended, a removal drops its ids.
// Lines that do not decode are counted and left out.
struct JournalReplay {
    int applied = 0;
    int skipped = 0; // records the file already held
    int undecodable = 0;
};
JournalReplay replayJournal(QList<StillSample> &samples, const QList<QByteArray> &lines);
JournalReplay replayJournal(QList<TapeEvent> &events, const QList<QByteArray> &lines);

} // namespace velmora
