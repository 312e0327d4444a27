#include "replay/carousel/PileFrame.h"
#include "platform/BackgroundExecutor.h"
#include "platform/sim/SimBackgroundExecutor.h"

#include "ImageDifference.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace velmora;

namespace {

QImage still(QColor colour, QSize size = QSize(64, 40)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Two overlapping cards, the nearer one translucent, with shadows, borders
// and a placeholder.
PileLook twoCards() {
    PileLook look;
    look.size = QSize(200, 100);
    CardLook far;
    far.rect = QRectF(10.5, 20, 100, 62.5);
    far.image = still(Qt::darkRed, QSize(50, 31)); // drawn scaled, as while moving
    far.opacity = 0.55;
    far.radius = 7.4;
    far.border = QColor(255, 255, 255, 115);
    far.borderWidth = 1;
    far.shadowOpacity = 0.12;
    far.shadowRadius = 4;
    far.shadowY = 1;
    CardLook near = far;
    near.rect = QRectF(60, 10, 128, 80);
    near.image = still(Qt::darkCyan, QSize(128, 80)); // at its size, as at rest
    near.opacity = 0.9;
    near.radius = 12;
    near.shadowOpacity = 0.28;
    near.shadowRadius = 14;
    near.shadowY = 4;
    CardLook empty = far;
    empty.rect = QRectF(0, 0, 40, 25);
    empty.image = QImage();
    empty.placeholder = QColor(0, 0, 0, 15);
    look.cards = {far, empty, near};
    return look;
}

TEST(PileFrame, APictureDrawnAsideLooksAsTheCardsDrawnInPlace) {
    const PileLook look = twoCards();
    const QColor background(236, 236, 236);
    // In place: the shadows, then each card, onto the window's background.
    QImage direct(look.size, QImage::Format_ARGB32_Premultiplied);
    direct.fill(background);
    {
        QPainter p(&direct);
        for (const CardLook &card : look.cards)
            paintCardShadow(p, card);
        for (const CardLook &card : look.cards)
            paintCard(p, card);
    }
    // Aside: one picture, copied onto the same background.
    QImage composed(look.size, QImage::Format_ARGB32_Premultiplied);
    composed.fill(background);
    {
        QPainter p(&composed);
        p.drawImage(QPointF(0, 0), renderPile(look));
    }
    EXPECT_LE(largestChannelDifference(direct, composed), 3); // rounding of 8-bit premultiplied steps only
    EXPECT_NE(direct.pixel(120, 50), background.rgb()); // something was drawn
}

// A new picture differs from the one before only where a card whose look
// changed was or is, shadow included; a new size, scale or backdrop changes
// all of it. The pictures themselves agree outside that area.
TEST(PileFrame, ANewPictureDiffersOnlyWhereCardsChanged) {
    const PileLook a = twoCards();
    const QRect whole(QPoint(), a.size);
    const qsizetype last = a.cards.size() - 1;
    PileLook frontFaded = a;
    frontFaded.cards[last].opacity = 0.5;
    PileLook farMoved = a;
    farMoved.cards[0].rect.translate(-6, 3);
    PileLook oneCardFewer = a;
    oneCardFewer.cards.removeLast();
    PileLook wider = a;
    wider.size = QSize(240, 100);
    PileLook overColour = a;
    overColour.backdrop = QColor(30, 60, 90);
    struct Case {
        const char *what;
        PileLook after;
        QList<QRectF> changedCards; // must lie inside, shadows around them
        bool all;
    } cases[] = {
        {"the same", a, {}, false},
        {"the front card faded", frontFaded, {a.cards[last].rect}, false},
        {"the far card moved", farMoved, {a.cards[0].rect, farMoved.cards[0].rect}, false},
        {"a card fewer", oneCardFewer, {a.cards[last].rect}, false},
        {"another size", wider, {}, true},
        {"another backdrop", overColour, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect area = changedArea(a, c.after);
        if (c.all) {
            EXPECT_EQ(area, QRect(QPoint(), c.after.size));
            continue;
        }
        EXPECT_EQ(area.isEmpty(), c.changedCards.isEmpty());
        for (const QRectF &card : c.changedCards)
            EXPECT_TRUE(QRectF(area).contains(card.adjusted(0, 0, 0, 4) & QRectF(whole))) << "shadow below included";
        EXPECT_NE(area, whole) << "only around what changed";
        const QImage before = renderPile(a), after = renderPile(c.after);
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (!area.contains(x, y) && before.pixel(x, y) != after.pixel(x, y)) {
                    ADD_FAILURE() << "differs outside at " << x << "," << y;
                    return;
                }
    }
}

TEST(PileFrame, DrawsAsideTheNewestLookOnlyAndForgetsOnClear) {
    SimBackgroundExecutor executor;
    executor.hold = true;
    int frames = 0;
    PileFrames pictures(executor, [&frames](const QRect &) { ++frames; });
    PileLook a = twoCards();
    PileLook b = a;
    b.cards[2].opacity = 0.8;
    PileLook c = a;
    c.cards[2].opacity = 0.7;

    pictures.request(a);
    EXPECT_EQ(executor.pendingCount(), 1);
    EXPECT_TRUE(pictures.frame().isNull());
    pictures.request(a); // the same: nothing more
    pictures.request(b); // waits for the one being drawn
    pictures.request(c); // and is overtaken
    EXPECT_EQ(executor.pendingCount(), 1);
    executor.finishPending(); // a, then c: b is never drawn
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(executor.pendingCount(), 0);
    EXPECT_TRUE(pictures.isCurrent());
    EXPECT_EQ(pictures.frame().size(), QSize(200, 100));
    EXPECT_EQ(pictures.frame(), renderPile(c));

    // A picture being drawn when the pile forgets its pictures is dropped;
    // one not yet begun is not drawn at all.
    pictures.request(a);
    pictures.clear();
    executor.finishPending();
    EXPECT_EQ(executor.skipped, 1);
    EXPECT_EQ(frames, 2);
    EXPECT_TRUE(pictures.frame().isNull());
    EXPECT_FALSE(pictures.isCurrent());
    pictures.request(a); // asked again after the clear: drawn again
    executor.finishPending();
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(pictures.isCurrent());
}

// While a new picture is drawn the one before stays on screen, unless it is
// of another size (the window grew): it could not be shown, and it goes at
// once rather than be held beside the new one.
TEST(PileFrame, APictureOfAnotherSizeGoesAsTheNewOneIsBegun) {
    struct Case {
        const char *name;
        QSize size;
        double devicePixelRatio;
        bool keptMeanwhile;
    };
    for (const Case &c : {Case{"same size", QSize(200, 100), 1, true}, Case{"wider", QSize(300, 100), 1, false},
                          Case{"denser", QSize(200, 100), 2, false}}) {
        SCOPED_TRACE(c.name);
        SimBackgroundExecutor executor;
        executor.hold = true;
        PileFrames pictures(executor, [](const QRect &) {});
        const PileLook before = twoCards();
        pictures.request(before);
        executor.finishPending();
        ASSERT_FALSE(pictures.frame().isNull());

        PileLook after = before;
        after.cards[2].opacity = 0.5;
        after.size = c.size;
        after.devicePixelRatio = c.devicePixelRatio;
        pictures.request(after);
        EXPECT_EQ(pictures.frame().isNull(), !c.keptMeanwhile);
        executor.finishPending();
        EXPECT_TRUE(pictures.isCurrent());
        EXPECT_EQ(pictures.frame(), renderPile(after));
    }
}

// A pile that goes (its day switched away from) before its picture is begun:
// the picture is never drawn, so nothing is allocated for nobody.
TEST(PileFrame, APictureNotYetBegunWhenThePileGoesIsNotDrawn) {
    SimBackgroundExecutor executor;
    executor.hold = true;
    auto pictures = std::make_unique<PileFrames>(executor, [](const QRect &) {});
    pictures->request(twoCards());
    pictures.reset();
    executor.finishPending();
    EXPECT_EQ(executor.skipped, 1);
}

// A pile that goes, or forgets its pictures, lets go of its looks on the
// drawing lane too: their cards may hold the last references to the stills.
TEST(PileFrame, TheStillsOfAGoingOrClearedPileAreLetGoOnTheDrawingLane) {
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "pile destroyed" : "pile cleared");
        static bool freed;
        freed = false;
        SimBackgroundExecutor executor;
        executor.hold = true;
        auto pictures = std::make_unique<PileFrames>(executor, [](const QRect &) {});
        {
            auto *pixels = new uchar[64 * 40 * 4];
            PileLook look = twoCards();
            look.cards[2].image = QImage(
                pixels, 64, 40, QImage::Format_RGB32,
                [](void *data) {
                    freed = true;
                    delete[] static_cast<uchar *>(data);
                },
                pixels);
            pictures->request(look);
            executor.finishPending();
        }
        if (destroyed)
            pictures.reset();
        else
            pictures->clear();
        EXPECT_FALSE(freed);
        executor.finishPending();
        EXPECT_TRUE(freed);
    }
}

} // namespace

// A replaced or forgotten picture (or an evicted thumbnail) is let go on the
// drawing lane: the thread that drops the last reference unmaps its memory.
TEST(PileFrame, AnImageLetGoOnTheDrawingLaneIsFreedOffTheMainThread) {
    static std::atomic<QThread *> freedOn{nullptr};
    auto *pixels = new uchar[64 * 64 * 4];
    QImage image(
        pixels, 64, 64, QImage::Format_ARGB32_Premultiplied,
        [](void *data) {
            freedOn = QThread::currentThread();
            delete[] static_cast<uchar *>(data);
        },
        pixels);
    releaseOnDrawingLane(sharedBackgroundExecutor(), std::move(image));
    waitForBackgroundWork();
    ASSERT_NE(freedOn.load(), nullptr);
    EXPECT_NE(freedOn.load(), QThread::currentThread());
}
