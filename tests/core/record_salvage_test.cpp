// What a damaged file of records still gives: the whole records before the
// damage, never a record made up from the damage itself.

#include "core/RecordJson.h"
#include "core/RecordSalvage.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

StillSample still(int i, const QString &title) {
    StillSample s;
    s.id = QUuid::createUuid();
    s.capturedAt = Date(1738314300 + 30 * i);
    s.appName = "Editor";
    s.windowTitle = title;
    s.setFileName(QString("%1.jpg").arg(i));
    return s;
}

// Titles whose brackets, quotes and escapes a careless scan would take for
// the file's own structure.
QList<StillSample> trickyStills() {
    const QStringList titles{"plain", "}] ,{[", R"(a \"quoted\" } word)", "back\\slash\\", "\"", "caf\u00e9 \U0001F4F7"};
    QList<StillSample> stills;
    for (int i = 0; i < titles.size(); ++i)
        stills.append(still(i, titles[i]));
    return stills;
}

} // namespace

TEST(RecordSalvage, ACutFileGivesEveryWholeRecordBeforeTheCut) {
    const QList<StillSample> stills = trickyStills();
    const QByteArray text = encodeStillSamples(stills);
    qsizetype previous = 0;
    for (qsizetype cut = 0; cut < text.size(); ++cut) {
        const QList<StillSample> salvaged = salvageStillSamples(QByteArrayView(text).first(cut));
        ASSERT_LE(salvaged.size(), stills.size()) << "cut at " << cut;
        EXPECT_EQ(salvaged, stills.first(salvaged.size())) << "cut at " << cut;
        EXPECT_GE(salvaged.size(), previous) << "cut at " << cut;
        previous = salvaged.size();
    }
    // Only the closing bracket lost: every record is whole.
    EXPECT_EQ(salvageStillSamples(text.left(text.lastIndexOf(']'))), stills);
}

TEST(RecordSalvage, DamageAfterOrAmongTheRecordsKeepsTheOnesBefore) {
    const QList<StillSample> stills = trickyStills();
    const QByteArray text = encodeStillSamples(stills);
    QByteArray noise(100, '\0');
    QRandomGenerator random(25);
    for (char &c : noise)
        c = char(random.bounded(256));
    // Where the second record starts, and the third.
    const qsizetype second = text.indexOf('{', text.indexOf('}') + 1);
    const qsizetype third = text.indexOf("\"appName\"", text.indexOf("\"appName\"", second) + 1);
    ASSERT_GT(second, 0);
    ASSERT_GT(third, second);
    QByteArray badSecondId = text;
    badSecondId.replace(badSecondId.indexOf("\"id\"", second), 6, "\"id\": \"not an id\", \"x\": ");
    QByteArray unknownKeyInSecond = text;
    unknownKeyInSecond.insert(second + 1, "\"later\": [1, {\"n\": null}], ");

    struct Case {
        const char *what;
        QByteArray content;
        qsizetype kept;
    };
    const Case cases[] = {
        {"random bytes appended", text + noise, stills.size()},
        {"random bytes over the second record", text.left(second) + noise, 1},
        {"stray bytes inside the third record", text.left(third) + "\xff\xfe" + text.mid(third), 2},
        {"second record fails to decode", badSecondId, 1},
        {"a key of a later version is no damage", unknownKeyInSecond + noise, stills.size()},
        {"trailing comma", text.left(text.lastIndexOf('}') + 1) + ",", stills.size()},
        {"not an array", "{\"id\": 1}", 0},
        {"nothing", "", 0},
        {"noise only", noise, 0},
    };
    for (const Case &c : cases) {
        const QList<StillSample> salvaged = salvageStillSamples(c.content);
        EXPECT_EQ(salvaged, stills.first(c.kept)) << c.what;
    }
}

TEST(RecordSalvage, TapeEventsAndTextObjectsTheSameWay) {
    QList<TapeEvent> events;
    for (int i = 0; i < 3; ++i)
        events.append(TapeEvent{QUuid::createUuid(), Date(1738314300 + i), TapeEventKind::focus,
                                QString("App %1").arg(i), "", "", "}"});
    const QByteArray tape = encodeTapeEvents(events);
    EXPECT_EQ(salvageTapeEvents(tape.left(tape.size() - 5) + "garbage"), events.first(2));

    const auto decodeNotes = [](const QByteArray &json) -> std::optional<QJsonObject> {
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        return doc.isObject() ? std::optional(doc.object()) : std::nullopt;
    };
    const QByteArray notes = R"({"1-2": "first \"}\" note", "3-4": "second", "5-6": "thi)";
    const QJsonObject salvaged = salvageEntries<QJsonObject>(notes, '{', decodeNotes);
    EXPECT_EQ(salvaged, (QJsonObject{{"1-2", "first \"}\" note"}, {"3-4", "second"}}));
    EXPECT_TRUE(salvageEntries<QJsonObject>(QByteArray("[\"1-2\"]"), '{', decodeNotes).isEmpty());
}
