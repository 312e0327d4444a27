#pragma once

#include "core/StillSample.h"
#include "core/TapeEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace velmora {

// Writes a JSON array of stills or tape events straight to text, one record
// at a time, in exactly the indented form (sorted keys, same escapes, same
// number and date forms) that building a QJsonDocument of the records'
// stillSampleToJson / tapeEventToJson objects gives, without building one.
//
// With a sink, the text is handed on in chunks of about `chunkBytes` as it
// grows, so a month of stills never sits in memory as one block; without
// one, finish() leaves the whole text in bytes().
class RecordArrayWriter {
public:
    // Answers false when it could not take the chunk; the writer then stops.
    using Sink = std::function<bool(QByteArrayView chunk)>;
    static constexpr qsizetype chunkBytes = 1 << 20;

    explicit RecordArrayWriter(Sink sink = {});

    void append(const StillSample &sample);
    void append(const TapeEvent &event);
    // Text of whole records as this writer wrote them earlier (one record, or
    // a run of them with their separators), e.g. read back from a file it
    // wrote: begin, then the bytes in as many pieces as convenient.
    void beginWrittenRecords();
    void appendWrittenBytes(QByteArrayView bytes);
    // Where the next record's text would start, counted from the file's
    // first byte.
    qint64 nextRecordStart() const { return size() + (m_empty ? 0 : 2); }
    // Bytes made so far, handed on or kept.
    qint64 size() const { return m_handed + m_buffer.size(); }

    // Closes the array and hands the rest to the sink. False when the sink
    // refused any chunk.
    bool finish();

    // The text kept when there is no sink.
    const QByteArray &bytes() const { return m_buffer; }
    QByteArray takeBytes() { return std::move(m_buffer); }

private:
    void beginRecord();
    void endRecord();
    void key(const char *name, bool first = false);
    void text(QStringView value);
    void date(Date value);
    void flushIfFull();

    Sink m_sink;
    QByteArray m_buffer;
    qint64 m_handed = 0;
    bool m_empty = true;
    bool m_failed = false;
};

} // namespace velmora
