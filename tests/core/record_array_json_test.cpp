// The stills' and the tape's own writer and quick reader, held against the
// QJsonDocument forms they stand in for.

#include "core/RecordJson.h"
#include "core/RecordJsonReader.h"
#include "core/RecordJsonWriter.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace velmora;

namespace {

// Texts that test every escape and encoding path.
QStringList trickyTexts() {
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    controls.append(QChar(0x7F));
    return {
        "",
        "plain",
        R"(quote " backslash \ slash / both \" done)",
        controls,
        QString::fromUtf8("Caf\u00e9 \u2013 \u20ac \u07ff \u0800 \ufffd"),
        QString::fromUtf8("camera \xF0\x9F\x93\xB7 and \xF0\x9F\x98\x80!"),
        QString("lone high at end ") + QChar(0xD83D),
        QString(QChar(0xDC00)) + "lone low first",
        QString("reversed ") + QChar(0xDE00) + QChar(0xD83D) + " pair",
        QString("two highs ") + QChar(0xD83D) + QChar(0xD83D) + QChar(0xDE00),
        QString("non-characters ") + QChar(0xFFFE) + QChar(0xFFFF),
    };
}

QList<StillSample> trickyStills() {
    const QStringList texts = trickyTexts();
    const qint64 revisions[] = {0, 15, -1, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    // Whole seconds: the written form keeps no fraction.
    const double dates[] = {1738314300, 0, -1, 253402300800.0, -62167219201.0};
    QList<StillSample> stills;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        StillSample s;
        s.id = i == 0 ? QUuid() : QUuid::createUuid();
        s.capturedAt = Date(dates[i % std::size(dates)]);
        s.appName = texts[i];
        s.bundleID = texts[(i + 1) % texts.size()];
        s.windowTitle = texts[(i + 2) % texts.size()];
        s.setFileName(QString("%1.jpg").arg(i));
        if (i % 2)
            s.setSummary(texts[(i + 3) % texts.size()]);
        if (i % 3)
            s.setKind(texts[(i + 4) % texts.size()]);
        s.didVisionSummarize = i % 2;
        s.summaryRevision = revisions[i % std::size(revisions)];
        s.isWallpaperOnly = i % 4 == 1;
        stills.append(s);
    }
    return stills;
}

QList<TapeEvent> trickyTape() {
    const QStringList texts = trickyTexts();
    const TapeEventKind kinds[] = {TapeEventKind::frontmost, TapeEventKind::focus, TapeEventKind::menu};
    QList<TapeEvent> events;
    for (qsizetype i = 0; i < texts.size(); ++i)
        events.append(TapeEvent{QUuid::createUuid(), Date(1738314300.0 + i), kinds[i % 3], texts[i],
                                texts[(i + 1) % texts.size()], texts[(i + 2) % texts.size()],
                                texts[(i + 3) % texts.size()]});
    return events;
}

template <typename T, typename ToJson>
QByteArray qtDocumentForm(const QList<T> &records, ToJson toJson) {
    QJsonArray array;
    for (const T &r : records)
        array.append(toJson(r));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// One record's members as raw JSON, so a test can put any text in a value.
using Members = std::vector<std::pair<QByteArray, QByteArray>>;

const Members kStill = {
    {"id", R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")"},
    {"capturedAt", R"("2025-01-31T09:05:00Z")"},
    {"appName", R"("Safari")"},
    {"bundleID", R"("org.example.browser")"},
    {"windowTitle", R"("Start")"},
    {"fileName", R"("2025-01-31T09-05-00Z_Safari.jpg")"},
};

const Members kTape = {
    {"id", R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")"},
    {"at", R"("2025-01-31T09:05:00Z")"},
    {"kind", R"("focus")"},
    {"appName", R"("Editor")"},
    {"bundleID", R"("")"},
    {"role", R"("AXButton")"},
    {"title", R"("Save")"},
};

// The record with `key` set to `value` (added when absent); an empty value
// drops the key; `extra` members are appended as they are.
QByteArray object(Members members, const QByteArray &key = {}, const QByteArray &value = {},
                  const QByteArray &extra = {}) {
    if (!key.isEmpty()) {
        auto it = std::find_if(members.begin(), members.end(), [&](const auto &m) { return m.first == key; });
        if (it == members.end())
            members.push_back({key, value});
        else if (value.isEmpty())
            members.erase(it);
        else
            it->second = value;
    }
    QByteArray text = "{";
    for (const auto &[k, v] : members)
        text += (text.size() > 1 ? ", \"" : "\"") + k + "\": " + v;
    if (!extra.isEmpty())
        text += ", " + extra;
    return text + "}";
}

// A file of a good record and then the one under test, so a failure can only
// come from the latter.
QByteArray file(const Members &good, const QByteArray &record) { return "[" + object(good) + ",\n" + record + "]"; }

} // namespace

TEST(RecordArrayJson, WriterGivesTheQtDocumentFormByteForByte) {
    const QList<StillSample> stills = trickyStills();
    const QList<TapeEvent> tape = trickyTape();
    EXPECT_EQ(encodeStillSamples(stills), qtDocumentForm(stills, &stillSampleToJson));
    EXPECT_EQ(encodeTapeEvents(tape), qtDocumentForm(tape, &tapeEventToJson));
    EXPECT_EQ(encodeStillSamples({}), qtDocumentForm(QList<StillSample>(), &stillSampleToJson));
    EXPECT_EQ(encodeTapeEvents({}), qtDocumentForm(QList<TapeEvent>(), &tapeEventToJson));
}

TEST(RecordArrayJson, WrittenRecordsReadBackTheSameBothWays) {
    const QList<StillSample> stills = trickyStills();
    const QList<TapeEvent> tape = trickyTape();
    const QByteArray stillBytes = encodeStillSamples(stills);
    const QByteArray tapeBytes = encodeTapeEvents(tape);
    // The quick reader takes what the writer writes, lone surrogates included.
    EXPECT_EQ(readStillSamplesQuickly(stillBytes), stills);
    EXPECT_EQ(readTapeEventsQuickly(tapeBytes), tape);
    EXPECT_EQ(decodeJsonArray<StillSample>(stillBytes, &stillSampleFromJson), stills);
    EXPECT_EQ(decodeJsonArray<TapeEvent>(tapeBytes, &tapeEventFromJson), tape);
    // And the compact form other writers may use.
    EXPECT_EQ(readStillSamplesQuickly(
                  QJsonDocument::fromJson(stillBytes).toJson(QJsonDocument::Compact)),
              stills);
}

TEST(RecordArrayJson, ChunkedOutputIsTheSameTextAndAFailedChunkFailsTheWrite) {
    QList<StillSample> many;
    const QList<StillSample> tricky = trickyStills();
    while (many.size() < 8000)
        many.append(tricky);
    QByteArray joined;
    int chunks = 0;
    RecordArrayWriter writer([&](QByteArrayView chunk) {
        joined.append(chunk);
        ++chunks;
        return true;
    });
    for (const StillSample &s : many)
        writer.append(s);
    EXPECT_TRUE(writer.finish());
    EXPECT_GT(chunks, 1);
    EXPECT_EQ(joined, encodeStillSamples(many));

    int offered = 0;
    RecordArrayWriter refusing([&](QByteArrayView) { return ++offered == 1; });
    for (const StillSample &s : many)
        refusing.append(s);
    EXPECT_FALSE(refusing.finish());
}

// Whatever the bytes, the quick reader with its fallback gives exactly what
// the QJsonDocument decoder gives: the same records, or none.
TEST(RecordArrayJson, QuickReadingDecidesLikeTheDocumentDecoder) {
    const QByteArray good = object(kStill);
    const std::vector<QByteArray> stillFiles = {
        // Whole-file shapes.
        "[]", " \n[ \t]\r\n", "\xEF\xBB\xBF[]", "[]x", QByteArray("[]\0", 3), "", "{}", "null", "[null]", "[[]]", "[1]",
        "[,]", "[" + good + ",]", "[" + good + " " + good + "]", "[" + good + "][]", "[" + good,
        "[" + good.chopped(1) + ",}]", "[" + good + "]\n",
        // Strings (in an optional member).
        file(kStill, object(kStill, "summary", R"("\u00e9\u00E9\/\b\f\n\r\t\"\\")")),
        file(kStill, object(kStill, "summary", R"("\uD83D\uDE00 \ud83d \uDC00x")")),
        file(kStill, object(kStill, "summary", R"("\x")")),
        file(kStill, object(kStill, "summary", R"("\u12")")),
        file(kStill, object(kStill, "summary", R"("\u12G4")")),
        file(kStill, object(kStill, "summary", "\"raw \x01 control\"")),
        file(kStill, object(kStill, "summary", "\"raw \x7f and \t\"")),
        file(kStill, object(kStill, "summary", "\"\xC3\xA9 \xF0\x9F\x93\xB7 \xEF\xBF\xBE \xE0\xA0\x80\"")),
        file(kStill, object(kStill, "summary", "\"bad \xC3\x28\"")),
        file(kStill, object(kStill, "summary", "\"overlong \xC0\xAF\"")),
        file(kStill, object(kStill, "summary", "\"surrogate \xED\xA0\x80\"")),
        file(kStill, object(kStill, "summary", "\"too high \xF4\x90\x80\x80\"")),
        file(kStill, object(kStill, "summary", "\"cut \xE2\x82\"")),
        file(kStill, object(kStill, "summary", "\"stray \x80\"")),
        file(kStill, object(kStill, "summary", "\"five \xF8\x88\x80\x80\x80\"")),
        file(kStill, object(kStill, "summary", "\"unterminated")),
        file(kStill, object(kStill, "kind", "null")),
        file(kStill, object(kStill, "kind", "1")),
        // Whole numbers.
        file(kStill, object(kStill, "summaryRevision", "15")),
        file(kStill, object(kStill, "summaryRevision", "-0")),
        file(kStill, object(kStill, "summaryRevision", "-15")),
        file(kStill, object(kStill, "summaryRevision", "015")),
        file(kStill, object(kStill, "summaryRevision", "1.0")),
        file(kStill, object(kStill, "summaryRevision", "1.")),
        file(kStill, object(kStill, "summaryRevision", "1e1")),
        file(kStill, object(kStill, "summaryRevision", "15.5")),
        file(kStill, object(kStill, "summaryRevision", "1E400")),
        file(kStill, object(kStill, "summaryRevision", "123456789012345678")),
        file(kStill, object(kStill, "summaryRevision", "1234567890123456789")),
        file(kStill, object(kStill, "summaryRevision", "9223372036854775807")),
        file(kStill, object(kStill, "summaryRevision", "9223372036854775808")),
        file(kStill, object(kStill, "summaryRevision", "-9223372036854775808")),
        file(kStill, object(kStill, "summaryRevision", "-9223372036854775809")),
        file(kStill, object(kStill, "summaryRevision", "92233720368547758070")),
        file(kStill, object(kStill, "summaryRevision", "-")),
        file(kStill, object(kStill, "summaryRevision", "+1")),
        file(kStill, object(kStill, "summaryRevision", R"("15")")),
        file(kStill, object(kStill, "summaryRevision", "null")),
        // Flags.
        file(kStill, object(kStill, "didVisionSummarize", "true")),
        file(kStill, object(kStill, "didVisionSummarize", "null")),
        file(kStill, object(kStill, "isWallpaperOnly", "1")),
        file(kStill, object(kStill, "isWallpaperOnly", R"("true")")),
        file(kStill, object(kStill, "isWallpaperOnly", "tru")),
        file(kStill, object(kStill, "isWallpaperOnly", "True")),
        // Required members, ids and dates.
        file(kStill, object(kStill, "appName", "null")),
        file(kStill, object(kStill, "appName", "1")),
        file(kStill, object(kStill, "fileName")),
        file(kStill, object(kStill, "id", R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")")),
        file(kStill, object(kStill, "id", R"("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}")")),
        file(kStill, object(kStill, "id", R"("not a uuid")")),
        file(kStill, object(kStill, "capturedAt", R"("2025-01-31T09:05:00.5Z")")),
        file(kStill, object(kStill, "capturedAt", R"("2025-01-31T10:05:00+01:00")")),
        file(kStill, object(kStill, "capturedAt", R"("2025-02-30T09:05:00Z")")),
        // Keys.
        file(kStill, object(kStill, {}, {}, R"("appName": "Other")")),
        file(kStill, object(kStill, {}, {}, R"("kind": null, "kind": "coding")")),
        file(kStill, object(kStill, {}, {}, R"("extra": {"nested": [1, {"a": null}], "s": "\u0041"})")),
        file(kStill, object(kStill, "appName", {}, R"("app\u004eame": "Safari")")),
        file(kStill, "{}"),
        file(kStill, "[]"),
        file(kStill, R"("text")"),
    };
    for (const QByteArray &bytes : stillFiles)
        EXPECT_EQ(decodeStillSamples(bytes), decodeJsonArray<StillSample>(bytes, &stillSampleFromJson))
            << bytes.toStdString();

    const std::vector<QByteArray> tapeFiles = {
        file(kTape, object(kTape)),
        file(kTape, object(kTape, "kind", R"("menu")")),
        file(kTape, object(kTape, "kind", R"("Focus")")),
        file(kTape, object(kTape, "kind", R"("other")")),
        file(kTape, object(kTape, "kind", "null")),
        file(kTape, object(kTape, "role")),
        file(kTape, object(kTape, "title", "null")),
        file(kTape, object(kTape, "title", R"("\uD800 \u00e9 \"x\"")")),
        file(kTape, object(kTape, {}, {}, R"("title": "again")")),
        file(kTape, object(kTape, {}, {}, R"("unknown": true)")),
        file(kTape, object(kTape, "at", R"("2025-01-31")")),
    };
    for (const QByteArray &bytes : tapeFiles)
        EXPECT_EQ(decodeTapeEvents(bytes), decodeJsonArray<TapeEvent>(bytes, &tapeEventFromJson))
            << bytes.toStdString();
}

TEST(RecordArrayJson, LoadedRecordsShareRepeatedTexts) {
    QList<StillSample> stills = trickyStills();
    stills.append(stills);
    const auto loaded = decodeStillSamples(encodeStillSamples(stills));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(*loaded, stills);
    const qsizetype half = stills.size() / 2;
    for (qsizetype i = 1; i < half; ++i) {
        const StillSample &a = loaded->at(i);
        const StillSample &b = loaded->at(i + half);
        EXPECT_EQ(a.appName.constData(), b.appName.constData());
        EXPECT_EQ(a.windowTitle.constData(), b.windowTitle.constData());
    }

    QList<TapeEvent> tape = trickyTape();
    tape.append(tape);
    const auto events = decodeTapeEvents(encodeTapeEvents(tape));
    ASSERT_TRUE(events);
    EXPECT_EQ(events->at(1).title.constData(), events->at(1 + tape.size() / 2).title.constData());
}

// Texts that repeat from record to record are held once however the file is
// read: a month of the same app names and titles would otherwise be a month
// of copies.
TEST(RecordArrayJson, RepeatedTextsAreSharedEitherWay) {
    QList<StillSample> stills = trickyStills();
    while (stills.size() < 6)
        stills.append(stills.first());
    for (qsizetype i = 0; i < stills.size(); ++i) {
        stills[i].appName = QStringLiteral("Editor");
        stills[i].windowTitle = i % 2 ? QStringLiteral("notes – draft") : QStringLiteral("Ärger ✓");
        stills[i].setKind(QStringLiteral("writing"));
    }
    const QByteArray quick = encodeStillSamples(stills);
    // A key the quick reader does not know sends the file to the general
    // decoder.
    QByteArray general = QJsonDocument::fromJson(quick).toJson(QJsonDocument::Compact);
    general.insert(1, R"({"appName":"Editor","bundleID":"b","capturedAt":"2025-01-31T09:05:00Z","fileName":"f",)"
                      R"("id":"FD798ECD-2C46-4830-9819-23020FC87F49","windowTitle":"t","somethingNew":1},)");
    for (const QByteArray &bytes : {quick, general}) {
        const std::optional<QList<StillSample>> read = decodeStillSamples(bytes);
        ASSERT_TRUE(read.has_value());
        ASSERT_GE(read->size(), stills.size());
        const qsizetype from = read->size() - stills.size();
        const StillSample &first = read->at(from);
        for (qsizetype i = from + 1; i < read->size(); ++i) {
            EXPECT_TRUE(read->at(i).appName.isSharedWith(first.appName));
            EXPECT_TRUE(read->at(i).kind()->isSharedWith(*first.kind()));
            if (i >= from + 2)
                EXPECT_TRUE(read->at(i).windowTitle.isSharedWith(read->at(i - 2).windowTitle));
        }
    }
}
