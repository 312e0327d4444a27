#include "core/RecordJsonWriter.h"

#include "core/Iso8601.h"

namespace velmora {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

void appendHex(QByteArray &out, quint64 value, int digits) {
    char buffer[16];
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = kUpperHex[value & 0xF];
        value >>= 4;
    }
    out.append(buffer, digits);
}

// The 36-character upper-case form of UuidText, written without a QString.
void appendUuid(QByteArray &out, const QUuid &id) {
    out.append('"');
    appendHex(out, id.data1, 8);
    out.append('-');
    appendHex(out, id.data2, 4);
    out.append('-');
    appendHex(out, id.data3, 4);
    out.append('-');
    appendHex(out, quint64(id.data4[0]) << 8 | id.data4[1], 4);
    out.append('-');
    for (int i = 2; i < 8; ++i)
        appendHex(out, id.data4[i], 2);
    out.append('"');
}

void appendEscapedUnit(QByteArray &out, char16_t unit) {
    const char escaped[] = {'\\',
                            'u',
                            kLowerHex[(unit >> 12) & 0xF],
                            kLowerHex[(unit >> 8) & 0xF],
                            kLowerHex[(unit >> 4) & 0xF],
                            kLowerHex[unit & 0xF]};
    out.append(escaped, sizeof escaped);
}

// A JSON string as the Qt writer escapes it: quote, backslash and control
// characters escaped (short forms where JSON has them), everything else as
// UTF-8, and a surrogate without its partner as a \u escape so it survives
// a load.
void appendString(QByteArray &out, QStringView text) {
    out.append('"');
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p != end) {
        // Runs of plain ASCII go in one append.
        const char16_t *run = p;
        while (p != end && *p < 0x80 && *p >= 0x20 && *p != u'"' && *p != u'\\')
            ++p;
        if (p != run) {
            const qsizetype start = out.size();
            out.resize(start + (p - run));
            char *dst = out.data() + start;
            for (const char16_t *c = run; c != p; ++c)
                *dst++ = char(*c);
        }
        if (p == end)
            break;
        const char16_t u = *p++;
        if (u < 0x80) {
            switch (u) {
            case u'"': out.append("\\\"", 2); break;
            case u'\\': out.append("\\\\", 2); break;
            case 0x08: out.append("\\b", 2); break;
            case 0x0C: out.append("\\f", 2); break;
            case 0x0A: out.append("\\n", 2); break;
            case 0x0D: out.append("\\r", 2); break;
            case 0x09: out.append("\\t", 2); break;
            default: appendEscapedUnit(out, u); break;
            }
        } else if (u < 0x800) {
            const char bytes[] = {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
            out.append(bytes, 2);
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            const char32_t cp = QChar::surrogateToUcs4(u, *p++);
            const char bytes[] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                                  char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
            out.append(bytes, 4);
        } else if (QChar::isSurrogate(u)) {
            appendEscapedUnit(out, u);
        } else {
            const char bytes[] = {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)),
                                  char(0x80 | (u & 0x3F))};
            out.append(bytes, 3);
        }
    }
    out.append('"');
}

void appendFlag(QByteArray &out, bool value) {
    if (value)
        out.append("true", 4);
    else
        out.append("false", 5);
}

} // namespace

RecordArrayWriter::RecordArrayWriter(Sink sink) : m_sink(std::move(sink)) {
    if (m_sink)
        m_buffer.reserve(chunkBytes + chunkBytes / 4);
    m_buffer.append("[\n", 2);
}

void RecordArrayWriter::beginRecord() {
    if (m_empty)
        m_buffer.append("    {\n", 6);
    else
        m_buffer.append(",\n    {\n", 8);
    m_empty = false;
}

void RecordArrayWriter::endRecord() {
    m_buffer.append("\n    }", 6);
    flushIfFull();
}

void RecordArrayWriter::key(const char *name, bool first) {
    if (!first)
        m_buffer.append(",\n", 2);
    m_buffer.append("        \"", 9);
    m_buffer.append(name);
    m_buffer.append("\": ", 3);
}

void RecordArrayWriter::text(QStringView value) { appendString(m_buffer, value); }

// The date text is plain ASCII: nothing in it needs escaping.
void RecordArrayWriter::date(Date value) {
    m_buffer.append('"');
    appendIso8601(m_buffer, value);
    m_buffer.append('"');
}

// Keys in the order the Qt writer sorts them in.
void RecordArrayWriter::append(const StillSample &s) {
    beginRecord();
    key("appName", true);
    text(s.appName);
    key("bundleID");
    text(s.bundleID);
    key("capturedAt");
    date(s.capturedAt);
    key("didVisionSummarize");
    appendFlag(m_buffer, s.didVisionSummarize);
    key("fileName");
    text(s.fileName());
    key("id");
    appendUuid(m_buffer, s.id);
    key("isWallpaperOnly");
    appendFlag(m_buffer, s.isWallpaperOnly);
    if (s.kind()) {
        key("kind");
        text(*s.kind());
    }
    if (s.summary()) {
        key("summary");
        text(*s.summary());
    }
    key("summaryRevision");
    m_buffer.append(QByteArray::number(s.summaryRevision));
    key("windowTitle");
    text(s.windowTitle);
    endRecord();
}

void RecordArrayWriter::append(const TapeEvent &e) {
    beginRecord();
    key("appName", true);
    text(e.appName);
    key("at");
    date(e.at);
    key("bundleID");
    text(e.bundleID);
    key("id");
    appendUuid(m_buffer, e.id);
    key("kind");
    text(rawValue(e.kind));
    key("role");
    text(e.role);
    key("title");
    text(e.title);
    endRecord();
}

void RecordArrayWriter::beginWrittenRecords() {
    if (!m_empty)
        m_buffer.append(",\n", 2);
    m_empty = false;
}

void RecordArrayWriter::appendWrittenBytes(QByteArrayView bytes) {
    m_buffer.append(bytes);
    flushIfFull();
}

void RecordArrayWriter::flushIfFull() {
    if (!m_sink || m_buffer.size() < chunkBytes)
        return;
    if (!m_failed && !m_sink(m_buffer))
        m_failed = true;
    m_handed += m_buffer.size();
    m_buffer.resize(0);
}

bool RecordArrayWriter::finish() {
    if (m_empty)
        m_buffer.append("]\n", 2);
    else
        m_buffer.append("\n]\n", 3);
    if (m_sink) {
        if (!m_failed && !m_sink(m_buffer))
            m_failed = true;
        m_handed += m_buffer.size();
        m_buffer.resize(0);
    }
    return !m_failed;
}

} // namespace velmora
