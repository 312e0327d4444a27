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
    bool m_empty = true;
    bool m_failed = false;
};

} // namespace velmora
