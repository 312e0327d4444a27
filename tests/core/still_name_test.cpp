#include "core/RecordJson.h"
#include "core/StillFileName.h"
#include "core/StillSample.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Names as the store writes them, and names of other forms a folder or an
// older file may hold.
struct NameCase {
    const char *name;
    bool asParts;
};
const NameCase kNames[] = {
    {"2025-01-31T09-05-00Z_Safari.jpg", true},
    {"2025-01-31T09-05-00Z_Safari-2.jpg", true},
    {"2025-01-31T23-59-59Z_\u00c4rger \u2713 \xF0\x9F\x93\xB7.jpg", true},
    {"1999-12-31T00-00-00Z_.jpg", true},
    {"2025-01-31T09-05-00Z_no extension", true},
    {"still-12.jpg", false},
    {"", false},
    {"2025-01-31T09:05:00Z_Safari.jpg", false},  // the time's own colons
    {"2025-01-31T09-05-00Z-Safari.jpg", false},  // no "_"
    {"2025-01-31T09-05-00Z", false},             // nothing after the stamp
    {"2025-02-29T09-05-00Z_Safari.jpg", false},  // no such day
    {"2025-01-31T09-05-60Z_Safari.jpg", false},
    {"2025-01-31t09-05-00Z_Safari.jpg", false},
    {"2025-01-31T09-05-00+01-00_Safari.jpg", false},
    {"\xEF\xBC\x92" "025-01-31T09-05-00Z_Safari.jpg", false}, // a wide digit
};

StillSample still(const QString &app, const QString &fileName) {
    StillSample s;
    s.id = QUuid::createUuid();
    s.capturedAt = Date(1738314300);
    s.appName = app;
    s.bundleID = QStringLiteral("org.example.app");
    s.windowTitle = QStringLiteral("Notes");
    s.setFileName(fileName);
    return s;
}

} // namespace

// A name that begins with a still's stamp reads back exactly from its parts;
// any other form is not taken apart.
TEST(StillName, TakesApartOnlyNamesThatBeginWithAStillsStamp) {
    for (const NameCase &c : kNames) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        const std::optional<StillName> parts = StillName::of(name);
        ASSERT_EQ(parts.has_value(), c.asParts);
        if (parts)
            EXPECT_EQ(parts->text(), name);
    }
    // The parts sort as the texts do.
    QList<StillName> all;
    for (const NameCase &c : kNames)
        if (const std::optional<StillName> parts = StillName::of(QString::fromUtf8(c.name)))
            all.append(*parts);
    all.append(*StillName::of("2024-12-31T23-59-59Z_Zed.jpg"));
    all.append(*StillName::of("2025-01-31T09-05-00Z_Safari-10.jpg"));
    for (const StillName &a : all)
        for (const StillName &b : all)
            EXPECT_EQ(StillName::textBefore(a, b), a.text() < b.text())
                << a.text().toStdString() << " / " << b.text().toStdString();
    EXPECT_EQ(StillName::of("2025-01-31T09-05-00Z_A.jpg"), StillName::of(QStringLiteral("2025-01-31T09-05-00Z_A.jpg")));
    EXPECT_NE(StillName::of("2025-01-31T09-05-00Z_A.jpg"), StillName::of("2025-01-31T09-05-01Z_A.jpg"));
    EXPECT_NE(StillName::of("2025-01-31T09-05-00Z_A.jpg"), StillName::of("2025-01-31T09-05-00Z_B.jpg"));
}

// A record whose name begins with a still's stamp holds no text of its own
// for it, whatever its app; any other name is kept exactly as it was.
TEST(StillName, ARecordHoldsOnlyANameOfAnotherFormAsText) {
    for (const NameCase &c : kNames) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        const StillSample s = still(QStringLiteral("Safari"), name);
        EXPECT_EQ(s.fileName(), name);
        EXPECT_EQ(s.holdsOwnFileName(), !c.asParts && !name.isEmpty());
    }
    // The app's name plays no part: a name made for another app, or before
    // the app was set, reads back the same.
    StillSample late;
    late.setFileName(QStringLiteral("2025-01-31T09-05-00Z_Safari.jpg"));
    late.appName = QStringLiteral("Terminal");
    EXPECT_EQ(late.fileName(), QStringLiteral("2025-01-31T09-05-00Z_Safari.jpg"));
    EXPECT_FALSE(late.holdsOwnFileName());
    // Renamed to another form and back.
    late.setFileName(QStringLiteral("renamed.jpg"));
    EXPECT_TRUE(late.holdsOwnFileName());
    EXPECT_EQ(late.fileName(), QStringLiteral("renamed.jpg"));
    late.setFileName(QStringLiteral("2025-01-31T09-05-01Z_Safari.jpg"));
    EXPECT_FALSE(late.holdsOwnFileName());
    EXPECT_EQ(late.fileName(), QStringLiteral("2025-01-31T09-05-01Z_Safari.jpg"));
}

// The samples file reads back into records that write exactly the same
// bytes, by the quick reader and by the general one, with names of both
// forms, summaries and kinds.
TEST(StillName, SamplesWithNamesOfBothFormsWriteBackTheSameBytes) {
    QList<StillSample> stills;
    for (const NameCase &c : kNames) {
        StillSample s = still(QStringLiteral("Safari"), QString::fromUtf8(c.name));
        if (stills.size() % 3 == 1)
            s.setSummary(QStringLiteral("Reading"));
        if (stills.size() % 2 == 1)
            s.setKind(QStringLiteral("browsing"));
        stills.append(s);
    }
    const QByteArray written = encodeStillSamples(stills);
    const std::optional<QList<StillSample>> quick = decodeStillSamples(written);
    ASSERT_TRUE(quick.has_value());
    QList<StillSample> general;
    for (const QJsonValue &object : QJsonDocument::fromJson(written).array()) {
        const std::optional<StillSample> s = stillSampleFromJson(object);
        ASSERT_TRUE(s.has_value());
        general.append(*s);
    }
    for (const QList<StillSample> &read : {*quick, general}) {
        EXPECT_EQ(read, stills);
        EXPECT_EQ(encodeStillSamples(read), written);
        ASSERT_EQ(read.size(), stills.size());
        for (qsizetype i = 0; i < read.size(); ++i)
            EXPECT_EQ(read.at(i).holdsOwnFileName(), stills.at(i).holdsOwnFileName()) << i;
    }
}

// Whether a file has a record, asked of a set of the records' names: names
// of both forms are found, and nothing else is.
TEST(StillName, ASetOfRecordNamesFindsNamesOfBothForms) {
    QList<StillSample> stills;
    for (const NameCase &c : kNames)
        stills.append(still(QStringLiteral("Safari"), QString::fromUtf8(c.name)));
    const StillNameSet set(stills);
    for (const NameCase &c : kNames) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(set.contains(name));
        if (const std::optional<StillName> parts = StillName::of(name))
            EXPECT_TRUE(set.contains(*parts));
    }
    for (const char *absent : {"2025-01-31T09-05-02Z_Safari.jpg", "2025-01-31T09-05-00Z_Never seen.jpg",
                               "still-13.jpg", "2025-01-31T09-05-00Z_Safari-3.jpg"})
        EXPECT_FALSE(set.contains(QString::fromUtf8(absent))) << absent;
}
