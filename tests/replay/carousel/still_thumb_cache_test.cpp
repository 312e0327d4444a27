#include "replay/carousel/StillThumbCache.h"
#include "replay/carousel/DecodeGate.h"
#include "replay/carousel/StillThumb.h"
#include "platform/sim/SimBackgroundExecutor.h"
#include "platform/sim/SimScreenScale.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace velmora;

namespace {

TEST(ThumbnailPixelSize, IsTheCardsSizeInDevicePixelsRoundedUp) {
    struct Case {
        QSizeF size;
        std::optional<double> scale;
        QSize pixels;
    } cases[] = {
        {{800, 500}, 2.0, {1600, 1000}}, {{800, 500}, 1.0, {800, 500}},  {{624.4, 390.2}, 1.0, {625, 391}},
        {{100, 62.5}, 1.5, {150, 94}},   {{0, -5}, 2.0, {1, 1}},         {{160, 100}, std::nullopt, {320, 200}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(thumbnailPixelSize(c.size, c.scale), c.pixels) << c.size.width() << " at " << c.scale.value_or(-1);

    SimScreenScale screen;
    screen.scale = std::nullopt; // no main screen: taken as 2
    EXPECT_EQ(thumbnailPixelSize(QSizeF(160, 100), &screen), QSize(320, 200));
    screen.scale = 1;
    EXPECT_EQ(thumbnailPixelSize(QSizeF(160, 100), &screen), QSize(160, 100));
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
    std::unique_ptr<StillThumbCache::Request> ask(const QString &name, QSize px, std::optional<QImage> &into) {
        return cache->image(name, px, [&into](const QImage &image) { into = image; });
    }

    QTemporaryDir dir;
    SimBackgroundExecutor executor;
    DecodeGate gate;
    std::unique_ptr<StillThumbCache> cache;
};

TEST_F(StillThumbCacheTest, DecodesAtExactlyTheAskedSize) {
    writeJpeg("wide.jpg", QSize(1280, 720));
    writeJpeg("small.jpg", QSize(100, 50));
    // The card's proportions, not the file's: the card draws it as it is.
    EXPECT_EQ(StillThumbCache::decodeImage(dir.filePath("wide.jpg"), QSize(320, 200)).size(), QSize(320, 200));
    EXPECT_EQ(StillThumbCache::decodeImage(dir.filePath("wide.jpg"), QSize(1280, 720)).size(), QSize(1280, 720));
    EXPECT_EQ(StillThumbCache::decodeImage(dir.filePath("small.jpg"), QSize(320, 200)).size(), QSize(320, 200));
    EXPECT_TRUE(StillThumbCache::decodeImage(dir.filePath("wide.jpg"), QSize()).isNull());
    EXPECT_TRUE(StillThumbCache::decodeImage(dir.filePath("missing.jpg"), QSize(320, 200)).isNull());
    QDir().mkpath(dir.filePath("folder.jpg"));
    EXPECT_TRUE(StillThumbCache::decodeImage(dir.filePath("folder.jpg"), QSize(320, 200)).isNull());
}

TEST_F(StillThumbCacheTest, TwoCallersShareOneDecodeAndAThirdIsServedFromTheCache) {
    writeJpeg("a.jpg");
    std::optional<QImage> first, second, third;
    auto r1 = ask("a.jpg", QSize(320, 200), first);
    auto r2 = ask("a.jpg", QSize(320, 200), second);
    EXPECT_EQ(cache->decodesStarted(), 1);
    EXPECT_EQ(executor.pendingCount(), 1);
    executor.finishPending();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isNull());
    EXPECT_EQ(first->cacheKey(), second->cacheKey()); // one image for both
    EXPECT_EQ(gate.active(), 0);

    auto r3 = ask("a.jpg", QSize(320, 200), third);
    EXPECT_EQ(r3, nullptr); // answered at once
    ASSERT_TRUE(third);
    EXPECT_EQ(third->cacheKey(), first->cacheKey());
    EXPECT_EQ(cache->decodesStarted(), 1);
    EXPECT_EQ(cache->inFlightCount(), 0);

    // Another pixel size is another key.
    std::optional<QImage> bigger;
    auto r4 = ask("a.jpg", QSize(640, 400), bigger);
    executor.finishPending();
    EXPECT_EQ(cache->decodesStarted(), 2);
    EXPECT_EQ(bigger->size(), QSize(640, 400));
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
        requests.push_back(stepped.image(name, QSize(160, 100), [&done, name](const QImage &) { done << name; }));
    EXPECT_EQ(stepped.decodesStarted(), 2);
    EXPECT_EQ(stepper.jobs.size(), 2);
    requests.push_back(stepped.image("4.jpg", QSize(160, 100), [&done](const QImage &) { done << "4.jpg"; }));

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
    auto r1 = ask("1.jpg", QSize(160, 100), i1);
    auto r2 = ask("2.jpg", QSize(160, 100), i2);
    auto r3 = ask("3.jpg", QSize(160, 100), i3);
    ASSERT_EQ(gate.waitingCount(), 1);
    r3.reset(); // its view went away while it waited
    EXPECT_EQ(gate.waitingCount(), 0);
    EXPECT_TRUE(gate.order().isEmpty());
    EXPECT_FALSE(i3); // nobody left to tell
    EXPECT_EQ(gate.active(), 2);
    executor.finishPending();
    EXPECT_EQ(cache->decodesStarted(), 2);
    EXPECT_EQ(gate.active(), 0);
    EXPECT_FALSE(cache->cached(StillThumbCache::key("3.jpg", QSize(160, 100))));
}

TEST_F(StillThumbCacheTest, CancellingWhileDecodingFinishesTheDecodeFreesTheGrantAndCachesNothing) {
    writeJpeg("a.jpg");
    std::optional<QImage> image;
    auto r = ask("a.jpg", QSize(320, 200), image);
    ASSERT_EQ(executor.pendingCount(), 1);
    r.reset();
    EXPECT_EQ(cache->inFlightCount(), 0);
    executor.finishPending();
    EXPECT_EQ(gate.active(), 0);
    EXPECT_FALSE(image);
    EXPECT_FALSE(cache->cached(StillThumbCache::key("a.jpg", QSize(320, 200))));
    // The next ask loads afresh.
    auto again = ask("a.jpg", QSize(320, 200), image);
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
            b1 = ask("x.jpg", QSize(160, 100), blockerA);
            b2 = ask("y.jpg", QSize(160, 100), blockerB);
        }
        const QSize px = whileWaiting ? QSize(640, 400) : QSize(480, 300);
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
    auto r = ask("gone.jpg", QSize(320, 200), image);
    executor.finishPending();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isNull());
    EXPECT_EQ(cache->cachedCount(), 0);
    writeJpeg("gone.jpg");
    image.reset();
    auto again = ask("gone.jpg", QSize(320, 200), image);
    executor.finishPending();
    EXPECT_FALSE(image->isNull());

    // A record's fileName that climbs out of the folder never reaches the reader.
    writeJpeg("outside.jpg");
    std::optional<QImage> escaped;
    auto bad = ask("../" + QDir(dir.path()).dirName() + "/outside.jpg", QSize(320, 200), escaped);
    ASSERT_TRUE(escaped);
    EXPECT_TRUE(escaped->isNull());
    EXPECT_EQ(executor.pendingCount(), 0);
}

TEST_F(StillThumbCacheTest, KeepsAtMost64ImagesDroppingTheLeastRecentlyUsed) {
    writeJpeg("a.jpg", QSize(200, 100));
    std::optional<QImage> image;
    executor.hold = false;
    for (int px = 16; px < 16 * 66; px += 16) { // 65 keys of one small file
        auto r = ask("a.jpg", QSize(px, 10), image);
        if (px == 16 * 2) {
            auto touch = ask("a.jpg", QSize(16, 10), image); // keep the first one fresh
        }
    }
    EXPECT_EQ(cache->cachedCount(), StillThumbCache::countLimit);
    EXPECT_TRUE(cache->cached(StillThumbCache::key("a.jpg", QSize(16, 10))));
    EXPECT_FALSE(cache->cached(StillThumbCache::key("a.jpg", QSize(32, 10))));
}

TEST_F(StillThumbCacheTest, StillThumbKeepsItsImageUntilTheNewKeyArrivesAndWithdrawsWhenHidden) {
    writeJpeg("a.jpg");
    writeJpeg("b.jpg");
    StillThumb thumb(*cache);
    thumb.resize(160, 100);
    thumb.setSource("a.jpg", QSize(160, 100));
    thumb.show();
    EXPECT_TRUE(thumb.isLoading());
    executor.finishPending();
    ASSERT_FALSE(thumb.image().isNull());
    const qint64 first = thumb.image().cacheKey();

    thumb.setSource("b.jpg", QSize(160, 100));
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
    auto a = cache->image("a.jpg", QSize(160, 100), [&heard](const QImage &) { ++heard; });
    auto b = cache->image("b.jpg", QSize(160, 100), [&heard](const QImage &) { ++heard; });
    auto c = cache->image("c.jpg", QSize(160, 100), [&heard](const QImage &) { ++heard; });
    ASSERT_EQ(gate.active(), 2);
    cache.reset();
    EXPECT_EQ(gate.active(), 0);
    EXPECT_EQ(gate.waitingCount(), 0);
    executor.finishPending(); // the decodes end, heard by nobody
    EXPECT_EQ(gate.active(), 0);
    a.reset(); // requests outliving the cache are harmless
}

} // namespace
