#include "core/RecordJsonReader.h"

#include "core/Iso8601.h"
#include "core/UuidText.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace velmora {

namespace {

// Walks the bytes of one JSON text. Every read answers false where the text
// is anything but the plain form the quick readers take; nothing is skipped
// or repaired.
class Cursor {
public:
    explicit Cursor(QByteArrayView json) : m_p(json.data()), m_end(json.data() + json.size()) {}

    bool take(char c) {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    bool atEnd() {
        skipSpace();
        return m_p == m_end;
    }

    // A key of printable ASCII without escapes, and the colon after it.
    bool key(QByteArrayView &out) {
        if (!take('"'))
            return false;
        const char *start = m_p;
        while (m_p != m_end && *m_p != '"') {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        out = QByteArrayView(start, m_p - start);
        ++m_p;
        return take(':');
    }

    bool null() { return word("null", 4); }

    bool flag(bool &out) {
        if (word("true", 4)) {
            out = true;
            return true;
        }
        if (word("false", 5)) {
            out = false;
            return true;
        }
        return false;
    }

    // -?(0|[1-9][0-9]*) within the range of qint64; a fraction, an exponent
    // or a leading zero before more digits is refused.
    bool integer(qint64 &out) {
        skipSpace();
        const bool negative = m_p != m_end && *m_p == '-';
        if (negative)
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
        quint64 value = 0;
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p != m_end && isDigit(*m_p)) {
                const unsigned digit = unsigned(*m_p++ - '0');
                if (value > (limit - digit) / 10)
                    return false;
                value = value * 10 + digit;
            }
        }
        if (m_p != m_end && (isDigit(*m_p) || *m_p == '.' || *m_p == 'e' || *m_p == 'E'))
            return false;
        out = negative ? qint64(0 - value) : qint64(value);
        return true;
    }

    // A string value; `out` stays valid until the next string read.
    bool string(QStringView &out) {
        if (!take('"'))
            return false;
        m_text.clear();
        // Most strings are plain ASCII: copy those in one pass.
        const char *run = m_p;
        while (m_p != m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++m_p;
        }
        m_text.resize(m_p - run);
        for (qsizetype i = 0; i < m_p - run; ++i)
            m_text[i] = char16_t(static_cast<unsigned char>(run[i]));
        while (true) {
            if (m_p == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                break;
            }
            if (c == '\\') {
                if (!escape())
                    return false;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                m_text.push_back(char16_t(c));
                ++m_p;
            } else if (!utf8()) {
                return false;
            }
        }
        out = QStringView(m_text.data(), qsizetype(m_text.size()));
        return true;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool word(const char *text, qsizetype length) {
        skipSpace();
        if (m_end - m_p < length || std::memcmp(m_p, text, size_t(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The standard escapes only. A \u escape gives one UTF-16 unit, so an
    // escaped surrogate pair becomes the pair and a lone one stays lone.
    bool escape() {
        ++m_p;
        if (m_p == m_end)
            return false;
        const char c = *m_p++;
        switch (c) {
        case '"': m_text.push_back(u'"'); return true;
        case '\\': m_text.push_back(u'\\'); return true;
        case '/': m_text.push_back(u'/'); return true;
        case 'b': m_text.push_back(u'\b'); return true;
        case 'f': m_text.push_back(u'\f'); return true;
        case 'n': m_text.push_back(u'\n'); return true;
        case 'r': m_text.push_back(u'\r'); return true;
        case 't': m_text.push_back(u'\t'); return true;
        case 'u': {
            if (m_end - m_p < 4)
                return false;
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = hexValue(*m_p++);
                if (h < 0)
                    return false;
                unit = char16_t(unit << 4 | h);
            }
            m_text.push_back(unit);
            return true;
        }
        default: return false;
        }
    }

    bool continuation(int index, unsigned char low = 0x80, unsigned char high = 0xBF) const {
        if (m_end - m_p <= index)
            return false;
        const auto c = static_cast<unsigned char>(m_p[index]);
        return c >= low && c <= high;
    }

    // One well-formed UTF-8 sequence (no overlong forms, no surrogates,
    // nothing past U+10FFFF).
    bool utf8() {
        const auto lead = static_cast<unsigned char>(*m_p);
        char32_t cp = 0;
        int length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (!continuation(1))
                return false;
            cp = lead & 0x1F;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (!continuation(1, low, high) || !continuation(2))
                return false;
            cp = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (!continuation(1, low, high) || !continuation(2) || !continuation(3))
                return false;
            cp = lead & 0x07;
            length = 4;
        } else {
            return false;
        }
        for (int i = 1; i < length; ++i)
            cp = cp << 6 | (static_cast<unsigned char>(m_p[i]) & 0x3F);
        m_p += length;
        if (cp >= 0x10000) {
            m_text.push_back(QChar::highSurrogate(cp));
            m_text.push_back(QChar::lowSurrogate(cp));
        } else {
            m_text.push_back(char16_t(cp));
        }
        return true;
    }

    const char *m_p;
    const char *const m_end;
    std::u16string m_text;
};

// The keys of one record kind, in the order they are written (sorted), so
// the next key is usually found on the first comparison.
struct KeyTable {
    const char *const *names;
    int count;

    int find(QByteArrayView key, int hint) const {
        for (int i = 0; i < count; ++i) {
            const int index = (hint + i) % count;
            if (key == QByteArrayView(names[index]))
                return index;
        }
        return -1;
    }
};

// Reads the members of one object, handing each known key's value to
// `field(index)`; null values are skipped as if absent. Fails on an unknown
// or repeated key, or when a required key is missing or null.
template <typename ReadField>
bool readObject(Cursor &in, const KeyTable &keys, quint32 required, ReadField field) {
    if (!in.take('{'))
        return false;
    quint32 seen = 0;
    quint32 present = 0;
    if (!in.take('}')) {
        int hint = 0;
        do {
            QByteArrayView key;
            if (!in.key(key))
                return false;
            const int index = keys.find(key, hint);
            if (index < 0 || (seen & (1u << index)))
                return false;
            seen |= 1u << index;
            hint = index + 1;
            if (in.null())
                continue;
            if (!field(index))
                return false;
            present |= 1u << index;
        } while (in.take(','));
        if (!in.take('}'))
            return false;
    }
    return (present & required) == required;
}

// Texts that come again and again (an app's name, a window's title) are
// made once and shared by every record that holds them.
class TextPool {
public:
    QString text(QStringView view) {
        if (const auto it = m_texts.constFind(view); it != m_texts.constEnd())
            return it.value();
        QString text = view.toString();
        // The key looks into the value's characters, which the pool holds.
        m_texts.insert(QStringView(text), text);
        return text;
    }

private:
    QHash<QStringView, QString> m_texts;
};

template <typename T, typename ReadRecord>
std::optional<QList<T>> readArray(QByteArrayView json, ReadRecord readRecord) {
    Cursor in(json);
    TextPool texts;
    if (!in.take('['))
        return std::nullopt;
    QList<T> records;
    // Every record is one object; a brace inside a text only makes the
    // guess too large, which the squeeze below takes back.
    records.reserve(qsizetype(std::count(json.begin(), json.end(), '{')));
    if (!in.take(']')) {
        do {
            T record;
            if (!readRecord(in, texts, record))
                return std::nullopt;
            if constexpr (std::is_same_v<T, StillSample>) {
                if (!records.isEmpty())
                    record.shareEqualTexts(records.constLast());
            }
            records.append(std::move(record));
        } while (in.take(','));
        if (!in.take(']'))
            return std::nullopt;
    }
    if (!in.atEnd())
        return std::nullopt;
    if (records.capacity() - records.size() > records.size() / 8)
        records.squeeze();
    return records;
}

bool readText(Cursor &in, QString &out) {
    QStringView view;
    if (!in.string(view))
        return false;
    out = view.toString();
    return true;
}

bool readText(Cursor &in, TextPool &texts, QString &out) {
    QStringView view;
    if (!in.string(view))
        return false;
    out = texts.text(view);
    return true;
}

bool readUuid(Cursor &in, QUuid &out) {
    QStringView view;
    if (!in.string(view))
        return false;
    const std::optional<QUuid> id = parseUuidText(view);
    if (!id)
        return false;
    out = *id;
    return true;
}

bool readDate(Cursor &in, Date &out) {
    QStringView view;
    if (!in.string(view))
        return false;
    const std::optional<Date> date = parseIso8601(view);
    if (!date)
        return false;
    out = *date;
    return true;
}

namespace StillKey {
enum {
    appName, bundleID, capturedAt, didVisionSummarize, fileName, id, isWallpaperOnly, kind, summary,
    summaryRevision, windowTitle
};
constexpr const char *names[] = {"appName", "bundleID",        "capturedAt", "didVisionSummarize",
                                 "fileName", "id",             "isWallpaperOnly", "kind",
                                 "summary",  "summaryRevision", "windowTitle"};
constexpr quint32 required =
    1u << appName | 1u << bundleID | 1u << capturedAt | 1u << fileName | 1u << id | 1u << windowTitle;
} // namespace StillKey

bool readStill(Cursor &in, TextPool &texts, StillSample &s) {
    static constexpr KeyTable keys{StillKey::names, int(std::size(StillKey::names))};
    QString fileName;
    std::optional<QString> kind;
    std::optional<QString> summary;
    const bool read = readObject(in, keys, StillKey::required, [&](int index) {
        switch (index) {
        case StillKey::appName: return readText(in, texts, s.appName);
        case StillKey::bundleID: return readText(in, texts, s.bundleID);
        case StillKey::capturedAt: return readDate(in, s.capturedAt);
        case StillKey::didVisionSummarize: return in.flag(s.didVisionSummarize);
        case StillKey::fileName: return readText(in, fileName);
        case StillKey::id: return readUuid(in, s.id);
        case StillKey::isWallpaperOnly: return in.flag(s.isWallpaperOnly);
        case StillKey::kind: return readText(in, texts, kind.emplace());
        case StillKey::summary: return readText(in, summary.emplace());
        case StillKey::summaryRevision: return in.integer(s.summaryRevision);
        case StillKey::windowTitle: return readText(in, texts, s.windowTitle);
        }
        return false;
    });
    if (!read)
        return false;
    // Every field is in: how the name is held depends on the app.
    s.setFileName(fileName);
    s.setSummary(std::move(summary));
    s.setKind(std::move(kind));
    return true;
}

namespace TapeKey {
enum { appName, at, bundleID, id, kind, role, title };
constexpr const char *names[] = {"appName", "at", "bundleID", "id", "kind", "role", "title"};
constexpr quint32 required = (1u << std::size(names)) - 1;
} // namespace TapeKey

bool readTapeEvent(Cursor &in, TextPool &texts, TapeEvent &e) {
    static constexpr KeyTable keys{TapeKey::names, int(std::size(TapeKey::names))};
    return readObject(in, keys, TapeKey::required, [&](int index) {
        switch (index) {
        case TapeKey::appName: return readText(in, texts, e.appName);
        case TapeKey::at: return readDate(in, e.at);
        case TapeKey::bundleID: return readText(in, texts, e.bundleID);
        case TapeKey::id: return readUuid(in, e.id);
        case TapeKey::kind: {
            QStringView view;
            if (!in.string(view))
                return false;
            const std::optional<TapeEventKind> kind = tapeEventKindFromRawValue(view);
            if (!kind)
                return false;
            e.kind = *kind;
            return true;
        }
        case TapeKey::role: return readText(in, texts, e.role);
        case TapeKey::title: return readText(in, texts, e.title);
        }
        return false;
    });
}

} // namespace

std::optional<QList<StillSample>> readStillSamplesQuickly(QByteArrayView json) {
    return readArray<StillSample>(json, &readStill);
}

std::optional<QList<TapeEvent>> readTapeEventsQuickly(QByteArrayView json) {
    return readArray<TapeEvent>(json, &readTapeEvent);
}

} // namespace velmora
