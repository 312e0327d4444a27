#include "core/ActualBlock.h"
#include "core/KindShare.h"
#include "core/PrivacyExclusion.h"
#include "core/SlotGrain.h"
#include "core/SlotSummary.h"
#include "core/StillRetention.h"
#include "core/StillSample.h"
#include "core/StorageUsage.h"
#include "core/SummarySource.h"
#include "core/TapeEvent.h"
#include "core/WatcherStatus.h"
#include "core/CapturedJPEG.h"
#include "core/FrontmostInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace velmora;

namespace {

// Each variant differs from the base in exactly one field; every variant must
// compare unequal to the base, and a copy must compare and hash equal.
template <typename T>
void expectFieldwiseEquality(const T &base, const std::vector<std::function<void(T &)>> &changes) {
    const T copy = base;
    EXPECT_TRUE(copy == base);
    EXPECT_EQ(qHash(copy), qHash(base));
    EXPECT_EQ(qHash(copy, 7), qHash(base, 7));
    EXPECT_EQ(std::hash<T>()(copy), std::hash<T>()(base));
    for (size_t i = 0; i < changes.size(); ++i) {
        T changed = base;
        changes[i](changed);
        EXPECT_FALSE(changed == base) << "change " << i;
        EXPECT_NE(qHash(changed), qHash(base)) << "change " << i;
    }
}

const QUuid kA = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
const QUuid kB = QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9"));

} // namespace

TEST(ModelRecords, EqualityAndHashCoverEveryField) {
    StillSample still;
    still.id = kA;
    still.capturedAt = Date(100);
    still.appName = "App";
    still.bundleID = "org.app";
    still.windowTitle = "Win";
    still.setFileName("f.jpg");
    still.setKind("k");
    still.didVisionSummarize = true;
    still.summaryRevision = 15;
    expectFieldwiseEquality<StillSample>(still, {
        [](StillSample &s) { s.id = kB; },
        [](StillSample &s) { s.capturedAt = Date(101); },
        [](StillSample &s) { s.appName = "Other"; },
        [](StillSample &s) { s.bundleID = ""; },
        [](StillSample &s) { s.windowTitle = "W"; },
        [](StillSample &s) { s.setFileName("g.jpg"); },
        [](StillSample &s) { s.setSummary(""); }, // present-but-empty is not none
        [](StillSample &s) { s.setKind(std::nullopt); },
        [](StillSample &s) { s.didVisionSummarize = false; },
        [](StillSample &s) { s.summaryRevision = 16; },
        [](StillSample &s) { s.isWallpaperOnly = true; },
    });

    SlotSummary summary{kA, Date(0), Date(900), 15, "did", "coding", "note", {"A", "B"}, {kA}, SummarySource::cloud,
                        false};
    expectFieldwiseEquality<SlotSummary>(summary, {
        [](SlotSummary &s) { s.id = kB; },
        [](SlotSummary &s) { s.start = Date(1); },
        [](SlotSummary &s) { s.end = Date(901); },
        [](SlotSummary &s) { s.grainMinutes = 30; },
        [](SlotSummary &s) { s.did = ""; },
        [](SlotSummary &s) { s.kind = "ai"; },
        [](SlotSummary &s) { s.note = ""; },
        [](SlotSummary &s) { s.apps = {"AB"}; }, // same characters, other split
        [](SlotSummary &s) { s.apps = {"B", "A"}; },
        [](SlotSummary &s) { s.sampleIDs = {kA, kA}; },
        [](SlotSummary &s) { s.source = SummarySource::pending; },
        [](SlotSummary &s) { s.didSuggest = true; },
    });

    PrivacyExclusion exclusion{kA, "Vault", "org.vault", "", {"vault"}, {}};
    expectFieldwiseEquality<PrivacyExclusion>(exclusion, {
        [](PrivacyExclusion &e) { e.id = kB; },
        [](PrivacyExclusion &e) { e.appName = "vault"; },
        [](PrivacyExclusion &e) { e.bundleID = ""; },
        [](PrivacyExclusion &e) { e.windowTitle = "Secrets"; },
        [](PrivacyExclusion &e) { e.bundleNeedles = {}; },
        [](PrivacyExclusion &e) { e.nameNeedles = {"vault"}; },
    });

    ActualBlock block{kA, "Title", "coding", {"A"}, Date(0), Date(900), {kA, kB}, "3m 20s",
                      SummarySource::appleIntelligence};
    expectFieldwiseEquality<ActualBlock>(block, {
        [](ActualBlock &b) { b.id = kB; },
        [](ActualBlock &b) { b.title = ""; },
        [](ActualBlock &b) { b.kind = "other"; },
        [](ActualBlock &b) { b.apps = {}; },
        [](ActualBlock &b) { b.start = Date(-1); },
        [](ActualBlock &b) { b.end = Date(899.5); },
        [](ActualBlock &b) { b.sampleIDs = {kB, kA}; },
        [](ActualBlock &b) { b.note.reset(); },
        [](ActualBlock &b) { b.source = SummarySource::failed; },
    });

    TapeEvent event{kA, Date(5), TapeEventKind::focus, "Editor", "org.editor", "AXButton", "Save"};
    expectFieldwiseEquality<TapeEvent>(event, {
        [](TapeEvent &e) { e.id = kB; },
        [](TapeEvent &e) { e.at = Date(6); },
        [](TapeEvent &e) { e.kind = TapeEventKind::menu; },
        [](TapeEvent &e) { e.appName = "Other"; },
        [](TapeEvent &e) { e.bundleID = ""; },
        [](TapeEvent &e) { e.role = "AXMenuItem"; },
        [](TapeEvent &e) { e.title = ""; },
    });

    expectFieldwiseEquality<KindShare>(KindShare{"coding", 3, 0.75}, {
        [](KindShare &k) { k.kind = "ai"; },
        [](KindShare &k) { k.count = 4; },
        [](KindShare &k) { k.share = 0.5; },
    });

    expectFieldwiseEquality<FrontmostInfo>(FrontmostInfo{"App", "org.app", "Win", 42u}, {
        [](FrontmostInfo &f) { f.appName = "Unknown"; },
        [](FrontmostInfo &f) { f.bundleID = ""; },
        [](FrontmostInfo &f) { f.windowTitle = ""; },
        [](FrontmostInfo &f) { f.windowID.reset(); },
        [](FrontmostInfo &f) { f.windowID = 0u; },
    });

    expectFieldwiseEquality<CapturedJPEG>(CapturedJPEG{QByteArray("\xff\xd8"), 10, 20, false}, {
        [](CapturedJPEG &c) { c.data.clear(); },
        [](CapturedJPEG &c) { c.width = 11; },
        [](CapturedJPEG &c) { c.height = 21; },
        [](CapturedJPEG &c) { c.isWallpaperOnly = true; },
    });
}

TEST(ModelRecords, ACapturesKeptImageIsNotPartOfItsValue) {
    const CapturedJPEG bare{QByteArray("\xff\xd8"), 10, 20, false};
    CapturedJPEG withImage = bare;
    withImage.image = QImage(10, 20, QImage::Format_RGB32);
    EXPECT_TRUE(withImage == bare);
    EXPECT_EQ(qHash(withImage), qHash(bare));
}

TEST(ModelRecords, KindShareZeroAndNegativeZeroAreOneShare) {
    const KindShare zero{"other", 0, 0.0};
    const KindShare negativeZero{"other", 0, -0.0};
    EXPECT_TRUE(zero == negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
    EXPECT_EQ(qHash(zero, 99), qHash(negativeZero, 99));
}

TEST(ModelRecords, StorageUsageTellsAbsentFromZero) {
    const StorageUsage base{100, 5, 10};
    EXPECT_TRUE(base == (StorageUsage{100, 5, 10}));
    EXPECT_FALSE(base == (StorageUsage{101, 5, 10}));
    EXPECT_FALSE((StorageUsage{100, std::nullopt, 10}) == (StorageUsage{100, 0, 10}));
    EXPECT_FALSE((StorageUsage{100, 5, std::nullopt}) == (StorageUsage{100, 5, 0}));
    EXPECT_TRUE((StorageUsage{100, std::nullopt, std::nullopt}) == (StorageUsage{100, std::nullopt, std::nullopt}));
}

TEST(ModelRecords, EncodingMarkNeedsTrueAndFifteen) {
    struct Case {
        bool didVisionSummarize;
        qint64 revision;
        bool current;
    };
    const Case cases[] = {{true, 15, true}, {true, 16, false}, {true, 14, false}, {false, 15, false},
                          {false, 0, false}};
    for (const Case &c : cases) {
        StillSample s;
        s.didVisionSummarize = c.didVisionSummarize;
        s.summaryRevision = c.revision;
        EXPECT_EQ(s.hasCurrentEncodingMark(), c.current) << c.didVisionSummarize << " " << c.revision;
    }
}

TEST(ModelEnums, TextRawValuesConvertExactly) {
    const std::pair<SummarySource, const char *> sources[] = {{SummarySource::pending, "pending"},
                                                              {SummarySource::failed, "failed"},
                                                              {SummarySource::appleIntelligence, "appleIntelligence"},
                                                              {SummarySource::cloud, "cloud"}};
    for (auto [s, raw] : sources) {
        EXPECT_EQ(rawValue(s).toStdString(), raw);
        EXPECT_EQ(summarySourceFromRawValue(QString::fromLatin1(raw)), s);
        EXPECT_EQ(qHash(s), qHash(QString::fromLatin1(raw)));
    }
    const std::pair<WatcherStatus, const char *> statuses[] = {{WatcherStatus::watching, "watching"},
                                                               {WatcherStatus::paused, "paused"},
                                                               {WatcherStatus::needsScreenRecording,
                                                                "needsScreenRecording"}};
    for (auto [s, raw] : statuses) {
        EXPECT_EQ(rawValue(s).toStdString(), raw);
        EXPECT_EQ(watcherStatusFromRawValue(QString::fromLatin1(raw)), s);
    }
    const std::pair<TapeEventKind, const char *> kinds[] = {
        {TapeEventKind::frontmost, "frontmost"}, {TapeEventKind::focus, "focus"}, {TapeEventKind::menu, "menu"}};
    for (auto [k, raw] : kinds) {
        EXPECT_EQ(rawValue(k).toStdString(), raw);
        EXPECT_EQ(tapeEventKindFromRawValue(QString::fromLatin1(raw)), k);
    }

    for (const char *unknown : {"", "Watching", "WATCHING", "Pending", "cloud ", "Focus", "none"}) {
        const QString text = QString::fromLatin1(unknown);
        EXPECT_FALSE(watcherStatusFromRawValue(text)) << unknown;
        EXPECT_FALSE(summarySourceFromRawValue(text)) << unknown;
        EXPECT_FALSE(tapeEventKindFromRawValue(text)) << unknown;
    }
}

TEST(ModelEnums, WatcherStatusTexts) {
    EXPECT_EQ(statusText(WatcherStatus::watching).toStdString(), "Watching");
    EXPECT_EQ(statusText(WatcherStatus::paused).toStdString(), "Paused");
    EXPECT_EQ(statusText(WatcherStatus::needsScreenRecording).toStdString(), "Needs Screen Recording");
}

TEST(ModelEnums, NumericRawValuesAndCaseOrder) {
    std::vector<int> grainMinutes;
    for (SlotGrain g : allSlotGrains()) {
        grainMinutes.push_back(rawValue(g));
        EXPECT_EQ(slotGrainFromRawValue(rawValue(g)), g);
        EXPECT_EQ(qHash(g), qHash(rawValue(g)));
    }
    EXPECT_EQ(grainMinutes, (std::vector<int>{5, 15, 30, 60, 120}));
    EXPECT_EQ(allSlotGrains().front(), SlotGrain::fiveMinutes);

    std::vector<int> retentionHours;
    for (StillRetention r : allStillRetentions()) {
        retentionHours.push_back(rawValue(r));
        EXPECT_EQ(stillRetentionFromRawValue(rawValue(r)), r);
    }
    EXPECT_EQ(retentionHours, (std::vector<int>{6, 12, 24, 72, 168, 720, 0}));
    EXPECT_EQ(allStillRetentions().back(), StillRetention::forever);
    EXPECT_EQ(stillRetentionFromRawValue(0), StillRetention::forever);

    for (qint64 unknown : {qint64(0), qint64(-5), qint64(1), qint64(45), qint64(90), qint64(5) + (qint64(1) << 32)})
        EXPECT_FALSE(slotGrainFromRawValue(unknown)) << unknown;
    for (qint64 unknown : {qint64(-24), qint64(1), qint64(48), qint64(24) + (qint64(1) << 32)})
        EXPECT_FALSE(stillRetentionFromRawValue(unknown)) << unknown;
}
