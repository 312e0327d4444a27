#include "core/RecordJson.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace velmora;

namespace {

const QString kId = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const QString kOtherId = QStringLiteral("0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9");

enum class Record { still, summary, exclusion, tape };

const char *name(Record r) {
    switch (r) {
    case Record::still: return "still";
    case Record::summary: return "summary";
    case Record::exclusion: return "exclusion";
    case Record::tape: return "tape";
    }
    return "";
}

// A record holding only the keys it must have.
QJsonObject requiredOnly(Record r) {
    switch (r) {
    case Record::still:
        return QJsonObject{{"id", kId},
                           {"capturedAt", "2025-01-31T09:05:00Z"},
                           {"appName", "Safari"},
                           {"bundleID", "com.example.browser"},
                           {"windowTitle", "Start"},
                           {"fileName", "2025-01-31T09-05-00Z_Safari.jpg"}};
    case Record::summary:
        return QJsonObject{{"id", kId},
                           {"start", "2025-01-31T09:00:00Z"},
                           {"end", "2025-01-31T09:15:00Z"},
                           {"grainMinutes", 15},
                           {"did", "Reviewed"},
                           {"kind", "coding"},
                           {"note", "n"},
                           {"apps", QJsonArray{"Editor", "Terminal"}},
                           {"sampleIDs", QJsonArray{kId, kOtherId}}};
    case Record::exclusion:
        return QJsonObject{{"id", kId}, {"appName", "Vault"}, {"bundleID", "org.example.vault"}};
    case Record::tape:
        return QJsonObject{{"id", kId},      {"at", "2025-01-31T09:05:00Z"}, {"kind", "focus"},
                           {"appName", "Editor"}, {"bundleID", "org.example.editor"},
                           {"role", "AXButton"},  {"title", "Save"}};
    }
    return {};
}

// Decodes a file holding `element` after one good record, so a failure can
// only come from that element.
bool fileDecodes(Record r, const QJsonValue &element) {
    const QByteArray bytes = QJsonDocument(QJsonArray{requiredOnly(r), element}).toJson();
    switch (r) {
    case Record::still: return decodeStillSamples(bytes).has_value();
    case Record::summary: return decodeSlotSummaries(bytes).has_value();
    case Record::exclusion: return decodePrivacyExclusions(bytes).has_value();
    case Record::tape: return decodeTapeEvents(bytes).has_value();
    }
    return false;
}

QJsonObject with(QJsonObject o, const char *key, const QJsonValue &value) {
    if (value.isUndefined())
        o.remove(QLatin1String(key));
    else
        o.insert(QLatin1String(key), value);
    return o;
}

QStringList keysOf(const QJsonObject &o) { return o.keys(); }

} // namespace

TEST(RecordJson, RequiredOnlyRecordsTakeDefaults) {
    const auto still = stillSampleFromJson(requiredOnly(Record::still));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->id, QUuid::fromString(kId));
    EXPECT_EQ(still->capturedAt, Date(1738314300));
    EXPECT_EQ(still->fileName(), "2025-01-31T09-05-00Z_Safari.jpg");
    EXPECT_FALSE(still->summary());
    EXPECT_FALSE(still->kind());
    EXPECT_FALSE(still->didVisionSummarize);
    EXPECT_EQ(still->summaryRevision, 0);
    EXPECT_FALSE(still->isWallpaperOnly);

    const auto summary = slotSummaryFromJson(requiredOnly(Record::summary));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->source, SummarySource::appleIntelligence);
    EXPECT_FALSE(summary->didSuggest);
    EXPECT_EQ(summary->grainMinutes, 15);
    EXPECT_EQ(summary->apps, QStringList({"Editor", "Terminal"}));
    EXPECT_EQ(summary->sampleIDs, QList<QUuid>({QUuid::fromString(kId), QUuid::fromString(kOtherId)}));
    EXPECT_EQ(summary->end, Date(1738314900));

    const auto exclusion = privacyExclusionFromJson(requiredOnly(Record::exclusion));
    ASSERT_TRUE(exclusion);
    EXPECT_EQ(exclusion->windowTitle, QString());
    EXPECT_TRUE(exclusion->bundleNeedles.isEmpty());
    EXPECT_TRUE(exclusion->nameNeedles.isEmpty());
}

TEST(RecordJson, OptionalKeysAbsentOrNullAreLeftOutWhenWritten) {
    for (const QJsonValue &summary : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)}) {
        const auto still = stillSampleFromJson(with(with(requiredOnly(Record::still), "summary", summary), "kind",
                                                    summary));
        ASSERT_TRUE(still);
        EXPECT_EQ(keysOf(stillSampleToJson(*still)),
                  QStringList({"appName", "bundleID", "capturedAt", "didVisionSummarize", "fileName", "id",
                               "isWallpaperOnly", "summaryRevision", "windowTitle"}));
    }

    const auto kept = stillSampleFromJson(
        with(with(requiredOnly(Record::still), "summary", "Reading mail"), "kind", "communication"));
    ASSERT_TRUE(kept);
    const QJsonObject written = stillSampleToJson(*kept);
    EXPECT_EQ(written.value("summary"), QJsonValue("Reading mail"));
    EXPECT_EQ(written.value("kind"), QJsonValue("communication"));

    const auto exclusion = privacyExclusionFromJson(requiredOnly(Record::exclusion));
    ASSERT_TRUE(exclusion);
    const QJsonObject all = privacyExclusionToJson(*exclusion);
    EXPECT_EQ(keysOf(all),
              QStringList({"appName", "bundleID", "bundleNeedles", "id", "nameNeedles", "windowTitle"}));
    EXPECT_EQ(all.value("windowTitle"), QJsonValue(""));
    EXPECT_EQ(all.value("bundleNeedles"), QJsonValue(QJsonArray()));
}

TEST(RecordJson, AcceptedVariations) {
    struct Case {
        Record record;
        const char *key;
        QJsonValue value;
    };
    const Case cases[] = {
        {Record::still, "id", kId.toLower()},
        {Record::still, "summaryRevision", 15.0},
        {Record::still, "summaryRevision", QJsonValue(qint64(9007199254740993))}, // beyond double precision
        {Record::still, "summaryRevision", -3},
        {Record::still, "capturedAt", "2025-01-31T10:05:00+01:00"},
        {Record::still, "somethingNew", QJsonObject{{"x", 1}}},
        {Record::still, "didVisionSummarize", QJsonValue::Null},
        {Record::summary, "source", QJsonValue::Null},
        {Record::summary, "didSuggest", QJsonValue::Null},
        {Record::summary, "apps", QJsonArray()},
        {Record::exclusion, "windowTitle", QJsonValue::Null},
        {Record::exclusion, "nameNeedles", QJsonValue::Null},
        {Record::tape, "title", ""},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(fileDecodes(c.record, with(requiredOnly(c.record), c.key, c.value)))
            << name(c.record) << "." << c.key;
}

TEST(RecordJson, OneBadElementFailsTheWholeFile) {
    const QJsonValue absent(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);
    struct Case {
        Record record;
        const char *key;
        QJsonValue value;
    };
    QList<Case> cases;
    for (const char *key : {"id", "capturedAt", "appName", "bundleID", "windowTitle", "fileName"}) {
        cases.append({Record::still, key, absent});
        cases.append({Record::still, key, null});
    }
    for (const char *key : {"id", "start", "end", "grainMinutes", "did", "kind", "note", "apps", "sampleIDs"})
        cases.append({Record::summary, key, absent});
    for (const char *key : {"id", "appName", "bundleID"})
        cases.append({Record::exclusion, key, absent});
    for (const char *key : {"id", "at", "kind", "appName", "bundleID", "role", "title"}) {
        cases.append({Record::tape, key, absent});
        cases.append({Record::tape, key, null});
    }
    cases += QList<Case>{
        {Record::still, "id", "not-a-uuid"},
        {Record::still, "id", "{" + kId + "}"},
        {Record::still, "id", QString(kId).remove('-')},
        {Record::still, "id", kId + "0"},
        {Record::still, "id", QString(kId).replace(0, 1, "G")},
        {Record::still, "id", 42},
        {Record::still, "capturedAt", "2025-01-31 09:05:00Z"},
        {Record::still, "capturedAt", "2025-01-31T09:05:00.5Z"},
        {Record::still, "capturedAt", "2025-01-31T09:05:00"},
        {Record::still, "capturedAt", "2025-02-30T09:05:00Z"},
        {Record::still, "capturedAt", 1738314300},
        {Record::still, "appName", 5},
        {Record::still, "windowTitle", QJsonArray{"a"}},
        {Record::still, "summary", 3},
        {Record::still, "kind", true},
        {Record::still, "didVisionSummarize", "true"},
        {Record::still, "didVisionSummarize", 1},
        {Record::still, "summaryRevision", 1.5},
        {Record::still, "summaryRevision", "15"},
        {Record::still, "summaryRevision", true},
        {Record::still, "summaryRevision", 1e30},
        {Record::still, "isWallpaperOnly", 0},
        {Record::summary, "grainMinutes", 15.5},
        {Record::summary, "apps", "Editor"},
        {Record::summary, "apps", QJsonArray{"Editor", 1}},
        {Record::summary, "sampleIDs", QJsonArray{kId, "bad"}},
        {Record::summary, "start", "2025-01-31T09:00Z"},
        {Record::summary, "source", 3},
        {Record::summary, "didSuggest", "no"},
        {Record::exclusion, "windowTitle", 1},
        {Record::exclusion, "bundleNeedles", "org.example"},
        {Record::exclusion, "nameNeedles", QJsonArray{QJsonValue::Null}},
        {Record::tape, "kind", "Focus"},
        {Record::tape, "kind", "click"},
        {Record::tape, "kind", 1},
        {Record::tape, "at", "2025-01-31T09:05:00+0100"},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(fileDecodes(c.record, with(requiredOnly(c.record), c.key, c.value)))
            << name(c.record) << "." << c.key << " = " << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();

    for (Record r : {Record::still, Record::summary, Record::exclusion, Record::tape}) {
        EXPECT_FALSE(fileDecodes(r, QJsonValue("text"))) << name(r);
        EXPECT_FALSE(fileDecodes(r, QJsonArray())) << name(r);
        EXPECT_FALSE(fileDecodes(r, null)) << name(r);
    }
}

TEST(RecordJson, FileShapes) {
    EXPECT_EQ(decodeStillSamples("[]"), QList<StillSample>());
    EXPECT_EQ(decodeTapeEvents("  [ ]\n"), QList<TapeEvent>());
    for (const char *bytes : {"", "{}", "null", "[", "[]x", "\"[]\""}) {
        EXPECT_FALSE(decodeStillSamples(bytes).has_value()) << bytes;
        EXPECT_FALSE(decodePrivacyExclusions(bytes).has_value()) << bytes;
    }
}

TEST(RecordJson, SummarySourceReading) {
    struct Case {
        QJsonValue value;
        std::optional<SummarySource> expected;
    };
    const Case cases[] = {
        {QJsonValue::Undefined, SummarySource::appleIntelligence},
        {QJsonValue::Null, SummarySource::appleIntelligence},
        {"pending", SummarySource::pending},
        {"failed", SummarySource::failed},
        {"appleIntelligence", SummarySource::appleIntelligence},
        {"cloud", SummarySource::cloud},
        {"Pending", SummarySource::cloud},
        {"somewhere", SummarySource::cloud},
        {"", SummarySource::cloud},
        {7, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto s = slotSummaryFromJson(with(requiredOnly(Record::summary), "source", c.value));
        const std::optional<SummarySource> got = s ? std::optional(s->source) : std::nullopt;
        EXPECT_EQ(got, c.expected) << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
    }
}

TEST(RecordJson, RoundTrips) {
    StillSample still;
    still.id = QUuid::createUuid();
    still.capturedAt = Date(1738314300);
    still.appName = "Caf\u00e9 / \"Notes\"";
    still.bundleID = "";
    still.windowTitle = "Line\nbreak";
    still.setFileName("a.jpg");
    still.setSummary("");
    still.setKind("coding");
    still.didVisionSummarize = true;
    still.summaryRevision = std::numeric_limits<qint64>::max();
    still.isWallpaperOnly = true;
    StillSample plain;
    plain.id = QUuid::createUuid();
    plain.capturedAt = Date(-1);
    plain.appName = "A";
    plain.bundleID = "b";
    plain.setFileName("c.jpg");
    const QList<StillSample> stills{still, plain};
    EXPECT_EQ(decodeStillSamples(encodeStillSamples(stills)), stills);

    const QList<PrivacyExclusion> exclusions{
        {QUuid::createUuid(), "Vault", "org.example.vault", "Secrets", {"vault", "keys"}, {"Vault"}},
        {QUuid::createUuid(), "Any", "", "", {}, {}},
    };
    EXPECT_EQ(decodePrivacyExclusions(encodePrivacyExclusions(exclusions)), exclusions);

    const QList<TapeEvent> events{
        {QUuid::createUuid(), Date(1738314300), TapeEventKind::frontmost, "Editor", "org.example.editor", "", ""},
        {QUuid::createUuid(), Date(1738314301), TapeEventKind::focus, "Editor", "", "AXTextField", "Search"},
        {QUuid::createUuid(), Date(1738314302), TapeEventKind::menu, "Unknown", "", "AXMenuItem", "Open…"},
    };
    EXPECT_EQ(decodeTapeEvents(encodeTapeEvents(events)), events);
}

TEST(RecordJson, WrittenForm) {
    StillSample still;
    still.id = QUuid::fromString(kId.toLower());
    still.capturedAt = Date(1738314300.875);
    still.setFileName("x.jpg");
    const QByteArray bytes = encodeStillSamples({still});
    // Upper-case UUID, whole-second UTC date, indented, keys in sorted order.
    EXPECT_TRUE(bytes.contains("\"id\": \"" + kId.toUtf8() + "\"")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\"capturedAt\": \"2025-01-31T09:05:00Z\"")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\n        \"appName\"")) << bytes.toStdString();
    QList<qsizetype> positions;
    for (const char *key : {"appName", "bundleID", "capturedAt", "didVisionSummarize", "fileName", "id",
                            "isWallpaperOnly", "summaryRevision", "windowTitle"})
        positions.append(bytes.indexOf(QByteArray("\"") + key + "\":"));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()) && positions.first() >= 0)
        << bytes.toStdString();

    // A fraction of a second does not survive a save and a load.
    const auto back = decodeStillSamples(bytes);
    ASSERT_TRUE(back && back->size() == 1);
    EXPECT_EQ(back->first().capturedAt, Date(1738314300));
}
