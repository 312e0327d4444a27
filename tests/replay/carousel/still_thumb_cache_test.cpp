#include "replay/carousel/StillThumbCache.h"
#include "replay/carousel/DecodeGate.h"
#include "replay/carousel/StillThumb.h"
#include "platform/sim/SimBackgroundExecutor.h"
#include "platform/sim/SimScreenScale.h"
#include "store/StillFileRead.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace velmora;

namespace {

TEST(ThumbnailPixelSize, FollowsTheCardWidthAndTheScreenScale) {
    struct Case {
        double width;
        std::optional<double> scale;
        int pixels;
    } cases[] = {
        {160, 2.0, 320}, {400, 2.0, 800}, {401, 2.0, 960}, {0, 2.0, 160},  {-5, 2.0, 160},
        {0.5, 1.0, 160}, {161, 1.0, 320}, {800, 1.0, 800}, {160, std::nullopt, 320}, {100, 1.5, 160},
    };
    for (const Case &c : cases)
        EXPECT_EQ(thumbnailPixelSize(c.width, c.scale), c.pixels) << c.width << " at " << c.scale.value_or(-1);

    EXPECT_EQ(StillThumbCache::key("a.jpg", 800), "a.jpg#800");

    SimScreenScale screen;
    screen.scale = std::nullopt; // no main screen: taken as 2
    EXPECT_EQ(thumbnailPixelSize(160, &screen), 320);
    screen.scale = 1;
    EXPECT_EQ(thumbnailPixelSize(160, &screen), 160);
}

TEST(DecodeGate, GrantsTwoThenServesWaitersInArrivalOrderSkippingWithdrawnOnes) {
    DecodeGate gate;
    QStringList heard;
    auto listen = [&](const QString &name) { return [&heard, name](bool ok) { heard << name + (ok ? "+" : "-"); }; };
    EXPECT_TRUE(gate.acquire(listen("a")).isNull());
    EXPECT_TRUE(gate.acquire(listen("b")).isNull());
    const QUuid c = gate.acquire(listen("c"));
    const QUuid d = gate.acquire(listen("d"));
    const QUuid e = gate.acquire(listen("e"));
    EXPECT_FALSE(c.isNull());
    EXPECT_EQ(heard, QStringList({"a+", "b+"}));
    EXPECT_EQ(gate.active(), 2);

    gate.cancel(d); // withdrawn while waiting
    EXPECT_EQ(heard, QStringList({"a+", "b+", "d-"}));
    EXPECT_EQ(gate.order(), QList<QUuid>({c, e}));
    gate.cancel(d); // twice changes nothing
    EXPECT_EQ(heard.size(), 3);

    gate.release(); // a's grant passes to c, the oldest
    EXPECT_EQ(heard.last(), "c+");
    EXPECT_EQ(gate.active(), 2);
    gate.release(); // to e, d being gone
    EXPECT_EQ(heard.last(), "e+");
    gate.cancel(c); // already granted: nothing
    EXPECT_EQ(heard.size(), 5);
    gate.release();
    gate.release();
    EXPECT_EQ(gate.active(), 0);
    gate.release(); // never below 0
    EXPECT_EQ(gate.active(), 0);
}

// A stills folder with real JPEGs, a held executor and a gate of the test's own.
class StillThumbCacheTest : public ::testing::Test {
protected:
    StillThumbCacheTest() {
        executor.hold = true;
        cache = std::make_unique<StillThumbCache>(
            [this](const QString &name) -> std::optional<QString> {
                if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
                    return std::nullopt;
                return dir.filePath(name);
            },
            executor, gate);
    }
    void writeJpeg(const QString &name, QSize size = QSize(1280, 800)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(dir.filePath(name), "JPEG", 62));
    }
    // Asks for a thumbnail; the answer lands in `into`.
    std::unique_ptr<StillThumbCache::Request> ask(const QString &name, int px, std::optional<QImage> &into) {
        return cache->image(name, px, [&into](const QImage &image) { into = image; });
    }

    QTemporaryDir dir;
    SimBackgroundExecutor executor;
    DecodeGate gate;
    std::unique_ptr<StillThumbCache> cache;
};

TEST_F(StillThumbCacheTest, DecodesAtReducedSizeWithinTheLongerSide) {
    writeJpeg("wide.jpg", QSize(1280, 800));
    writeJpeg("small.jpg", QSize(100, 50));
    const QImage wide = StillThumbCache::decodeImage(dir.filePath("wide.jpg"), 320);
    EXPECT_EQ(wide.size(), QSize(320, 200));
    // Never scaled up.
    EXPECT_EQ(StillThumbCache::decodeImage(dir.filePath("small.jpg"), 320).size(), QSize(100, 50));
    EXPECT_TRUE(StillThumbCache::decodeImage(dir.filePath("missing.jpg"), 320).isNull());
    QDir().mkpath(dir.filePath("folder.jpg"));
    EXPECT_TRUE(StillThumbCache::decodeImage(dir.filePath("folder.jpg"), 320).isNull());
    // A file far larger than a still (a sound JPEG, then gigabytes) is no still.
    writeJpeg("huge.jpg", QSize(1280, 720));
    ASSERT_TRUE(QFile::resize(dir.filePath("huge.jpg"), maxStillFileBytes + 1));
    EXPECT_TRUE(StillThumbCache::decodeImage(dir.filePath("huge.jpg"), 320).isNull());
}

TEST_F(StillThumbCacheTest, TwoCallersShareOneDecodeAndAThirdIsServedFromTheCache) {
    writeJpeg("a.jpg");
    std::optional<QImage> first, second, third;
    auto r1 = ask("a.jpg", 320, first);
    auto r2 = ask("a.jpg", 320, second);
    EXPECT_EQ(cache->decodesStarted(), 1);
    EXPECT_EQ(executor.pendingCount(), 1);
    executor.finishPending();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isNull());
    EXPECT_EQ(first->cacheKey(), second->cacheKey()); // one image for both
    EXPECT_EQ(gate.active(), 0);

    auto r3 = ask("a.jpg", 320, third);
    EXPECT_EQ(r3, nullptr); // answered at once
    ASSERT_TRUE(third);
    EXPECT_EQ(third->cacheKey(), first->cacheKey());
    EXPECT_EQ(cache->decodesStarted(), 1);
    EXPECT_EQ(cache->inFlightCount(), 0);

    // Another pixel size is another key.
    std::optional<QImage> bigger;
    auto r4 = ask("a.jpg", 640, bigger);
    executor.finishPending();
    EXPECT_EQ(cache->decodesStarted(), 2);
    EXPECT_EQ(bigger->width(), 640);
}

TEST_F(StillThumbCacheTest, AtMostTwoDecodesAndTheThirdStartsBeforeLaterOnes) {
    // An executor that finishes its jobs one at a time, on the test's word.
    struct StepExecutor final : BackgroundExecutor {
        void run(QObject *, std::function<void()> work, std::function<void()> done) override {
            jobs.append({std::move(work), std::move(done)});
        }
        void finishOldest() {
            auto job = jobs.takeFirst();
            job.first();
            job.second();
        }
        QList<std::pair<std::function<void()>, std::function<void()>>> jobs;
    } stepper;
    StillThumbCache stepped([this](const QString &name) { return std::optional<QString>(dir.filePath(name)); },
                            stepper, gate);
    for (const char *name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"})
        writeJpeg(name, QSize(320, 200));
    QStringList done;
    std::vector<std::unique_ptr<StillThumbCache::Request>> requests;
    for (const QString name : {"1.jpg", "2.jpg", "3.jpg"})
        requests.push_back(stepped.image(name, 160, [&done, name](const QImage &) { done << name; }));
    EXPECT_EQ(stepped.decodesStarted(), 2);
    EXPECT_EQ(stepper.jobs.size(), 2);
    requests.push_back(stepped.image("4.jpg", 160, [&done](const QImage &) { done << "4.jpg"; }));

    stepper.finishOldest(); // 1 ends: its grant goes to 3, not 4
    EXPECT_EQ(done, QStringList({"1.jpg"}));
    EXPECT_EQ(stepped.decodesStarted(), 3);
    EXPECT_EQ(gate.active(), 2);
    EXPECT_EQ(gate.waitingCount(), 1);
    stepper.finishOldest();
    stepper.finishOldest();
    EXPECT_EQ(done, QStringList({"1.jpg", "2.jpg", "3.jpg"}));
    stepper.finishOldest();
    EXPECT_EQ(done.last(), "4.jpg");
    EXPECT_EQ(gate.active(), 0);
}

TEST_F(StillThumbCacheTest, CancellingWhileWaitingWithdrawsTheWaiterAndGivesNothingBack) {
    for (const char *name : {"1.jpg", "2.jpg", "3.jpg"})
        writeJpeg(name, QSize(320, 200));
    std::optional<QImage> i1, i2, i3;
    auto r1 = ask("1.jpg", 160, i1);
    auto r2 = ask("2.jpg", 160, i2);
    auto r3 = ask("3.jpg", 160, i3);
    ASSERT_EQ(gate.waitingCount(), 1);
    r3.reset(); // its view went away while it waited
    EXPECT_EQ(gate.waitingCount(), 0);
    EXPECT_TRUE(gate.order().isEmpty());
    EXPECT_FALSE(i3); // nobody left to tell
    EXPECT_EQ(gate.active(), 2);
    executor.finishPending();
    EXPECT_EQ(cache->decodesStarted(), 2);
    EXPECT_EQ(gate.active(), 0);
    EXPECT_FALSE(cache->cached(StillThumbCache::key("3.jpg", 160)));
}

TEST_F(StillThumbCacheTest, CancellingWhileDecodingFinishesTheDecodeFreesTheGrantAndCachesNothing) {
    writeJpeg("a.jpg");
    std::optional<QImage> image;
    auto r = ask("a.jpg", 320, image);
    ASSERT_EQ(executor.pendingCount(), 1);
    r.reset();
    EXPECT_EQ(cache->inFlightCount(), 0);
    executor.finishPending();
    EXPECT_EQ(gate.active(), 0);
    EXPECT_FALSE(image);
    EXPECT_FALSE(cache->cached(StillThumbCache::key("a.jpg", 320)));
    // The next ask loads afresh.
    auto again = ask("a.jpg", 320, image);
    executor.finishPending();
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isNull());
}

// The view that started a shared load going away must not leave the other
// view with a placeholder.
TEST_F(StillThumbCacheTest, ASharedLoadGoesOnWhileAnotherCallerStillWaits) {
    writeJpeg("a.jpg");
    for (bool whileWaiting : {false, true}) {
        SCOPED_TRACE(whileWaiting ? "at the gate" : "decoding");
        std::optional<QImage> blockerA, blockerB;
        std::unique_ptr<StillThumbCache::Request> b1, b2;
        if (whileWaiting) {
            writeJpeg("x.jpg", QSize(200, 100));
            writeJpeg("y.jpg", QSize(200, 100));
            b1 = ask("x.jpg", 160, blockerA);
            b2 = ask("y.jpg", 160, blockerB);
        }
        const int px = whileWaiting ? 640 : 480;
        std::optional<QImage> starter, joiner;
        auto first = ask("a.jpg", px, starter);
        auto second = ask("a.jpg", px, joiner);
        first.reset(); // the starter's view disappears
        EXPECT_TRUE(second->isWaiting());
        executor.finishPending();
        ASSERT_TRUE(joiner);
        EXPECT_FALSE(joiner->isNull());
        EXPECT_TRUE(cache->cached(StillThumbCache::key("a.jpg", px)));
        EXPECT_EQ(gate.active(), 0);
    }
}

TEST_F(StillThumbCacheTest, MissingFilesAndNamesThatAreNotBareGiveNothingAndAreRetried) {
    std::optional<QImage> image;
    auto r = ask("gone.jpg", 320, image);
    executor.finishPending();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isNull());
    EXPECT_EQ(cache->cachedCount(), 0);
    writeJpeg("gone.jpg");
    image.reset();
    auto again = ask("gone.jpg", 320, image);
    executor.finishPending();
    EXPECT_FALSE(image->isNull());

    // A record's fileName that climbs out of the folder never reaches the reader.
    writeJpeg("outside.jpg");
    std::optional<QImage> escaped;
    auto bad = ask("../" + QDir(dir.path()).dirName() + "/outside.jpg", 320, escaped);
    ASSERT_TRUE(escaped);
    EXPECT_TRUE(escaped->isNull());
    EXPECT_EQ(executor.pendingCount(), 0);
}

TEST_F(StillThumbCacheTest, KeepsAtMost64ImagesDroppingTheLeastRecentlyUsed) {
    writeJpeg("a.jpg", QSize(200, 100));
    std::optional<QImage> image;
    executor.hold = false;
    for (int px = 160; px < 160 * 66; px += 160) { // 65 keys of one small file
        auto r = ask("a.jpg", px, image);
        if (px == 160 * 2) {
            auto touch = ask("a.jpg", 160, image); // keep the first one fresh
        }
    }
    EXPECT_EQ(cache->cachedCount(), StillThumbCache::countLimit);
    EXPECT_TRUE(cache->cached(StillThumbCache::key("a.jpg", 160)));
    EXPECT_FALSE(cache->cached(StillThumbCache::key("a.jpg", 320)));
}

// Beyond what the cards hold, the cache keeps a few cards' worth of images:
// the least recently used go first once they pass 6 MiB.
TEST_F(StillThumbCacheTest, KeepsAtMostSixMiBOfImagesDroppingTheLeastRecentlyUsed) {
    writeJpeg("a.jpg", QSize(1280, 800));
    std::optional<QImage> image;
    executor.hold = false;
    qint64 asked = 0;
    for (const int px : {800, 960, 1120, 1280}) { // 11 MiB in all
        auto r = ask("a.jpg", px, image);
        ASSERT_TRUE(image && !image->isNull());
        asked += image->sizeInBytes();
        image.reset();
    }
    ASSERT_GT(asked, 16LL * 1024 * 1024 / 2);
    EXPECT_LE(cache->cachedCost(), 6LL * 1024 * 1024);
    EXPECT_TRUE(cache->cached(StillThumbCache::key("a.jpg", 1280)));
    EXPECT_FALSE(cache->cached(StillThumbCache::key("a.jpg", 800)));
}

TEST_F(StillThumbCacheTest, StillThumbKeepsItsImageUntilTheNewKeyArrivesAndWithdrawsWhenHidden) {
    writeJpeg("a.jpg");
    writeJpeg("b.jpg");
    StillThumb thumb(*cache);
    thumb.resize(160, 100);
    thumb.setSource("a.jpg", 320);
    thumb.show();
    EXPECT_TRUE(thumb.isLoading());
    executor.finishPending();
    ASSERT_FALSE(thumb.image().isNull());
    const qint64 first = thumb.image().cacheKey();

    thumb.setSource("b.jpg", 320);
    EXPECT_EQ(thumb.image().cacheKey(), first); // the old image stays meanwhile
    thumb.hide();
    EXPECT_FALSE(thumb.isLoading());
    EXPECT_EQ(cache->inFlightCount(), 0);
    executor.finishPending();
    EXPECT_EQ(thumb.image().cacheKey(), first);
    thumb.show();
    executor.finishPending();
    EXPECT_NE(thumb.image().cacheKey(), first);
}

} // namespace

namespace {

TEST(StillThumbCacheLife, ACacheThatGoesAwayMidDecodeGivesItsGrantsBack) {
    QTemporaryDir dir;
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(dir.filePath("a.jpg"), "JPEG"));
    ASSERT_TRUE(image.save(dir.filePath("b.jpg"), "JPEG"));
    ASSERT_TRUE(image.save(dir.filePath("c.jpg"), "JPEG"));
    SimBackgroundExecutor executor;
    executor.hold = true;
    DecodeGate gate;
    auto cache = std::make_unique<StillThumbCache>(
        [&dir](const QString &name) { return std::optional<QString>(dir.filePath(name)); }, executor, gate);
    int heard = 0;
    auto a = cache->image("a.jpg", 160, [&heard](const QImage &) { ++heard; });
    auto b = cache->image("b.jpg", 160, [&heard](const QImage &) { ++heard; });
    auto c = cache->image("c.jpg", 160, [&heard](const QImage &) { ++heard; });
    ASSERT_EQ(gate.active(), 2);
    cache.reset();
    EXPECT_EQ(gate.active(), 0);
    EXPECT_EQ(gate.waitingCount(), 0);
    executor.finishPending(); // the decodes end, heard by nobody
    EXPECT_EQ(gate.active(), 0);
    a.reset(); // requests outliving the cache are harmless
}

} // namespace
