#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace velmora {

// Cuts the text of a JSON array of records, handed over a piece at a time,
// into runs of whole records, so a large file can be decoded as it is read
// instead of from one buffer holding all of it. Each run comes back as the
// text of a JSON array of its own ("[{...},{...}]"), for the usual decoders.
// Only the structure is followed (strings and their escapes, nesting): what
// a record holds is left to the decoder. Text that is not one array (a byte
// order mark, something after the closing bracket, a cut-off end) makes
// `failed` true; the caller then reads the file the ordinary way.
class RecordArrayPieces {
public:
    // Takes the next piece of the text; gives the records it completed as
    // an array's text, or nothing (an empty QByteArray) when it completed
    // none.
    QByteArray take(QByteArrayView piece);
    // After the last piece: whether the text was one whole array.
    bool finish();
    bool failed() const { return m_failed; }

private:
    QByteArray m_pending;     // text not yet given back
    qsizetype m_scanned = 0;  // how much of m_pending the scan has read
    qsizetype m_lastEnd = -1; // in m_pending: the end of the last whole record
    int m_depth = 0;          // 1 inside the array, 2 inside a record, ...
    bool m_inString = false;
    bool m_escaped = false;
    bool m_closed = false; // the array's closing bracket was read
    bool m_gaveRecords = false;
    bool m_failed = false;
};

} // namespace velmora
