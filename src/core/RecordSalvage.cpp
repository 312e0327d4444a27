#include "core/RecordSalvage.h"

#include "core/RecordJson.h"

#include <string>

namespace velmora {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

qsizetype skipSpace(QByteArrayView s, qsizetype i) {
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return i;
}

// Past the closing quote of the string opening at `i`, or -1 when it is cut off.
qsizetype stringEnd(QByteArrayView s, qsizetype i) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return -1;
}

// A byte of a number, true, false or null.
bool isWordByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
           c == '.';
}

// Past the value starting at `i` (after any space), or -1 when it is cut off
// or its brackets do not match.
qsizetype valueEnd(QByteArrayView s, qsizetype i) {
    std::string closers;
    i = skipSpace(s, i);
    do {
        if (i >= s.size())
            return -1;
        const char c = s[i];
        if (c == '"') {
            i = stringEnd(s, i);
            if (i < 0)
                return -1;
        } else if (c == '{' || c == '[') {
            closers.push_back(c == '{' ? '}' : ']');
            ++i;
        } else if (c == '}' || c == ']') {
            if (closers.empty() || closers.back() != c)
                return -1;
            closers.pop_back();
            ++i;
        } else if (!closers.empty() && (isSpace(c) || c == ',' || c == ':')) {
            ++i;
        } else {
            qsizetype end = i;
            while (end < s.size() && isWordByte(s[end]))
                ++end;
            // A stray byte, or a word the file ends in (it may go on).
            if (end == i || end == s.size())
                return -1;
            i = end;
        }
    } while (!closers.empty());
    return i;
}

} // namespace

WholeEntries wholeEntries(QByteArrayView json, char open) {
    WholeEntries entries;
    qsizetype i = skipSpace(json, 0);
    if (i >= json.size() || json[i] != open)
        return entries;
    entries.close = open == '[' ? ']' : '}';
    entries.bodyStart = i + 1;
    i = skipSpace(json, entries.bodyStart);
    while (i < json.size() && json[i] != entries.close) {
        const qsizetype start = i;
        if (open == '{') {
            if (json[i] != '"' || (i = stringEnd(json, i)) < 0)
                break;
            i = skipSpace(json, i);
            if (i >= json.size() || json[i] != ':')
                break;
            ++i;
        }
        const qsizetype end = valueEnd(json, i);
        if (end < 0)
            break;
        entries.ranges.append({start, end});
        i = skipSpace(json, end);
        if (i >= json.size() || json[i] != ',')
            break;
        i = skipSpace(json, i + 1);
    }
    return entries;
}

QByteArray WholeEntries::closedPrefix(QByteArrayView json, qsizetype count) const {
    const qsizetype end = count == 0 ? bodyStart : ranges.at(count - 1).second;
    QByteArray text = json.first(end).toByteArray();
    text.append(close);
    return text;
}

QByteArray WholeEntries::alone(QByteArrayView json, qsizetype index) const {
    const auto [start, end] = ranges.at(index);
    QByteArray text = json.first(bodyStart).toByteArray();
    text.append(json.sliced(start, end - start));
    text.append(close);
    return text;
}

QList<StillSample> salvageStillSamples(QByteArrayView json) {
    return salvageEntries<QList<StillSample>>(json, '[', &decodeStillSamples);
}

QList<TapeEvent> salvageTapeEvents(QByteArrayView json) {
    return salvageEntries<QList<TapeEvent>>(json, '[', &decodeTapeEvents);
}

} // namespace velmora
