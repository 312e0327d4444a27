#include "core/RecordArrayPieces.h"

namespace velmora {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

} // namespace

QByteArray RecordArrayPieces::take(QByteArrayView piece) {
    if (m_failed)
        return {};
    m_pending.append(piece.data(), piece.size());
    const char *text = m_pending.constData();
    for (qsizetype i = m_scanned; i < m_pending.size(); ++i) {
        const char c = text[i];
        if (m_inString) {
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '"')
                m_inString = false;
            continue;
        }
        if (m_closed || (m_depth == 0 && c != '[')) {
            // Only white space may surround the array.
            if (!isSpace(c)) {
                m_failed = true;
                return {};
            }
            continue;
        }
        switch (c) {
        case '"':
            m_inString = true;
            break;
        case '[':
        case '{':
            ++m_depth;
            break;
        case ']':
        case '}':
            if (--m_depth == 1 && c == '}')
                m_lastEnd = i;
            else if (m_depth == 0)
                m_closed = true;
            break;
        default:
            break;
        }
    }
    m_scanned = m_pending.size();
    if (m_lastEnd < 0)
        return {};
    // The run: from after the array's opening bracket or the comma that
    // follows the previous run, up to the last whole record.
    qsizetype start = 0;
    while (start < m_lastEnd && (isSpace(text[start]) || text[start] == '[' || text[start] == ','))
        ++start;
    QByteArray run;
    run.reserve(m_lastEnd - start + 3);
    run.append('[');
    run.append(text + start, m_lastEnd + 1 - start);
    run.append(']');
    m_pending.remove(0, m_lastEnd + 1);
    m_scanned -= m_lastEnd + 1;
    m_lastEnd = -1;
    m_gaveRecords = true;
    return run;
}

bool RecordArrayPieces::finish() {
    if (!m_closed || m_inString)
        m_failed = true;
    // Left over: the closing bracket in white space, after the opening one
    // when the array held no record. Anything else (a comma too many, a
    // value that is not a record) is for the ordinary read to judge.
    QByteArray rest = m_pending;
    rest.removeIf([](char c) { return isSpace(c); });
    if (rest != "]" && !(rest == "[]" && !m_gaveRecords))
        m_failed = true;
    return !m_failed;
}

} // namespace velmora
