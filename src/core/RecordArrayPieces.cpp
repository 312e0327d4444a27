#include "core/RecordArrayPieces.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The first of `a` or `b` from `p` on, or `end`. Record files are mostly
// texts and indentation, so the scan skips 16 bytes at a time to the next
// byte that matters.
const char *findEither(const char *p, const char *end, char a, char b) {
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; end - p >= 16; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb))))
            return p + __builtin_ctz(unsigned(hits));
    }
#endif
    while (p != end && *p != a && *p != b)
        ++p;
    return p;
}

// The first quote, bracket or brace from `p` on, or `end`.
const char *findStructure(const char *p, const char *end) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i squareOpen = _mm_set1_epi8('[');
    const __m128i squareClose = _mm_set1_epi8(']');
    const __m128i curlyOpen = _mm_set1_epi8('{');
    const __m128i curlyClose = _mm_set1_epi8('}');
    for (; end - p >= 16; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, squareOpen)),
            _mm_or_si128(_mm_cmpeq_epi8(x, squareClose),
                         _mm_or_si128(_mm_cmpeq_epi8(x, curlyOpen), _mm_cmpeq_epi8(x, curlyClose))));
        if (const int hits = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(hits));
    }
#endif
    while (p != end && *p != '"' && *p != '[' && *p != ']' && *p != '{' && *p != '}')
        ++p;
    return p;
}

} // namespace

QByteArray RecordArrayPieces::take(QByteArrayView piece) {
    if (m_failed)
        return {};
    m_pending.append(piece.data(), piece.size());
    const char *text = m_pending.constData();
    const char *const end = text + m_pending.size();
    for (const char *p = text + m_scanned; p != end; ++p) {
        if (m_inString) {
            if (m_escaped) {
                m_escaped = false;
                continue;
            }
            p = findEither(p, end, '"', '\\');
            if (p == end)
                break;
            if (*p == '\\')
                m_escaped = true;
            else
                m_inString = false;
            continue;
        }
        if (m_closed || m_depth == 0) {
            // Only white space may surround the array.
            if (m_depth == 0 && !m_closed && *p == '[') {
                ++m_depth;
            } else if (!isSpace(*p)) {
                m_failed = true;
                return {};
            }
            continue;
        }
        p = findStructure(p, end);
        if (p == end)
            break;
        switch (*p) {
        case '"':
            m_inString = true;
            break;
        case '[':
        case '{':
            ++m_depth;
            break;
        default: // ']' or '}'
            if (--m_depth == 1 && *p == '}')
                m_lastEnd = p - text;
            else if (m_depth == 0)
                m_closed = true;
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
