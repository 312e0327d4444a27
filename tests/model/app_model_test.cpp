#include "model/AppModel.h"
#include "core/DayCalendar.h"
#include "core/RecordJson.h"
#include "core/SlotKeys.h"
#include "core/TimeZoneOverride.h"
#include "capture/AccessibilityTape.h"
#include "store/JpegEncoding.h"
#include "capture/ScreenWatcher.h"
#include "checkin/FocusCheckInService.h"
#include "platform/sim/SimBackgroundExecutor.h"
#include "platform/sim/SimWorld.h"
#include "platform/linux/JsonFileUserDefaults.h"
#include "LogLines.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velmora;

namespace {

// 2025-01-31 09:05:00 UTC.
constexpr double kMorning = 1738314300.0;

class AppModelTest : public ::testing::Test {
protected:
    AppModelTest() { world.clock.setNow(Date(kMorning)); }

    std::unique_ptr<AppModel> makeModel() { return std::make_unique<AppModel>(world.platform); }

    QString supportFile(const QString &name) const { return world.supportPath() + "/" + name; }
    void writeSupportFile(const QString &name, const QByteArray &bytes) {
        QDir().mkpath(world.supportPath());
        QFile f(supportFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray jpeg(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        return *encodeJPEG(image, 1.0);
    }
    // What "samples.json" holds once the journal is folded in, as at quit.
    QJsonArray samplesOnDisk(AppModel &model) const {
        model.flushWrites();
        QFile f(supportFile("samples.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).array();
    }
    // A still recorded now whose file is `ageSeconds` old.
    void recordAged(AppModel &model, const QString &app, double ageSeconds) {
        model.recordStill(CapturedJPEG{jpeg(32, 32), 32, 32, true}, FrontmostInfo{app, "", "", 1u});
        QFile f(world.supportPath() + "/stills/" + model.samples().last().fileName());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(world.clock.now().secondsSince1970 - ageSeconds)),
                                  QFileDevice::FileModificationTime));
        // The file's time was set behind the store's back: the next pass lists the folder.
        model.store().stillFiles().markStale();
    }
    // "Editor" then "Browser", 30 s apart, recorded by a model that then
    // quits; the names of their files.
    QStringList recordTwoStillsAndQuit() {
        auto model = makeModel();
        for (const char *app : {"Editor", "Browser"}) {
            model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{app, "", "", 1u});
            world.clock.advance(30);
        }
        QStringList names;
        for (const StillSample &s : model->samples())
            names << s.fileName();
        return names;
    }
    // A file in the stills folder (made if missing) last changed at
    // `secondsSince1970`.
    void placeStillFile(const QString &name, double secondsSince1970) {
        const QString stills = world.supportPath() + "/stills/";
        QDir().mkpath(stills);
        QFile f(stills + name);
        if (!f.exists()) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write("jpeg"), 4);
            f.close();
        }
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(secondsSince1970)),
                                  QFileDevice::FileModificationTime));
    }
    // Lets the pruning's folder listing finish and come back.
    static void settle() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // "Keep stills" 24 h: "Morning" and "Yesterday" (20 hours old), then the
    // wall clock jumps a day ahead while real time does not, then "Later".
    void recordAroundAJumpADayAhead(AppModel &model) {
        recordAged(model, "Morning", 0);
        recordAged(model, "Yesterday", 20 * 3600);
        settle();
        world.clock.setNow(world.clock.now().addingTimeInterval(86400));
        recordAged(model, "Later", 0);
        settle();
    }
    static QStringList appNames(const AppModel &model) {
        QStringList names;
        for (const StillSample &s : model.samples())
            names << s.appName;
        return names;
    }
    QStringList writtenKeys() const {
        QStringList keys;
        for (const auto &[key, value] : world.defaults.writes)
            keys << key;
        return keys;
    }

    TimeZoneOverride utc{QTimeZone::utc()};
    SimWorld world;
};

// Of the preferences only the migration flag is written; beside them, the
// clock the first pruning trusted, so that a jump before the next start shows.
TEST_F(AppModelTest, FirstLaunchStartsFromDefaultsAndWritesOnlyTheMigrationFlagAndTheTrustedClock) {
    auto model = makeModel();
    EXPECT_EQ(model->status(), WatcherStatus::needsScreenRecording);
    EXPECT_FALSE(model->isPaused());
    EXPECT_EQ(model->slotGrain(), SlotGrain::fifteenMinutes);
    EXPECT_EQ(model->stillRetention(), StillRetention::oneDay);
    EXPECT_FALSE(model->checkInPromptEnabled());
    EXPECT_EQ(model->checkInInterval(), (FocusCheckInPolicy::Interval{15, FocusCheckInPolicy::Unit::minutes}));
    EXPECT_EQ(model->checkInMode(), FocusCheckInPolicy::Mode::sessionEnd);
    EXPECT_EQ(model->checkInMinimumSessionMinutes(), 2);
    EXPECT_TRUE(model->samples().isEmpty());
    EXPECT_TRUE(model->tape().isEmpty());
    EXPECT_TRUE(model->slotNotes().isEmpty());
    EXPECT_EQ(model->selectedDate(), startOfDay(Date(kMorning)));
    EXPECT_EQ(model->today(), model->selectedDate());
    EXPECT_EQ(writtenKeys(), (QStringList{"didMigratePlanToEvents", ForwardClockHold::defaultsKey}));
    EXPECT_FALSE(QFile::exists(supportFile("samples.json")));
    // The tape and the capture loop are started, the check-in is created but idle.
    EXPECT_TRUE(model->watcher()->isStarted());
    ASSERT_NE(model->checkInService(), nullptr);
    EXPECT_FALSE(model->checkInService()->isTimerRunning());
}

TEST_F(AppModelTest, GrantedScreenRecordingAtLaunchMeansWatching) {
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    auto model = makeModel();
    EXPECT_EQ(model->status(), WatcherStatus::watching);
}

TEST_F(AppModelTest, StoredGrainAndRetentionAreTakenOnlyWhenValidIntegers) {
    struct Case {
        std::optional<DefaultsValue> grain;
        SlotGrain expected;
        bool writtenBack;
    } cases[] = {
        {qint64(30), SlotGrain::thirtyMinutes, true},
        {qint64(45), SlotGrain::fifteenMinutes, false},
        {QString("30"), SlotGrain::fifteenMinutes, false},
        {std::nullopt, SlotGrain::fifteenMinutes, false},
    };
    for (const Case &c : cases) {
        SimWorld w;
        if (c.grain)
            w.defaults.set("slotGrainMinutes", *c.grain);
        w.defaults.writes.clear();
        AppModel model(w.platform);
        EXPECT_EQ(model.slotGrain(), c.expected);
        bool wrote = false;
        for (const auto &[key, value] : w.defaults.writes)
            wrote |= key == "slotGrainMinutes";
        EXPECT_EQ(wrote, c.writtenBack);
    }
}

TEST_F(AppModelTest, RecordStillWritesFileRecordAndReencodesThenTellsCheckInFirst) {
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    auto model = makeModel();
    model->setCheckInMode(FocusCheckInPolicy::Mode::timed);
    model->setCheckInPromptEnabled(true);
    int samplesWhenCheckInTold = -1;
    // The controller's clock is read on recordStill; capture how many stills
    // the model held at that moment.
    model->checkInService()->controller().now = [&] {
        samplesWhenCheckInTold = int(model->samples().size());
        return world.clock.now();
    };
    QSignalSpy spy(model.get(), &AppModel::samplesChanged);

    model->recordStill(CapturedJPEG{jpeg(2560, 1440), 2560, 1440, false},
                       FrontmostInfo{"AC/DC", "org.example.acdc", "Track list", 42u});

    ASSERT_EQ(model->samples().size(), 1);
    const StillSample &s = model->samples().first();
    EXPECT_EQ(s.fileName(), "2025-01-31T09-05-00Z_AC-DC.jpg");
    EXPECT_EQ(s.appName, "AC/DC");
    EXPECT_EQ(s.bundleID, "org.example.acdc");
    EXPECT_EQ(s.windowTitle, "Track list");
    EXPECT_TRUE(s.hasCurrentEncodingMark());
    EXPECT_EQ(samplesWhenCheckInTold, 0);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(samplesOnDisk(*model).size(), 1);
    QImageReader reader(world.supportPath() + "/stills/" + s.fileName());
    EXPECT_EQ(reader.size(), QSize(1280, 720));
}

// A still with the same app and window as the one before holds that one's
// texts, not copies of its own.
TEST_F(AppModelTest, AStillRepeatingTheAppAndWindowBeforeSharesTheirTexts) {
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    auto model = makeModel();
    const auto front = [](const char *title) {
        return FrontmostInfo{QString::fromLatin1("Editor"), QString::fromLatin1("org.example.editor"),
                             QString::fromLatin1(title), 7u};
    };
    model->recordStill(CapturedJPEG{jpeg(32, 32), 32, 32, true}, front("notes.txt"));
    world.clock.setNow(world.clock.now().addingTimeInterval(30));
    model->recordStill(CapturedJPEG{jpeg(32, 32), 32, 32, true}, front("notes.txt"));
    world.clock.setNow(world.clock.now().addingTimeInterval(30));
    model->recordStill(CapturedJPEG{jpeg(32, 32), 32, 32, true}, front("plan.txt"));

    ASSERT_EQ(model->samples().size(), 3);
    const StillSample &first = model->samples().at(0);
    const StillSample &second = model->samples().at(1);
    const StillSample &third = model->samples().at(2);
    EXPECT_EQ(second.appName.constData(), first.appName.constData());
    EXPECT_EQ(second.bundleID.constData(), first.bundleID.constData());
    EXPECT_EQ(second.windowTitle.constData(), first.windowTitle.constData());
    EXPECT_EQ(third.appName.constData(), first.appName.constData());
    EXPECT_EQ(third.windowTitle, "plan.txt");
    EXPECT_NE(third.windowTitle.constData(), first.windowTitle.constData());
}

TEST_F(AppModelTest, RecordStillReencodesFromTheCapturedImageWhenItCameAlong) {
    // The image differs from the JPEG on purpose, to see which one the stored
    // file was made from; a wallpaper-only still keeps the JPEG as it came.
    struct Case {
        bool wallpaperOnly;
        QSize storedSize;
        QColor storedColour;
    };
    const QColor imageColour(200, 40, 60);
    const Case cases[] = {{false, QSize(1280, 720), imageColour}, {true, QSize(2560, 1440), QColor(30, 120, 200)}};
    auto model = makeModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wallpaperOnly);
        CapturedJPEG still{jpeg(2560, 1440), 2560, 1440, c.wallpaperOnly};
        still.image = QImage(2560, 1440, QImage::Format_RGB32);
        still.image.fill(imageColour);
        model->recordStill(still, FrontmostInfo{"Editor", "", "", 1u});
        world.clock.advance(30);

        const QString path = world.supportPath() + "/stills/" + model->samples().last().fileName();
        const QImage stored(path);
        ASSERT_EQ(stored.size(), c.storedSize);
        const QColor centre = stored.pixelColor(stored.width() / 2, stored.height() / 2);
        EXPECT_NEAR(centre.red(), c.storedColour.red(), 4);
        EXPECT_NEAR(centre.green(), c.storedColour.green(), 4);
        EXPECT_NEAR(centre.blue(), c.storedColour.blue(), 4);
    }
}

TEST_F(AppModelTest, AStillInItsStoredFormIsWrittenOnceAsItCame) {
    auto model = makeModel();
    CapturedJPEG still{jpeg(1280, 720), 2560, 1440, false};
    still.isStoredForm = true;
    model->recordStill(still, FrontmostInfo{"Editor", "", "", 1u});
    ASSERT_EQ(model->samples().size(), 1);
    QFile stored(world.supportPath() + "/stills/" + model->samples().first().fileName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), still.data);
}

TEST_F(AppModelTest, WallpaperOnlyStillKeepsCaptureSizeAndFailedWriteRecordsNothing) {
    auto model = makeModel();
    model->recordStill(CapturedJPEG{jpeg(1600, 900), 1600, 900, true}, FrontmostInfo{"Desktop", "", "", {}});
    ASSERT_EQ(model->samples().size(), 1);
    EXPECT_EQ(QImageReader(world.supportPath() + "/stills/" + model->samples().first().fileName()).size(),
              QSize(1600, 900));

    // A stills folder that cannot be made (a file stands in its place) drops the still.
    ASSERT_TRUE(QDir(world.supportPath() + "/stills").removeRecursively());
    QFile blocker(world.supportPath() + "/stills");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    model->recordStill(CapturedJPEG{jpeg(100, 100), 100, 100, false}, FrontmostInfo{"Editor", "", "", 1u});
    EXPECT_EQ(model->samples().size(), 1);
}

// The disk fills up between a still's file and its journal line, and stays
// full through the quit: the still goes with its record, so no still is left
// without one and every record kept has its still.
TEST_F(AppModelTest, AStillWhoseRecordCannotBeWrittenIsNotKept) {
    auto model = makeModel();
    model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Editor", "", "", 1u});
    model->flushWrites();
    ASSERT_EQ(model->samples().size(), 1);
    // Folders where the journal and the file should be: both writes fail,
    // as on a full disk, while the stills folder still takes files.
    const QString journal = supportFile("samples.journal");
    const QString samples = supportFile("samples.json");
    ASSERT_TRUE(QFile::rename(samples, samples + ".kept"));
    QFile::remove(journal);
    ASSERT_TRUE(QDir().mkpath(journal));
    ASSERT_TRUE(QDir().mkpath(samples));
    world.clock.advance(30);
    model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Browser", "", "", 2u});
    EXPECT_EQ(model->samples().size(), 1);
    model.reset(); // the quit: its compaction fails too

    ASSERT_TRUE(QDir(journal).removeRecursively());
    ASSERT_TRUE(QDir(samples).removeRecursively());
    ASSERT_TRUE(QFile::rename(samples + ".kept", samples));
    model = makeModel();
    QStringList recorded;
    for (const StillSample &s : model->samples())
        recorded << s.fileName();
    QStringList onDisk = QDir(world.supportPath() + "/stills").entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(onDisk, recorded);
    EXPECT_EQ(recorded.size(), 1);
}

// The capture loop's stills are written on its executor, one at a time and
// in the order they came; each joins the records once written. The quit,
// and a model going away, take in what is still on its way.
TEST_F(AppModelTest, StillsWrittenInTheBackgroundJoinInOrderAndNoneIsLostAtTheQuit) {
    struct Case {
        const char *name;
        std::function<void(std::unique_ptr<AppModel> &, SimBackgroundExecutor &)> end;
    };
    const Case cases[] = {
        {"written by the executor", [](auto &, SimBackgroundExecutor &e) { e.finishPending(); }},
        {"the quit comes first", [](auto &m, SimBackgroundExecutor &) { m->flushWrites(); }},
        {"the model goes first", [](auto &m, SimBackgroundExecutor &) { m.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(world.supportPath()).removeRecursively();
        SimBackgroundExecutor executor;
        executor.hold = true;
        auto model = makeModel();
        model->recordStillInBackground(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Editor", "", "", 1u},
                                       executor);
        world.clock.advance(30);
        model->recordStillInBackground(CapturedJPEG{jpeg(64, 64), 64, 64, false},
                                       FrontmostInfo{"Browser", "", "", 2u}, executor);
        EXPECT_TRUE(model->samples().isEmpty());
        EXPECT_TRUE(QDir(world.supportPath() + "/stills").isEmpty(QDir::Files));
        EXPECT_EQ(executor.pendingCount(), 1) << "one still at a time";

        c.end(model, executor);
        executor.finishPending(); // a write taken in at the quit is not written again
        if (!model)
            model = makeModel();
        QStringList apps, files;
        for (const StillSample &s : model->samples()) {
            apps << s.appName;
            files << s.fileName();
        }
        EXPECT_EQ(apps, QStringList({"Editor", "Browser"}));
        EXPECT_EQ(QDir(world.supportPath() + "/stills").entryList(QDir::Files | QDir::Hidden), files);
        EXPECT_EQ(samplesOnDisk(*model).size(), 2);
    }
}

TEST_F(AppModelTest, RetentionPrunesOldFilesAndTapeAndRaisesTheEpoch) {
    auto model = makeModel();
    model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Editor", "", "", 1u});
    model->appendTapeEvent(TapeEvent{QUuid::createUuid(), world.clock.now(), TapeEventKind::frontmost, "Editor", "", "", ""});
    ASSERT_EQ(model->samples().size(), 1);
    const QString path = world.supportPath() + "/stills/" + model->samples().first().fileName();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(kMorning) - 2 * 86400), QFileDevice::FileModificationTime));
    f.close();
    world.clock.advance(2 * 86400);

    model->setStillRetention(StillRetention::forever);
    EXPECT_EQ(model->samples().size(), 1);
    EXPECT_EQ(model->supportFolderEpoch(), 0);

    model->setStillRetention(StillRetention::oneDay);
    EXPECT_TRUE(model->samples().isEmpty());
    EXPECT_TRUE(model->tape().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(model->supportFolderEpoch(), 1);
    EXPECT_EQ(samplesOnDisk(*model).size(), 0);
}

// "Keep stills" 24 h and the wall clock set forward a day: nothing goes until
// the new time has held for an hour of real time, while an ordinary day
// passing prunes at once.
TEST_F(AppModelTest, AWallClockSetForwardPrunesOnlyOnceTheNewTimeHasHeld) {
    auto model = makeModel();
    recordAroundAJumpADayAhead(*model);
    EXPECT_EQ(appNames(*model), (QStringList{"Morning", "Yesterday", "Later"}));
    world.clock.advance(59 * 60);
    recordAged(*model, "Still held", 0);
    settle();
    EXPECT_EQ(model->samples().size(), 4);
    // Changing the retention prunes by the same rule.
    model->setStillRetention(StillRetention::twelveHours);
    model->setStillRetention(StillRetention::oneDay);
    EXPECT_EQ(model->samples().size(), 4);
    world.clock.advance(2 * 60);
    recordAged(*model, "Held an hour", 0);
    settle();
    EXPECT_EQ(appNames(*model), (QStringList{"Later", "Still held", "Held an hour"}));

    // A day that passes as days do prunes as always.
    world.clock.advance(86400);
    recordAged(*model, "Next day", 0);
    settle();
    EXPECT_EQ(appNames(*model), (QStringList{"Held an hour", "Next day"}));
}

// The same jump, and the program quit and started again while the clock is
// still ahead: the hold goes on where it stopped, and the log says so.
TEST_F(AppModelTest, AHeldClockJumpOutlivesARestart) {
    auto model = makeModel();
    recordAroundAJumpADayAhead(*model);
    world.clock.advance(10 * 60);
    model.reset();

    LogLines log;
    model = makeModel();
    settle();
    world.clock.advance(30);
    recordAged(*model, "After the restart", 0);
    settle();
    EXPECT_EQ(appNames(*model), (QStringList{"Morning", "Yesterday", "Later", "After the restart"}));
    EXPECT_TRUE(log.take().contains(QStringLiteral("The clock is still set forward by 86400 s, as before the "
                                                   "restart: nothing is deleted by age for another 3000 s")));

    // An hour after the jump, not after the restart.
    world.clock.advance(50 * 60);
    recordAged(*model, "Held an hour", 0);
    settle();
    EXPECT_EQ(appNames(*model), (QStringList{"Later", "After the restart", "Held an hour"}));
}

TEST_F(AppModelTest, DeleteStillsIgnoresUnknownIdsAndRemovesMatches) {
    auto model = makeModel();
    model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Editor", "", "", 1u});
    world.clock.advance(30);
    model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Browser", "", "", 2u});
    model->deleteStills({QUuid::createUuid()});
    EXPECT_EQ(model->samples().size(), 2);
    EXPECT_EQ(model->supportFolderEpoch(), 0);

    const StillSample first = model->samples().first();
    model->deleteStills({first.id});
    ASSERT_EQ(model->samples().size(), 1);
    EXPECT_EQ(model->samples().first().appName, "Browser");
    EXPECT_FALSE(QFile::exists(world.supportPath() + "/stills/" + first.fileName()));
    EXPECT_EQ(model->supportFolderEpoch(), 1);
    EXPECT_EQ(samplesOnDisk(*model).size(), 1);
}

TEST_F(AppModelTest, CorruptSamplesFileIsKeptAsideAndReadsEmpty) {
    writeSupportFile("samples.json", "[{\"id\": 1}]");
    auto model = makeModel();
    EXPECT_TRUE(model->samples().isEmpty());
    EXPECT_EQ(QDir(world.supportPath()).entryList({"samples.json.corrupt-*"}).size(), 1);
}

TEST_F(AppModelTest, MinimumSessionObserversSeeOnlyTheHeldValue) {
    auto model = makeModel();
    QList<int> seen;
    QObject::connect(model.get(), &AppModel::checkInMinimumSessionMinutesChanged, model.get(),
                     [&] { seen.append(model->checkInMinimumSessionMinutes()); });
    for (const int asked : {0, -5, 45, 30, 7, 1000})
        model->setCheckInMinimumSessionMinutes(asked);
    // 2 → 1 → (1) → 30 → (30) → 7 → 30: one signal per real change, each in range.
    EXPECT_EQ(seen, (QList<int>{1, 30, 7, 30}));
}

TEST_F(AppModelTest, SettersNotifyOnlyOnChangeButHandlersRunEveryTime) {
    auto model = makeModel();
    QSignalSpy grainSpy(model.get(), &AppModel::slotGrainChanged);
    world.defaults.writes.clear();
    model->setSlotGrain(SlotGrain::fifteenMinutes);
    EXPECT_EQ(grainSpy.count(), 0);
    EXPECT_EQ(writtenKeys(), QStringList{"slotGrainMinutes"});

    QSignalSpy minSpy(model.get(), &AppModel::checkInMinimumSessionMinutesChanged);
    model->setCheckInMinimumSessionMinutes(0);
    EXPECT_EQ(model->checkInMinimumSessionMinutes(), 1);
    EXPECT_EQ(world.defaults.integerValue("checkInMinimumSessionMinutes"), 1);
    model->setCheckInMinimumSessionMinutes(45);
    EXPECT_EQ(model->checkInMinimumSessionMinutes(), 30);
    EXPECT_EQ(world.defaults.integerValue("checkInMinimumSessionMinutes"), 30);

    model->setCheckInPromptEnabled(true);
    EXPECT_TRUE(model->checkInService()->isTimerRunning());
    model->setCheckInPromptEnabled(false);
    EXPECT_FALSE(model->checkInService()->isTimerRunning());
    EXPECT_EQ(world.defaults.boolValue("checkInPromptEnabled"), false);

    model->setCheckInInterval({2, FocusCheckInPolicy::Unit::hours});
    EXPECT_EQ(world.defaults.integerValue("checkInInterval"), 2);
    EXPECT_EQ(world.defaults.stringValue("checkInUnit"), "hours");

    QSignalSpy settingsSpy(model.get(), &AppModel::showsSettingsChanged);
    model->setShowsSettings(true);
    model->setShowsSettings(true);
    EXPECT_EQ(settingsSpy.count(), 1);
    EXPECT_TRUE(showsSettingsMirror);
    model->setShowsSettings(false);
    EXPECT_FALSE(showsSettingsMirror);
}

TEST_F(AppModelTest, TogglePauseFollowsPermissionAndDrivesTheTape) {
    world.accessibility.trusted = true;
    world.allowAccessibility();
    world.workspace.front = FrontApplication{100, "Editor", "org.example.Editor"};
    auto model = makeModel();
    QSignalSpy pausedSpy(model.get(), &AppModel::isPausedChanged);
    model->togglePause(); // no permission yet: ignored
    EXPECT_FALSE(model->isPaused());
    EXPECT_EQ(pausedSpy.count(), 0);

    world.screenCapture.granted = true;
    world.allowScreenRecording();
    model->updateScreenRecordingStatus(true);
    EXPECT_TRUE(model->tapeRecorder()->isObserving());
    model->togglePause();
    EXPECT_TRUE(model->isPaused());
    EXPECT_EQ(model->status(), WatcherStatus::paused);
    EXPECT_FALSE(model->tapeRecorder()->isRecording);
    EXPECT_FALSE(model->tapeRecorder()->isObserving());

    world.accessibility.trusted = false;
    model->togglePause();
    EXPECT_EQ(model->status(), WatcherStatus::watching);
    EXPECT_TRUE(model->tapeRecorder()->isRecording);
    EXPECT_FALSE(model->tapeRecorder()->isObserving());
}

TEST_F(AppModelTest, PermissionPollStopsOnGrantOrAfterFortyFiveChecks) {
    auto model = makeModel();
    model->pollScreenRecordingPermission();
    world.scheduler.advance(3.0);
    EXPECT_EQ(model->activePollCount(), 1);
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    world.scheduler.advance(1.0);
    EXPECT_EQ(model->status(), WatcherStatus::watching);
    EXPECT_EQ(model->activePollCount(), 0);

    model->pollAccessibilityPermission();
    world.scheduler.advance(44.5);
    EXPECT_EQ(model->activePollCount(), 1);
    world.scheduler.advance(1.0); // the 45th check
    EXPECT_EQ(model->activePollCount(), 0);

    model->pollAccessibilityPermission();
    world.scheduler.advance(2.0);
    world.accessibility.trusted = true;
    world.allowAccessibility();
    world.scheduler.advance(1.0);
    EXPECT_TRUE(model->accessibilityTrusted());
    EXPECT_EQ(model->activePollCount(), 0);
}

// Resting check-in ticks (nothing to ask about) hear of what could bring a
// question: a note, the grain, a check-in setting.
TEST_F(AppModelTest, ANoteTheGrainOrACheckInSettingEndsTheCheckInsRest) {
    auto model = makeModel();
    FocusCheckInService &service = *model->checkInService();
    const Date day = startOfDay(world.clock.now());
    model->setCheckInPromptEnabled(true);
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"a note", [&] { model->setSlotNote("Planned", day, day.addingTimeInterval(3600), false); }},
        {"the grain", [&] { model->setSlotGrain(SlotGrain::oneHour); }},
        {"the minimum session", [&] { model->setCheckInMinimumSessionMinutes(5); }},
        {"the mode", [&] { model->setCheckInMode(FocusCheckInPolicy::Mode::timed); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        model->setCheckInMode(FocusCheckInPolicy::Mode::sessionEnd);
        world.scheduler.advance(FocusCheckInService::tickInterval);
        ASSERT_TRUE(service.isResting());
        change();
        EXPECT_FALSE(service.isResting());
    }
}

TEST_F(AppModelTest, NoteEditsWithinTheDelayAreWrittenOnce) {
    auto model = makeModel();
    const Date day = startOfDay(world.clock.now());
    const Date slot = day.addingTimeInterval(10 * 3600);
    const QString file = supportFile("slot-notes.json");
    QSignalSpy revision(model.get(), &AppModel::slotNotesRevisionChanged);
    for (const QString &text : {"a", "ab", "abc"}) {
        model->setSlotNote(text, day, slot, false);
        world.scheduler.advance(0.2);
        EXPECT_FALSE(QFile::exists(file));
    }
    world.scheduler.advance(0.3);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(revision.count(), 3);
    EXPECT_EQ(model->slotNote(day, slot), "abc");

    // The same text again with immediately: written, no new revision.
    QFile::remove(file);
    model->setSlotNote("abc", day, slot, true);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(revision.count(), 3);

    // A file that already holds the notes is left as it is (a rewrite would
    // put a new file in its place); one that does not is written.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    model->setSlotNote("abc", day, slot, true);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    const QByteArray compact =
        QJsonDocument(QJsonObject{{candidateSlotKeys(day, slot, 15).first(), "abc"}}).toJson(QJsonDocument::Compact);
    writeSupportFile("slot-notes.json", compact);
    model->setSlotNote("abc", day, slot, true);
    world.scheduler.advance(1.0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_NE(written.readAll(), compact);
    EXPECT_EQ(makeModel()->slotNote(day, slot), "abc");
}

// "slot-notes.json" changed outside the program while it runs (a sync tool,
// an editor): a keystroke in another note keeps that change, and the model
// shows it.
TEST_F(AppModelTest, AnOutsideNoteEditSurvivesAKeystrokeInAnotherNote) {
    auto model = makeModel();
    const Date day = startOfDay(world.clock.now());
    const Date nine = day.addingTimeInterval(9 * 3600), ten = day.addingTimeInterval(10 * 3600);
    model->setSlotNote("nine", day, nine, true);
    model->setSlotNote("ten", day, ten, true);
    QJsonObject edited = QJsonDocument::fromJson([&] {
        QFile f(supportFile("slot-notes.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }()).object();
    ASSERT_EQ(edited.size(), 2);
    edited.insert(candidateSlotKeys(day, nine, 15).first(), "nine, edited outside");
    writeSupportFile("slot-notes.json", QJsonDocument(edited).toJson());

    QSignalSpy revision(model.get(), &AppModel::slotNotesRevisionChanged);
    model->setSlotNote("ten!", day, ten, false);
    world.scheduler.advance(1.0);
    EXPECT_EQ(model->slotNote(day, nine), "nine, edited outside");
    EXPECT_EQ(model->slotNote(day, ten), "ten!");
    EXPECT_EQ(revision.count(), 2) << "the keystroke, then the outside edit";
    auto next = makeModel();
    EXPECT_EQ(next->slotNote(day, nine), "nine, edited outside");
    EXPECT_EQ(next->slotNote(day, ten), "ten!");
}

TEST_F(AppModelTest, NoteUnderAnUnroundedKeyMovesToThePrimaryKeyOnChange) {
    auto model = makeModel();
    const Date day = startOfDay(world.clock.now());
    const Date unrounded = day.addingTimeInterval(10 * 3600 + 7 * 60);
    const QString oldKey = slotKey(day, unrounded, QTimeZone::utc());
    writeSupportFile("slot-notes.json", QJsonDocument(QJsonObject{{oldKey, "  kept  "}}).toJson());
    model = makeModel();
    EXPECT_EQ(model->slotNote(day, unrounded), "  kept  ");
    model->setSlotNote("changed", day, unrounded, true);
    EXPECT_FALSE(model->slotNotes().contains(oldKey));
    EXPECT_EQ(model->slotNotes().value(candidateSlotKeys(day, unrounded, 15).first()), "changed");
    model->setSlotNote(" \n ", day, unrounded, true);
    EXPECT_TRUE(model->slotNotes().isEmpty());
}

TEST_F(AppModelTest, PendingNoteSaveIsWrittenWhenTheModelGoesAway) {
    auto model = makeModel();
    const Date day = startOfDay(world.clock.now());
    model->setSlotNote("typed just before quitting", day, day.addingTimeInterval(3600), false);
    model.reset();
    QFile f(supportFile("slot-notes.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("typed just before quitting"));
}

TEST_F(AppModelTest, BackgroundFileWritesAreOnDiskWhenTheModelGoesAway) {
    auto model = makeModel();
    model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Editor", "", "", 1u});
    model->appendTapeEvent(TapeEvent{QUuid::createUuid(), world.clock.now(), TapeEventKind::frontmost, "Editor", "", "", ""});
    const QList<StillSample> samples = model->samples();
    const QList<TapeEvent> tape = model->tape();
    model.reset();

    auto next = makeModel();
    EXPECT_EQ(next->samples(), samples);
    EXPECT_EQ(next->tape(), tape);
}

TEST_F(AppModelTest, CheckInBannerTexts) {
    auto model = makeModel();
    const Date day = startOfDay(world.clock.now());
    model->selectDay(day.addingTimeInterval(-86400));
    QSignalSpy revision(model.get(), &AppModel::slotNotesRevisionChanged);

    model->showCheckInSaveBanner({});
    EXPECT_EQ(model->checkInSaveBanner(), "Check-in was not saved to a slot");
    EXPECT_FALSE(model->pendingCheckInSlotStart().has_value());
    EXPECT_EQ(revision.count(), 1);

    const Date s1015 = day.addingTimeInterval(10 * 3600 + 15 * 60 + 40);
    const Date s0930 = day.addingTimeInterval(9 * 3600 + 30 * 60);
    model->showCheckInSaveBanner({s1015, s0930});
    EXPECT_EQ(model->checkInSaveBanner(), "Saved to 2 slots: 10:15 – 10:30, 09:30 – 09:45");
    EXPECT_EQ(model->pendingCheckInSlotStart(), day.addingTimeInterval(10 * 3600 + 15 * 60));
    EXPECT_EQ(model->selectedDate(), day);
    EXPECT_EQ(revision.count(), 2);
}

TEST_F(AppModelTest, TodayFollowsMidnightClockChangesAndWake) {
    auto model = makeModel();
    const Date day = model->today();
    QSignalSpy selected(model.get(), &AppModel::selectedDateChanged);
    world.scheduler.advance(86400 - (kMorning - day.secondsSince1970) + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->today(), day.addingTimeInterval(86400));
    EXPECT_EQ(model->selectedDate(), day);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(world.scheduler.pendingCount(), 2); // the next midnight and the capture loop

    world.clock.setNow(Date(kMorning - 3 * 86400));
    Q_EMIT world.dayEvents.systemClockChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->today(), day.addingTimeInterval(-3 * 86400));

    for (int i = 0; i < 5; ++i)
        Q_EMIT world.dayEvents.applicationBecameActive();
    QCoreApplication::processEvents();
    EXPECT_EQ(world.scheduler.pendingCount(), 2);

    model->selectDay(day.addingTimeInterval(86399));
    EXPECT_EQ(selected.count(), 0);
    model->selectDay(day.addingTimeInterval(86400 + 5));
    EXPECT_EQ(model->selectedDate(), day.addingTimeInterval(86400));
}

TEST_F(AppModelTest, ExclusionsAddOnceAndRemoveAlwaysSaves) {
    auto model = makeModel();
    const qsizetype builtIns = model->privacyExclusions().size();
    ASSERT_GT(builtIns, 0);
    PrivacyExclusion mail{QUuid::createUuid(), "Mail", "org.example.Mail", "Inbox", {}, {}};
    model->addPrivacyExclusion(mail);
    mail.id = QUuid::createUuid();
    mail.windowTitle = "  INBOX ";
    model->addPrivacyExclusion(mail);
    EXPECT_EQ(model->privacyExclusions().size(), builtIns + 1);
    EXPECT_TRUE(isExcluded("Mail", "org.example.Mail", "Work inbox – Mail"));
    EXPECT_FALSE(isExcluded("Mail", "org.example.Mail", "Drafts"));

    QFile::remove(supportFile("privacy.json"));
    QSignalSpy spy(model.get(), &AppModel::privacyExclusionsChanged);
    model->removePrivacyExclusion(QUuid::createUuid());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(QFile::exists(supportFile("privacy.json")));
}

} // namespace

namespace {

TEST_F(AppModelTest, PruningAfterAStillUsesTheStoresListAndListsTheFolderOnlyWhenItMayHaveChanged) {
    // File times are real ones here, so the clock is too; in a zone where
    // it is the afternoon, so that twelve hours on is the next day.
    const double realNow = double(QDateTime::currentSecsSinceEpoch());
    world.clock.setNow(Date(realNow));
    int offsetHours = 14 - QDateTime::currentDateTimeUtc().time().hour();
    if (offsetHours > 12)
        offsetHours -= 24;
    TimeZoneOverride afternoon{QTimeZone(offsetHours * 3600)};
    const QString stills = world.supportPath() + "/stills";
    const auto writeOld = [&](const QString &name, double ageSeconds) {
        placeStillFile(name, world.clock.now().secondsSince1970 - ageSeconds);
    };
    writeOld("before-start.jpg", 3 * 86400);
    writeOld("kept-at-start.jpg", 23 * 3600);
    StillSample seeded;
    seeded.id = QUuid::createUuid();
    seeded.capturedAt = Date(realNow - 23 * 3600);
    seeded.appName = "Seeded";
    seeded.setFileName("kept-at-start.jpg");
    seeded.didVisionSummarize = true;
    seeded.summaryRevision = StillSample::currentSummaryRevision;
    writeSupportFile("samples.json", QJsonDocument(QJsonArray{stillSampleToJson(seeded)}).toJson());

    auto model = makeModel();
    // The start-up pass runs on the shared pool: it lists the folder once.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(stills + "/before-start.jpg"));
    ASSERT_TRUE(QFile::exists(stills + "/kept-at-start.jpg"));
    SimBackgroundExecutor executor;
    executor.hold = true;
    model->setBackgroundExecutor(&executor);

    const auto record = [&](const QString &app) {
        model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{app, "", "", 1u});
    };
    record("Editor");
    // Two hours on, the seeded still is past the retention; the pass takes
    // it from the store's list, without listing the folder.
    world.clock.advance(2 * 3600);
    QSignalSpy changes(model.get(), &AppModel::stillsChanged);
    const qint64 epoch = model->supportFolderEpoch();
    record("Browser");
    EXPECT_EQ(executor.pendingCount(), 0) << "the folder was listed again";
    EXPECT_FALSE(QFile::exists(stills + "/kept-at-start.jpg"));
    ASSERT_EQ(model->samples().size(), 2);
    EXPECT_EQ(model->samples().first().appName, "Editor");
    EXPECT_EQ(model->supportFolderEpoch(), epoch + 1);
    ASSERT_EQ(changes.count(), 2);
    const auto pruned = changes.at(1).at(0).value<StillsChange>();
    EXPECT_EQ(pruned.kind, StillsChange::Kind::pruned);
    EXPECT_EQ(pruned.positions, QList<qsizetype>{0});
    EXPECT_EQ(pruned.stills.first().id, seeded.id);

    // A file put there from outside is not seen by the list...
    writeOld("from-outside.jpg", 3 * 86400);
    world.clock.advance(30);
    record("Terminal");
    EXPECT_EQ(executor.pendingCount(), 0);
    EXPECT_TRUE(QFile::exists(stills + "/from-outside.jpg"));
    // ...until the day changes, when the folder is listed again on a worker.
    world.clock.advance(12 * 3600);
    Q_EMIT world.dayEvents.calendarDayChanged();
    QCoreApplication::processEvents();
    record("Mail");
    EXPECT_EQ(executor.pendingCount(), 1);
    executor.finishPending();
    EXPECT_FALSE(QFile::exists(stills + "/from-outside.jpg"));
    EXPECT_EQ(model->samples().size(), 4);
}

} // namespace

namespace {

TEST_F(AppModelTest, StillsGoToTheJournalAndTheFileIsRewrittenOnDeletionAndAtQuit) {
    auto model = makeModel();
    QSignalSpy changes(model.get(), &AppModel::stillsChanged);
    const qint64 revision = model->stillsRevision();
    const auto record = [&](const QString &app) {
        model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{app, "", "", 1u});
        world.clock.advance(30);
    };
    record("Editor");
    record("Browser");
    record("Mail");
    model->store().flush();
    // Three lines in the journal; the whole file was not written for them.
    EXPECT_FALSE(QFile::exists(supportFile("samples.json")));
    QFile journal(supportFile("samples.journal"));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll().count('\n'), 3);
    journal.close();
    EXPECT_EQ(model->stillsRevision(), revision + 3);
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(2).at(0).value<StillsChange>().kind, StillsChange::Kind::appended);

    // A deletion rewrites the file at once.
    const StillSample browser = model->samples().at(1);
    model->deleteStills({browser.id});
    const auto removed = changes.at(3).at(0).value<StillsChange>();
    EXPECT_EQ(removed.kind, StillsChange::Kind::removed);
    EXPECT_EQ(removed.positions, QList<qsizetype>{1});
    EXPECT_EQ(model->stillsRevision(), revision + 4);
    model->store().flush();
    QFile file(supportFile("samples.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array().size(), 2);
    file.close();

    // One more, then quit: the file holds it and the journal is empty.
    record("Terminal");
    model.reset();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array().size(), 3);
    EXPECT_EQ(QFileInfo(supportFile("samples.journal")).size(), 0);
}

// A kill between a still's file landing and its record leaves a file that
// shows nowhere and that no deletion reaches: a later start removes it, with
// a log line, once a newer record shows it is no still on its way; also when
// stills are kept forever. Not while damaged records, which may name it, are
// kept aside.
TEST_F(AppModelTest, AStillFileWithoutARecordIsRemovedAtStartOnceANewerRecordExists) {
    world.defaults.set("stillRetentionHours", 0);
    const QStringList recorded = recordTwoStillsAndQuit();
    ASSERT_EQ(recorded.size(), 2);
    const QString stills = world.supportPath() + "/stills/";
    // The records' own files are old; one stray file landed before the newest
    // record, one after it.
    for (const QString &name : recorded)
        placeStillFile(name, kMorning - 30 * 86400);
    placeStillFile("2025-01-31T09-05-20Z_Editor.jpg", kMorning + 20);
    placeStillFile("2025-01-31T09-06-00Z_Mail.jpg", kMorning + 60);

    // With damaged records kept aside, nothing goes.
    writeSupportFile("samples.journal.corrupt-20250131T090000Z", "{");
    makeModel();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(stills + "2025-01-31T09-05-20Z_Editor.jpg"));
    QFile::remove(supportFile("samples.journal.corrupt-20250131T090000Z"));

    LogLines log;
    auto model = makeModel();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(stills + "2025-01-31T09-05-20Z_Editor.jpg"));
    EXPECT_TRUE(QFile::exists(stills + "2025-01-31T09-06-00Z_Mail.jpg")) << "newer than every record";
    for (const QString &name : recorded)
        EXPECT_TRUE(QFile::exists(stills + name)) << qPrintable(name);
    EXPECT_EQ(model->samples().size(), 2);
    EXPECT_TRUE(log.take().filter("Removed 1 still file(s) that no record names").size() == 1);
}

// At start-up the stills folder (a month of files) is listed once: the
// removal of files no record names rides on the pruning's listing when there
// is one, and lists by itself only when stills are kept forever. Either way
// one listing runs, and each file goes by its own rule.
TEST_F(AppModelTest, TheStartUpListsTheStillsFolderOnceForPruningAndUnrecordedFiles) {
    struct Case {
        const char *name;
        StillRetention retention;
    };
    for (const Case &c : {Case{"pruned", StillRetention::oneDay}, Case{"kept forever", StillRetention::forever}}) {
        SCOPED_TRACE(c.name);
        QDir(world.supportPath()).removeRecursively();
        world.clock.setNow(Date(kMorning));
        world.defaults.set("stillRetentionHours", qint64(rawValue(c.retention)));
        const QStringList recorded = recordTwoStillsAndQuit();
        const QString stills = world.supportPath() + "/stills/";
        const QString unrecorded = "2025-01-31T09-04-00Z_Editor.jpg";
        // Two days old: pruned, or else without a record too.
        const QString old = "2025-01-29T09-00-00Z_Editor.jpg";
        const QString onItsWay = "2025-01-31T09-06-30Z_Editor.jpg";
        placeStillFile(unrecorded, kMorning - 60);
        placeStillFile(old, kMorning - 2 * 86400);
        placeStillFile(onItsWay, kMorning + 90);

        SimBackgroundExecutor executor;
        executor.hold = true;
        auto model = std::make_unique<AppModel>(world.platform, nullptr, nullptr, AppModel::RecordsLoad::inBackground);
        model->setBackgroundExecutor(&executor);
        QSignalSpy loaded(model.get(), &AppModel::recordsLoadedChanged);
        ASSERT_TRUE(loaded.count() == 1 || loaded.wait(10000));
        EXPECT_EQ(executor.pendingCount(), 1) << "one listing at a time";
        executor.finishPending();
        EXPECT_FALSE(QFile::exists(stills + unrecorded));
        EXPECT_FALSE(QFile::exists(stills + old));
        EXPECT_TRUE(QFile::exists(stills + onItsWay)) << "newer than every record";
        for (const QString &name : recorded)
            EXPECT_TRUE(QFile::exists(stills + name)) << qPrintable(name);
        EXPECT_EQ(model->samples().size(), 2);
        model.reset();
    }
}

TEST_F(AppModelTest, AStartAfterACrashReplaysTheJournals) {
    QList<StillSample> stills;
    QList<TapeEvent> tape;
    {
        auto model = makeModel();
        for (const char *app : {"Editor", "Browser"}) {
            model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{app, "", "", 1u});
            model->appendTapeEvent(
                TapeEvent{QUuid::createUuid(), world.clock.now(), TapeEventKind::frontmost, app, "", "", ""});
            world.clock.advance(30);
        }
        stills = model->samples();
        tape = model->tape();
        model->store().flush();
        // What a crash leaves: the journals only (nothing at quit).
        QFile::copy(supportFile("samples.journal"), supportFile("saved.samples"));
        QFile::copy(supportFile("tape.journal"), supportFile("saved.tape"));
    }
    QFile::remove(supportFile("samples.json"));
    QFile::remove(supportFile("tape.json"));
    QFile::remove(supportFile("samples.journal"));
    QFile::remove(supportFile("tape.journal"));
    QFile::rename(supportFile("saved.samples"), supportFile("samples.journal"));
    QFile::rename(supportFile("saved.tape"), supportFile("tape.journal"));
    auto model = makeModel();
    EXPECT_EQ(model->samples(), stills);
    EXPECT_EQ(model->tape(), tape);
}

TEST_F(AppModelTest, RecordsReadInTheBackgroundArriveWholeAndAModelGoneMeanwhileWritesNothing) {
    QList<StillSample> stills;
    QList<TapeEvent> tape;
    {
        auto model = makeModel();
        for (const char *app : {"Editor", "Browser", "Editor"}) {
            model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{app, "", "", 1u});
            model->appendTapeEvent(
                TapeEvent{QUuid::createUuid(), world.clock.now(), TapeEventKind::frontmost, app, "", "", ""});
            world.clock.advance(30);
        }
        stills = model->samples();
        tape = model->tape();
    }
    const QByteArray onDisk = [&] {
        QFile f(supportFile("samples.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(onDisk.isEmpty());

    struct Case {
        const char *name;
        bool waitForRecords;
    };
    for (const Case &c : {Case{"gone while reading", false}, Case{"read to the end", true}}) {
        SCOPED_TRACE(c.name);
        auto model = std::make_unique<AppModel>(world.platform, nullptr, nullptr, AppModel::RecordsLoad::inBackground);
        QSignalSpy loaded(model.get(), &AppModel::recordsLoadedChanged);
        if (!model->recordsLoaded()) {
            EXPECT_TRUE(model->samples().isEmpty());
            // Nothing is pruned from lists that are not in yet.
            model->setStillRetention(StillRetention::oneDay);
        }
        if (c.waitForRecords) {
            ASSERT_TRUE(loaded.count() == 1 || loaded.wait(10000));
            EXPECT_EQ(loaded.count(), 1);
            EXPECT_TRUE(model->recordsLoaded());
            EXPECT_EQ(model->samples(), stills);
            EXPECT_EQ(model->tape(), tape);
        }
        model.reset();
        QFile f(supportFile("samples.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QJsonDocument::fromJson(f.readAll()), QJsonDocument::fromJson(onDisk));
    }
}

// The first listing of the stills folder may be spread over time; quitting
// stops it before it deletes anything (its result would come back to a model
// that is gone), and the next listing runs without rests.
TEST_F(AppModelTest, APacedFirstListingStopsAtQuitAndTheNextOneRunsAtOnce) {
    const double realNow = double(QDateTime::currentSecsSinceEpoch());
    world.clock.setNow(Date(realNow));
    world.defaults.set("stillRetentionHours", qint64(rawValue(StillRetention::oneDay)));
    const QString expired = world.supportPath() + "/stills/expired.jpg";
    QDir().mkpath(world.supportPath() + "/stills");
    {
        QFile f(expired);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(realNow - 3 * 86400)),
                                  QFileDevice::FileModificationTime));
    }
    auto model = std::make_unique<AppModel>(world.platform, nullptr, nullptr, AppModel::RecordsLoad::inBackground);
    // The records come in through the event loop, so the pace is set first.
    model->paceFirstStillsListing(1, std::chrono::seconds(60));
    QSignalSpy loaded(model.get(), &AppModel::recordsLoadedChanged);
    model->flushWrites(); // what quitting does
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(10000));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(expired));

    model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Editor", "", "", 1u});
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(expired));
    EXPECT_EQ(model->samples().size(), 1);
}

// A damaged preferences file loses the user's "Forever": the default of one
// day must not delete the older stills until the user chooses again, across
// restarts too.
TEST_F(AppModelTest, DamagedPreferencesDeleteNothingUntilARetentionIsChosen) {
    QString stillPath;
    {
        world.defaults.set("stillRetentionHours", qint64(rawValue(StillRetention::forever)));
        auto model = makeModel();
        model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Editor", "", "", 1u});
        stillPath = world.supportPath() + "/stills/" + model->samples().first().fileName();
        QFile f(stillPath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(kMorning)), QFileDevice::FileModificationTime));
    }
    world.clock.advance(10 * 86400);
    const QString prefsPath = world.folder.path() + "/config/preferences.json";
    QDir().mkpath(world.folder.path() + "/config");
    QFile prefs(prefsPath);
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("{\"stillRetentionHours\": ");
    prefs.close();

    auto startAndSettle = [&](JsonFileUserDefaults &defaults) {
        world.platform.defaults = &defaults;
        auto model = makeModel();
        model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Browser", "", "", 2u});
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        return model;
    };
    {
        JsonFileUserDefaults damaged(prefsPath);
        ASSERT_EQ(damaged.origin(), UserDefaults::Origin::damaged);
        auto model = startAndSettle(damaged);
        EXPECT_EQ(model->stillRetention(), StillRetention::oneDay);
        EXPECT_EQ(model->samples().size(), 2);
        EXPECT_TRUE(QFile::exists(stillPath));
    }
    {
        // The file is whole again but still holds no retention: the hold stays.
        JsonFileUserDefaults rewritten(prefsPath);
        ASSERT_EQ(rewritten.origin(), UserDefaults::Origin::stored);
        auto model = startAndSettle(rewritten);
        EXPECT_EQ(model->samples().size(), 3);
        EXPECT_TRUE(QFile::exists(stillPath));

        // The user's choice, even the default itself, lifts the hold.
        model->setStillRetention(StillRetention::oneDay);
        EXPECT_EQ(model->samples().size(), 2);
        EXPECT_FALSE(QFile::exists(stillPath));
    }
    world.platform.defaults = &world.defaults;
}

// A fresh install (no preferences, no stills) prunes by the default as ever,
// also a file aged from outside while the start-up's folder listing ran: the
// stale mark made meanwhile outlives the listing.
TEST_F(AppModelTest, MissingPreferencesWithoutOldStillsPruneAsUsual) {
    world.defaults.loadedFrom = UserDefaults::Origin::missing;
    auto model = makeModel();
    model->recordStill(CapturedJPEG{jpeg(64, 64), 64, 64, false}, FrontmostInfo{"Editor", "", "", 1u});
    const QString path = world.supportPath() + "/stills/" + model->samples().first().fileName();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(kMorning) - 2 * 86400), QFileDevice::FileModificationTime));
    f.close();
    // A file changed from outside: the next pass lists the folder again.
    model->store().stillFiles().markStale();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    model->applyRetention();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(world.defaults.contains("stillRetentionAwaitingChoice"));
}

} // namespace

namespace {

// The pruning drops exactly the records a look at every record would: every
// record of a pruned file (two records may name one file), no record whose
// file stays or is missing, and every tape event before the cutoff wherever
// it stands in the tape (out of time order, equal times, times that went
// back while recording).
TEST_F(AppModelTest, PruningDropsExactlyWhatALookAtEveryRecordWouldDrop) {
    struct Case {
        const char *name;
        QList<double> storedHoursAgo;   // tape.json, in its order
        QList<double> appendedHoursAgo; // recorded after the start
    };
    // Five hours on, a day's retention keeps what was at most 19 hours old.
    const QList<Case> cases = {
        {"in time order", {23, 21, 19, 10}, {}},
        {"out of order", {10, 20, 5, 22}, {}},
        {"equal times", {22, 22, 22, 3}, {}},
        {"equal times at the cutoff", {19, 19, 19}, {}},
        {"appended going back", {20, 10}, {21, 1}},
        {"appended in order", {23, 18}, {12, 2}},
    };
    const QString stills = world.supportPath() + "/stills";
    const auto writeAged = [&](const QString &name, double hoursAgo) {
        QDir().mkpath(stills);
        QFile f(stills + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(kMorning - hoursAgo * 3600)),
                                  QFileDevice::FileModificationTime));
    };
    const auto still = [](const QString &app, const QString &file) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = Date(kMorning - 3600);
        s.appName = app;
        s.setFileName(file);
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        return s;
    };
    const auto event = [](double hoursAgo) {
        return TapeEvent{QUuid::createUuid(), Date(kMorning - hoursAgo * 3600), TapeEventKind::frontmost,
                         QString::number(hoursAgo), "", "", ""};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.clock.setNow(Date(kMorning));
        for (const QString &file : {"samples.json", "samples.journal", "tape.json", "tape.journal"})
            QFile::remove(supportFile(file));
        QDir(stills).removeRecursively();
        writeAged("old.jpg", 20);
        writeAged("new.jpg", 2);
        writeAged("older.jpg", 21);
        const QList<StillSample> stored = {still("A", "old.jpg"), still("B", "new.jpg"), still("C", "old.jpg"),
                                           still("D", "missing.jpg"), still("E", "older.jpg")};
        QJsonArray storedStills;
        for (const StillSample &s : stored)
            storedStills.append(stillSampleToJson(s));
        writeSupportFile("samples.json", QJsonDocument(storedStills).toJson());
        QJsonArray storedTape;
        for (double age : c.storedHoursAgo)
            storedTape.append(tapeEventToJson(event(age)));
        writeSupportFile("tape.json", QJsonDocument(storedTape).toJson());

        auto model = makeModel();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        ASSERT_EQ(model->samples().size(), stored.size());
        ASSERT_EQ(model->tape().size(), c.storedHoursAgo.size());
        for (double age : c.appendedHoursAgo)
            model->appendTapeEvent(event(age));
        // A pass with nothing old enough leaves everything.
        model->applyRetention();
        EXPECT_EQ(model->tape().size(), c.storedHoursAgo.size() + c.appendedHoursAgo.size());

        world.clock.advance(5 * 3600);
        model->applyRetention();
        QStringList apps;
        for (const StillSample &s : model->samples())
            apps << s.appName;
        EXPECT_EQ(apps, (QStringList{"B", "D"}));
        QStringList kept;
        QStringList expected;
        for (const TapeEvent &e : model->tape())
            kept << e.appName;
        for (double age : c.storedHoursAgo + c.appendedHoursAgo)
            if (age <= 19)
                expected << QString::number(age);
        EXPECT_EQ(kept, expected);
        // What the files hold after the fold is what is in memory.
        model.reset();
        auto again = makeModel();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QStringList reloaded;
        for (const TapeEvent &e : again->tape())
            reloaded << e.appName;
        EXPECT_EQ(reloaded, expected);
    }
}

} // namespace
