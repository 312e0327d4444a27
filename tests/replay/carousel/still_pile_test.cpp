#include "replay/carousel/StillPile.h"
#include "ImageDifference.h"
#include "PaintedRegion.h"
#include "PoolHandOffs.h"
#include "replay/ReplayWidgetFixture.h"
#include "platform/sim/SimBackgroundExecutor.h"
#include "replay/carousel/DecodeGate.h"
#include "replay/carousel/StillThumb.h"
#include "replay/carousel/PileFrame.h"
#include "replay/carousel/StillThumbCache.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPainter>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using velmora::testing::ReplayWidgetFixture;

namespace {

QList<ReplayStill> makeStills(int n) {
    QList<ReplayStill> out;
    for (int i = 0; i < n; ++i)
        out.append(ReplayStill{QUuid::createUuid(), QStringLiteral("s%1.jpg").arg(i),
                               Date(ReplayWidgetFixture::kDay + 9 * 3600 + 30 * i), QString(),
                               i == 1 ? std::nullopt : std::optional<QString>("coding")});
    return out;
}

// Where a card at `offset` lies in a carousel `width` wide and half as
// high: the fan the cards are laid out for, centred.
QRect placed(double width, double offset) {
    const double fan = StillPile::fanWidth(width);
    const double top = std::floor((width / 2 - StillPile::cardHeight(fan)) / 2);
    return StillPile::cardRect(fan, offset, top).translated((width - fan) / 2, 0).toAlignedRect();
}

QList<int> offsets(const QList<StillPile::Card> &cards) {
    QList<int> out;
    for (const auto &c : cards)
        out.append(c.offset);
    return out;
}

TEST(StillPileRules, CardSets) {
    const auto five = makeStills(5);
    struct Case {
        int count;
        qsizetype index;
        QList<int> offsets;
        qsizetype front;
    } cases[] = {
        {0, 0, {}, -1},           {1, 0, {0}, 0},           {5, 0, {0, 1, 2}, 0},     {5, 2, {-2, -1, 0, 1, 2}, 2},
        {5, 4, {-2, -1, 0}, 4},   {5, 9, {-2, -1, 0}, 4},   {5, -3, {0, 1, 2}, 0},    {2, 1, {-1, 0}, 1},
    };
    for (const Case &c : cases) {
        const auto stills = five.mid(0, c.count);
        const auto cards = StillPile::cards(stills, c.index);
        EXPECT_EQ(offsets(cards), c.offsets) << c.count << " stills at " << c.index;
        for (const auto &card : cards)
            EXPECT_EQ(card.still, stills.at(c.front + card.offset));
    }
}

TEST(StillPileRules, GeometryAtWidths1000And150) {
    // 1000 wide: cards 800 × 500, neighbours 152 and 284 points out.
    EXPECT_DOUBLE_EQ(StillPile::cardWidth(1000), 800);
    EXPECT_DOUBLE_EQ(StillPile::cardHeight(1000), 500);
    struct Row {
        int offset;
        double shift, scale, opacity;
        int stacking;
        double shadowOpacity, shadowRadius, shadowY, border;
    } rows[] = {
        {0, 0, 1, 1, 10, 0.28, 14, 4, 0.85},      {-1, -152, 0.78, 0.78, 9, 0.12, 4, 1, 0.45},
        {1, 152, 0.78, 0.78, 9, 0.12, 4, 1, 0.45}, {-2, -284, 0.62, 0.55, 8, 0.12, 4, 1, 0.45},
        {2, 284, 0.62, 0.55, 8, 0.12, 4, 1, 0.45},
    };
    for (const Row &r : rows) {
        const auto p = StillPile::placement(r.offset, 800);
        EXPECT_NEAR(p.shift, r.shift, 1e-9) << r.offset;
        EXPECT_DOUBLE_EQ(p.scale, r.scale);
        EXPECT_DOUBLE_EQ(p.opacity, r.opacity);
        EXPECT_EQ(p.stacking, r.stacking);
        EXPECT_DOUBLE_EQ(p.shadowOpacity, r.shadowOpacity);
        EXPECT_DOUBLE_EQ(p.shadowRadius, r.shadowRadius);
        EXPECT_DOUBLE_EQ(p.shadowY, r.shadowY);
        EXPECT_DOUBLE_EQ(p.borderOpacity, r.border);
    }
    // Scaled about the card's centre.
    EXPECT_EQ(StillPile::cardRect(1000, 0), QRectF(100, 0, 800, 500));
    EXPECT_EQ(StillPile::cardRect(1000, 1), QRectF(500 + 152 - 312, 250 - 195, 624, 390));
    EXPECT_DOUBLE_EQ(StillPile::noteMaxWidth(800), 420);

    // 150 wide: the smallest card, 160 × 100, wider than the carousel.
    EXPECT_DOUBLE_EQ(StillPile::cardWidth(150), 160);
    EXPECT_DOUBLE_EQ(StillPile::cardHeight(150), 100);
    EXPECT_EQ(StillPile::cardRect(150, 0), QRectF(-5, 0, 160, 100));
    EXPECT_NEAR(StillPile::placement(-1, 160).shift, -(0.18 * 160 + 8), 1e-9);
    EXPECT_NEAR(StillPile::placement(2, 160).shift, 0.34 * 160 + 12, 1e-9);
    EXPECT_NEAR(StillPile::noteMaxWidth(160), 115.2, 1e-9);
}

TEST(StillPileRules, TextsAndTheBadge) {
    const auto stills = makeStills(5);
    EXPECT_EQ(StillPile::accessibleLabel({}, 0), "No stills");
    EXPECT_EQ(StillPile::accessibleValue({}, 0), "");
    EXPECT_EQ(StillPile::accessibleHint({}), "");
    EXPECT_EQ(StillPile::accessibleLabel(stills, 1), "Still 2 of 5");
    EXPECT_EQ(StillPile::accessibleValue(stills, 0), "Captured 09:00, Coding");
    EXPECT_EQ(StillPile::accessibleValue(stills, 1), "Captured 09:00, desktop only");
    // The capture time in the locale's short style, its AM/PM marker included.
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(StillPile::accessibleValue(stills, 0), "Captured 9:00 AM, Coding");
    QLocale::setDefault(saved);
    EXPECT_EQ(StillPile::accessibleHint(stills), "Adjust to see the previous or next still.");
    EXPECT_EQ(StillPile::accessibleHint(stills.mid(0, 1)), "");
    EXPECT_EQ(StillPile::badgeText(1, 5), "2/5");
    // Never past the count, even when handed an index out of range.
    EXPECT_EQ(StillPile::badgeText(7, 3), "3/3");
    EXPECT_EQ(StillPile::badgeText(-2, 3), "1/3");
}

class StillPileTest : public ReplayWidgetFixture {
protected:
    StillPileTest() {
        executor.hold = true;
        cache = std::make_unique<StillThumbCache>(
            [this](const QString &name) { return std::optional<QString>(files.filePath(name)); }, executor, gate);
        pile = std::make_unique<StillPile>(*model, *session, *cache, world.scheduler, world.clock, &world.screenScale,
                                           [this] { return reduceMotion; });
        pile->setOnStep([this](int d) { steps.append(d); });
        pile->setNoteSlot(at(0, 0), at(9, 30));
        pile->resize(1000, 500);
    }
    // Writes the stills' files (by default there are none: their cards
    // show the placeholder).
    void writeFiles(const QList<ReplayStill> &stills) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        for (const ReplayStill &still : stills)
            ASSERT_TRUE(image.save(files.filePath(still.fileName), "JPEG", 62));
    }
    // How many of the stills' cards hold a decoded thumbnail.
    int heldThumbnails(const QList<ReplayStill> &stills) const {
        int held = 0;
        for (const ReplayStill &still : stills)
            if (StillThumb *card = pile->cardView(still.id); card && !card->image().isNull())
                ++held;
        return held;
    }
    bool reduceMotion = false;
    QList<int> steps;
    QTemporaryDir files;
    SimBackgroundExecutor executor;
    DecodeGate gate;
    std::unique_ptr<StillThumbCache> cache;
    std::unique_ptr<StillPile> pile;
};

TEST_F(StillPileTest, LaysOutTheFiveCardsTheNoteAndTheBadge) {
    const auto stills = makeStills(5);
    pile->setStills(stills, 2);
    pile->show();
    EXPECT_EQ(pile->heightForWidth(1000), 500);
    EXPECT_EQ(pile->cardViewIDs().size(), 5);
    // The fan is laid out for the width at which its outer cards and their
    // shadows end inside the carousel: 1000 wide, for 933, cards 746 × 466.
    const double fan = StillPile::fanWidth(1000);
    EXPECT_NEAR(fan, (1000 - 10 - 24) / 1.04, 1e-9);
    const double cw = StillPile::cardWidth(fan);
    EXPECT_EQ(pile->cardView(stills[2].id)->geometry(), placed(1000, 0));
    EXPECT_EQ(pile->cardView(stills[3].id)->geometry(), placed(1000, 1));
    EXPECT_EQ(pile->cardView(stills[0].id)->geometry().left(), 4);
    EXPECT_EQ(pile->cardView(stills[4].id)->geometry().right(), 1000 - 6);
    EXPECT_DOUBLE_EQ(pile->cardView(stills[0].id)->opacity(), 0.55);
    // Every card's thumbnail is asked for at the card width's size, whatever its place.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pile->cardView(stills[i].id)->maxPixel(), thumbnailPixelSize(cw, 2.0)) << i;
    // The note field on the front card: at most 420 wide (plus its padding), 8 above the card's bottom.
    const QRect note = pile->noteField()->capsuleGeometry();
    EXPECT_EQ(note.width(), 420 + 28);
    EXPECT_EQ(note.center().x(), 500 - 1);
    EXPECT_NEAR(note.bottom() + 1, placed(1000, 0).bottom() + 1 - 8, 1);
    // The badge in the front card's bottom-trailing corner.
    EXPECT_EQ(pile->badge()->text(), "3/5");
    EXPECT_NEAR(pile->badge()->geometry().right() + 1, 500 + cw / 2 - 10, 1);
    EXPECT_FALSE(pile->badge()->isHidden());
    // Hidden from screen readers (the carousel's name already counts), while
    // the note field on the front card stays reachable.
    QAccessibleInterface *carousel = QAccessible::queryAccessibleInterface(pile->carousel());
    QList<QObject *> spoken;
    for (int i = 0; i < carousel->childCount(); ++i)
        spoken << carousel->child(i)->object();
    EXPECT_FALSE(spoken.contains(pile->badge()));
    EXPECT_TRUE(spoken.contains(pile->noteField()));
    for (QObject *child : spoken)
        EXPECT_EQ(carousel->indexOfChild(QAccessible::queryAccessibleInterface(child)), spoken.indexOf(child));
    EXPECT_EQ(pile->carousel()->accessibleName(), "Still 3 of 5");
    EXPECT_EQ(pile->carousel()->objectName(), "replay.stillCarousel");

    // 150 wide: the smallest card, kept whole in height, with its shadow's room.
    pile->resize(150, pile->heightForWidth(150));
    EXPECT_EQ(pile->height(), 100 + 36);
    EXPECT_EQ(pile->cardView(stills[2].id)->geometry(), QRect(-5, 18, 160, 100));

    // One still: one card, the note, no badge.
    pile->setStills(stills.mid(0, 1), 0);
    EXPECT_EQ(pile->cardViewIDs().size(), 1);
    EXPECT_TRUE(pile->badge()->isHidden());
    EXPECT_FALSE(pile->noteField()->isHidden());
    pile->setStills({}, 0);
    EXPECT_TRUE(pile->cardViewIDs().isEmpty());
    EXPECT_TRUE(pile->noteField()->isHidden());
    EXPECT_EQ(pile->carousel()->accessibleName(), "No stills");
}

TEST_F(StillPileTest, SideCardsEndInsideAndTheNoteKeepsClearOfTheBadge) {
    // Widths of the carousel from the smallest window to a large screen; a
    // few stills and many (a wider badge).
    for (const int width : {420, 529, 560, 700, 1000, 1500}) {
        for (const int count : {5, 120}) {
            const auto stills = makeStills(count);
            pile->resize(width, pile->heightForWidth(width));
            pile->setStills(stills, count - 3);
            pile->show();
            const std::string what = std::to_string(count) + " stills " + std::to_string(width) + " wide";
            ASSERT_EQ(pile->cardViewIDs().size(), 5) << what;
            for (qsizetype i = count - 5; i < count; ++i) {
                const QRect card = pile->cardView(stills[i].id)->geometry();
                EXPECT_GE(card.left(), 0) << what;
                EXPECT_LE(card.right(), width - 1) << what;
            }
            const QRect note = pile->noteField()->capsuleGeometry();
            const QRect badge = pile->badge()->geometry();
            EXPECT_LE(note.right() + 6, badge.left()) << what << ": note " << note.right() << ", badge " << badge.left();
            EXPECT_GE(note.width(), SlotNoteField::minimumWidth) << what;
            if (width >= 529) // from the smallest window up the capsule stays centred
                EXPECT_NEAR(note.center().x(), pile->cardView(stills[count - 3].id)->geometry().center().x(), 1)
                    << what;
        }
    }
}

TEST_F(StillPileTest, ShadowsFadeSoftlyAndEndInsideTheCarousel) {
    const auto stills = makeStills(5);
    // Nothing opaque under the carousel: it paints its shadows alone.
    pile->setAttribute(Qt::WA_TranslucentBackground);
    for (const int width : {529, 700, 1000, 1500}) {
        pile->resize(width, pile->heightForWidth(width));
        pile->setStills(stills, 2);
        pile->show();
        const std::string what = std::to_string(width) + " wide";
        // The carousel's own paint, the shadows, without the cards over them.
        QWidget *carousel = pile->carousel();
        QImage shadows(carousel->size(), QImage::Format_ARGB32_Premultiplied);
        shadows.fill(Qt::transparent);
        carousel->render(&shadows, {}, {}, QWidget::RenderFlags());
        const auto alpha = [&](int x, int y) { return qAlpha(shadows.pixel(x, y)); };

        // Faded out before the carousel's edges: nothing of a shadow is cut.
        int atEdge = 0;
        for (int x = 0; x < shadows.width(); ++x)
            atEdge = std::max({atEdge, alpha(x, 0), alpha(x, shadows.height() - 1)});
        for (int y = 0; y < shadows.height(); ++y)
            atEdge = std::max({atEdge, alpha(0, y), alpha(shadows.width() - 1, y)});
        EXPECT_LE(atEdge, 2) << what;

        // Below the front card the shadow shows, then fades a little at a
        // time, never in bands.
        const QRect front = pile->cardView(stills[2].id)->geometry();
        const int x = front.center().x();
        EXPECT_GE(alpha(x, front.bottom() + 1), 30) << what;
        for (int y = front.bottom() + 1; y + 1 < shadows.height(); ++y) {
            EXPECT_LE(alpha(x, y + 1), alpha(x, y) + 1) << what << " at " << y;
            EXPECT_LE(alpha(x, y) - alpha(x, y + 1), 12) << what << " at " << y;
        }
        EXPECT_LE(alpha(x, std::min(shadows.height() - 1, front.bottom() + 4 + 14)), 2) << what;
    }
}

TEST_F(StillPileTest, SideTapsStepOnceAndTheFrontCardDoesNothing) {
    const auto stills = makeStills(5);
    pile->setStills(stills, 2);
    pile->show();
    QTest::mouseClick(pile->cardView(stills[0].id), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(pile->cardView(stills[3].id), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(pile->cardView(stills[2].id), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(steps, QList<int>({-1, +1}));

    // Adjust actions step too.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(pile->carousel());
    ASSERT_TRUE(a && a->actionInterface());
    EXPECT_EQ(a->text(QAccessible::Value), StillPile::accessibleValue(stills, 2));
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(steps.last(), +1);
}

// A screen reader hears the carousel as one element: no card or badge of its
// own, only the note field on the front card, which takes typing.
TEST_F(StillPileTest, TheCarouselIsOneElementWithOnlyTheNoteInside) {
    pile->setStills(makeStills(5), 2);
    pile->show();
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(pile->carousel());
    ASSERT_TRUE(a);
    ASSERT_EQ(a->childCount(), 1);
    EXPECT_EQ(a->child(0)->object(), pile->noteField());
    EXPECT_EQ(a->indexOfChild(a->child(0)), 0);
}

// In a deletion's scope, stills taken out of the set leave the other cards
// to move from where they are drawn to their new places in the replay
// spring, under reduced motion too. Outside it such a set is placed at once.
TEST_F(StillPileTest, ADeletionsChangeMovesTheCardsEvenUnderReducedMotion) {
    const auto stills = makeStills(5);
    QList<ReplayStill> left = stills;
    left.removeAt(2);
    pile->show();
    bool deleting = false;
    pile->setReplaySpringScope([&] { return deleting; });
    for (const bool reduced : {false, true}) {
        reduceMotion = reduced;
        pile->setStills(stills, 2);
        ASSERT_FALSE(pile->isAnimating());
        StillThumb *next = pile->cardView(stills[3].id);
        ASSERT_TRUE(next);
        deleting = true;
        pile->setStills(left, 2);
        deleting = false;
        EXPECT_TRUE(pile->isAnimating()) << reduced;
        EXPECT_EQ(pile->cardView(stills[3].id), next) << "the same card moves";
        EXPECT_EQ(next->geometry(), placed(1000, 1)) << "from where it was drawn";
        EXPECT_EQ(pile->cardView(stills[1].id)->geometry(), placed(1000, -1));
        world.scheduler.advance(0.1);
        EXPECT_LT(next->geometry().center().x(), placed(1000, 1).center().x()) << reduced;
        EXPECT_GT(next->geometry().width(), placed(1000, 1).width()) << reduced;
        world.scheduler.advance(1);
        EXPECT_FALSE(pile->isAnimating());
        EXPECT_EQ(next->geometry(), placed(1000, 0));
        EXPECT_EQ(pile->cardView(stills[4].id)->geometry(), placed(1000, 1));
        EXPECT_EQ(pile->badge()->text(), "3/4");
    }
    pile->setStills(stills, 2);
    pile->setStills(left, 2);
    EXPECT_FALSE(pile->isAnimating());
    EXPECT_EQ(pile->cardView(stills[3].id)->geometry(), placed(1000, 0));
}

// A deleted still's card stays where it was drawn and fades out over the
// deletion's spring, under the cards that move, and is gone when the spring
// settles; the fade is in the picture drawn off the main thread too. A
// second deletion during the fade fades on from where the first left it.
TEST_F(StillPileTest, ADeletedCardFadesOutWhereItWasWhileTheOthersMove) {
    const auto stills = makeStills(5);
    bool deleting = false;
    pile->setReplaySpringScope([&] { return deleting; });
    pile->show();
    const auto remove = [&](const QList<ReplayStill> &left, qsizetype index) {
        deleting = true;
        pile->setStills(left, index);
        deleting = false;
    };
    const auto drawnOpacity = [&](const QRect &rect) {
        const PileLook look = pile->currentLook();
        for (const CardLook &card : look.cards)
            if (card.rect.toAlignedRect() == rect)
                return card.opacity;
        return -1.0;
    };
    for (const bool reduced : {false, true}) {
        reduceMotion = reduced;
        pile->setStills(stills, 2);
        QPointer<StillThumb> gone = pile->cardView(stills[2].id);
        ASSERT_TRUE(gone);
        QList<ReplayStill> left = stills;
        left.removeAt(2);
        remove(left, 2);
        ASSERT_TRUE(gone) << reduced;
        EXPECT_FALSE(pile->cardView(stills[2].id)) << "no longer one of the stills' cards";
        EXPECT_TRUE(gone->isVisible());
        EXPECT_EQ(gone->geometry(), placed(1000, 0));
        EXPECT_TRUE(gone->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the cards under it";
        const QObjectList order = pile->carousel()->children();
        EXPECT_LT(order.indexOf(gone.data()), order.indexOf(pile->cardView(stills[3].id))) << "under the moving cards";
        double before = gone->opacity();
        EXPECT_DOUBLE_EQ(before, 1);
        bool between = false;
        for (int frame = 0; frame < 6; ++frame) {
            world.scheduler.advance(StillPile::frameSeconds);
            ASSERT_TRUE(gone);
            EXPECT_LE(gone->opacity(), before) << reduced << " frame " << frame;
            EXPECT_EQ(gone->geometry(), placed(1000, 0)) << "it does not move";
            before = gone->opacity();
            between = between || (before > 0 && before < 1);
        }
        EXPECT_TRUE(between) << reduced;
        EXPECT_DOUBLE_EQ(drawnOpacity(gone->geometry()), gone->opacity()) << "in the picture as drawn";

        // Another deletion meanwhile: the first card fades on, the second
        // starts its own fade.
        QPointer<StillThumb> second = pile->cardView(stills[4].id);
        ASSERT_TRUE(second);
        QList<ReplayStill> fewer = left;
        fewer.removeLast();
        remove(fewer, 2);
        ASSERT_TRUE(gone && second);
        EXPECT_LE(gone->opacity(), before) << "no jump back";
        EXPECT_GT(gone->opacity(), 0);
        world.scheduler.advance(2);
        EXPECT_FALSE(pile->isAnimating()) << reduced;
        EXPECT_FALSE(gone) << "gone once the spring settled";
        EXPECT_FALSE(second);
        EXPECT_EQ(pile->cardViewIDs().size(), 3);
        EXPECT_EQ(pile->cardView(stills[3].id)->geometry(), placed(1000, 0));
    }
    // A set placed at once takes any fading card away with it.
    pile->setStills(stills, 2);
    QPointer<StillThumb> gone = pile->cardView(stills[2].id);
    QList<ReplayStill> left = stills;
    left.removeAt(2);
    remove(left, 2);
    ASSERT_TRUE(gone);
    pile->setStills(makeStills(2), 0);
    EXPECT_FALSE(gone);
    EXPECT_FALSE(pile->isAnimating());
}

TEST_F(StillPileTest, StepsSpringOnTheSchedulerAndKeepEachCardsThumbnail) {
    const auto stills = makeStills(6);
    pile->setStills(stills, 2);
    pile->show();
    StillThumb *kept = pile->cardView(stills[3].id);
    pile->setStillIndex(3);
    EXPECT_TRUE(pile->isAnimating());
    EXPECT_EQ(pile->badge()->text(), "4/6");
    world.scheduler.advance(0.1);
    EXPECT_GT(pile->position(), 2.0);
    EXPECT_LT(pile->position(), 3.0);
    EXPECT_EQ(cache->inFlightCount(), pile->cardViewIDs().size()); // one load per card shown
    // The card entering from the right fades in while moving.
    ASSERT_TRUE(pile->cardView(stills[5].id));
    EXPECT_LT(pile->cardView(stills[5].id)->opacity(), 0.55);
    world.scheduler.advance(2);
    EXPECT_FALSE(pile->isAnimating());
    EXPECT_DOUBLE_EQ(pile->position(), 3.0);
    EXPECT_EQ(pile->cardView(stills[3].id), kept); // the same card, not a new one
    EXPECT_EQ(pile->cardView(stills[3].id)->geometry(), placed(1000, 0));
    EXPECT_FALSE(pile->cardView(stills[0].id)); // out of the five places

    reduceMotion = true;
    pile->setStillIndex(4);
    EXPECT_FALSE(pile->isAnimating());
    EXPECT_DOUBLE_EQ(pile->position(), 4.0);
}

TEST_F(StillPileTest, AWrapPassesOverTheStillsBetweenWithoutShowingThem) {
    const auto stills = makeStills(12);
    pile->setStills(stills, 11);
    pile->show();
    pile->setStills(stills, 0); // → at the last still wraps to the first
    QSet<QUuid> ends;
    for (int i : {9, 10, 11, 0, 1, 2})
        ends.insert(stills[i].id);
    bool between = false;
    for (int frame = 0; frame < 60; ++frame) {
        world.scheduler.advance(StillPile::frameSeconds);
        between = between || (pile->position() > 1 && pile->position() < 10);
        for (const QUuid &id : pile->cardViewIDs())
            EXPECT_TRUE(ends.contains(id)) << "frame " << frame;
    }
    EXPECT_TRUE(between) << "the cards moved, not jumped";
    world.scheduler.advance(2);
    EXPECT_FALSE(pile->isAnimating());
    const QList<QUuid> shown = pile->cardViewIDs();
    EXPECT_EQ(QSet<QUuid>(shown.cbegin(), shown.cend()), QSet<QUuid>({stills[0].id, stills[1].id, stills[2].id}));
}

TEST_F(StillPileTest, StepsAndResizesWithinOneSizeLoadNoThumbnailAgain) {
    const auto stills = makeStills(5);
    writeFiles(stills);
    pile->setStills(stills, 0);
    pile->show();
    executor.finishPending();
    // Ten steps as the slot row makes them, back and forth over the five.
    qsizetype front = 0;
    for (int step = 0; step < 10; ++step) {
        front = step < 4 || step >= 8 ? front + 1 : front - 1;
        pile->setStills(stills, front);
        world.scheduler.advance(0.05);
        executor.finishPending();
    }
    world.scheduler.advance(2);
    executor.finishPending();
    EXPECT_EQ(cache->decodesStarted(), 5); // each still's once
    EXPECT_EQ(pile->front(), 2);

    // Wider within the same 160-pixel size: nothing loads again.
    const int pixels = pile->thumbnailPixels();
    pile->resize(1010, 505);
    ASSERT_EQ(pile->thumbnailPixels(), pixels);
    EXPECT_EQ(cache->inFlightCount(), 0);
    // Past it: the cards load the new size and keep showing the old image until it comes.
    StillThumb *card = pile->cardView(stills[2].id);
    const qint64 old = card->image().cacheKey();
    ASSERT_FALSE(card->image().isNull());
    pile->resize(1200, 600);
    ASSERT_GT(pile->thumbnailPixels(), pixels);
    EXPECT_TRUE(card->isLoading());
    EXPECT_EQ(card->image().cacheKey(), old);
    executor.finishPending();
    EXPECT_NE(card->image().cacheKey(), old);
    EXPECT_EQ(card->image().width(), 320); // the file is smaller than the size asked for: never scaled up
    EXPECT_EQ(cache->decodesStarted(), 10);
}

} // namespace

namespace {

// Over a parent that fills its background with one opaque colour, the
// picture is drawn over that colour without alpha and copied, and nothing is
// painted under the carousel; the colour follows the parent's palette. The
// pixels are those of the transparent picture laid over the colour, to the
// rounding. A repaint in several pieces copies each piece whole.
TEST_F(StillPileTest, OverAnOpaqueBackgroundThePictureIsOpaqueAndNothingIsPaintedUnderIt) {
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor(30, 60, 90));
    host.setPalette(palette);
    host.resize(1100, 600);
    pile->setParent(&host);
    pile->move(50, 40);
    const auto stills = makeStills(5);
    pile->setStills(stills, 2);
    host.show();
    executor.finishPending();
    QApplication::processEvents();

    QWidget *carousel = pile->carousel();
    ASSERT_TRUE(pile->framesUsable());
    const QImage &frame = pile->frames()->frame();
    EXPECT_FALSE(frame.hasAlphaChannel());
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(30, 60, 90));
    EXPECT_TRUE(carousel->testAttribute(Qt::WA_OpaquePaintEvent));

    PaintedRegion underneath(&host);
    carousel->update();
    QApplication::processEvents();
    const QRect place(carousel->mapTo(&host, QPoint()), carousel->size());
    EXPECT_TRUE(underneath.painted.intersected(place).isEmpty());
    // A repaint of several pieces copies each at once (Qt blends an image
    // under a clip of several pieces line by line, on worker threads).
    QImage screen(carousel->size(), QImage::Format_RGB32);
    const QRegion pieces = QRegion(0, 0, carousel->width(), carousel->height() / 2)
                         + QRegion(carousel->width() / 4, carousel->height() / 2, carousel->width() / 2, 200);
    EXPECT_FALSE(handsWorkToThePool([&] { carousel->render(&screen, {}, pieces, QWidget::RenderFlags()); }));

    PileLook look = pile->currentLook();
    const QImage opaque = renderPile(look);
    look.backdrop = QColor();
    QImage laidOver(opaque.size(), QImage::Format_ARGB32_Premultiplied);
    laidOver.fill(QColor(30, 60, 90));
    {
        QPainter p(&laidOver);
        p.drawImage(QPointF(0, 0), renderPile(look));
    }
    // 8-bit blends rounded in another order.
    EXPECT_LE(largestChannelDifference(opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied), laidOver), 2);

    palette.setColor(QPalette::Window, QColor(200, 190, 180));
    host.setPalette(palette);
    executor.finishPending();
    QApplication::processEvents();
    ASSERT_TRUE(pile->framesUsable());
    EXPECT_EQ(pile->frames()->frame().pixelColor(0, 0), QColor(200, 190, 180));
    pile->setParent(nullptr);
}

// A pile given more height than its cards need (a tall list) keeps them
// centred in it, and the picture drawn aside covers the band of the cards
// and their shadows only, not the empty space above and below.
TEST_F(StillPileTest, ThePictureOfATallPileCoversTheBandOfItsCardsOnly) {
    const auto stills = makeStills(5);
    for (const int height : {500, 1600}) {
        SCOPED_TRACE(height);
        pile->resize(1000, height);
        pile->setStills(stills, 2);
        pile->show();
        executor.finishPending();
        ASSERT_TRUE(pile->framesUsable());
        const QSize picture = pile->frames()->frame().size() / pile->carousel()->devicePixelRatioF();
        EXPECT_EQ(picture.width(), 1000);
        EXPECT_LE(picture.height(), pile->heightForWidth(1000) + 40);
        const StillThumb *front = pile->cardView(stills[2].id);
        const QRect onPile(front->mapTo(pile.get(), QPoint()), front->size());
        EXPECT_NEAR(onPile.center().y(), height / 2, 1);
        EXPECT_TRUE(pile->carousel()->geometry().contains(onPile));
    }
}

TEST_F(StillPileTest, TheCardsAreDrawnAsideAndTheCarouselCopiesThePicture) {
    const auto stills = makeStills(5);
    pile->setStills(stills, 2);
    pile->show();
    // Until the picture is drawn the cards draw themselves.
    EXPECT_FALSE(pile->framesUsable());
    executor.finishPending(); // the picture (the thumbnails of missing files give nothing)
    EXPECT_TRUE(pile->framesUsable());
    EXPECT_TRUE(pile->frames()->isCurrent());
    EXPECT_EQ(pile->frames()->frame().size(), pile->carousel()->size() * pile->carousel()->devicePixelRatioF());
    // The picture holds the cards farthest first, as they are stacked.
    const PileLook look = pile->currentLook();
    ASSERT_EQ(look.cards.size(), 5);
    EXPECT_EQ(look.cards.last().rect, QRectF(pile->cardView(stills[2].id)->geometry()));
    EXPECT_EQ(look.cards.last().opacity, 1.0);

    // A step moves the cards: every frame asks for a new picture, the
    // carousel copies the newest one drawn meanwhile, and repaints where the
    // cards were and are only when one comes (until then the picture on
    // screen is the newest; only where cards move over it is it copied
    // again).
    QApplication::processEvents();
    const PileLook before = pile->currentLook();
    PaintedRegion paints(pile->carousel());
    pile->setStillIndex(3);
    world.scheduler.advance(0.05);
    QApplication::processEvents();
    EXPECT_FALSE(pile->frames()->isCurrent());
    EXPECT_TRUE(pile->framesUsable());
    const QRegion whole(pile->carousel()->rect());
    EXPECT_NE(paints.painted.intersected(whole), whole);
    world.scheduler.advance(2);
    executor.finishPending();
    QApplication::processEvents();
    EXPECT_TRUE(pile->frames()->isCurrent());
    const QRect moved = changedArea(before, pile->currentLook());
    EXPECT_FALSE(moved.isEmpty());
    EXPECT_TRUE(QRegion(moved).subtracted(paints.painted).isEmpty());

    // Out of the list's view the pile keeps no picture; back in view it draws one.
    pile->setNearView(false);
    EXPECT_TRUE(pile->frames()->frame().isNull());
    EXPECT_FALSE(pile->framesUsable());
    pile->setNearView(true);
    executor.finishPending();
    EXPECT_TRUE(pile->frames()->isCurrent());
}

// A pile out of the list's view neither decodes nor keeps its cards'
// thumbnails; back in view it loads them.
TEST_F(StillPileTest, OutOfTheListsViewTheCardsKeepAndLoadNoThumbnail) {
    const auto stills = makeStills(5);
    writeFiles(stills);
    const auto images = [&] { return heldThumbnails(stills); };
    pile->setNearView(false);
    pile->setStills(stills, 2);
    pile->show();
    executor.finishPending();
    ASSERT_EQ(pile->cardViewIDs().size(), 5);
    EXPECT_EQ(cache->decodesStarted(), 0);
    EXPECT_EQ(images(), 0);

    pile->setNearView(true);
    executor.finishPending();
    EXPECT_EQ(cache->decodesStarted(), 5);
    EXPECT_EQ(images(), 5);

    pile->setNearView(false);
    EXPECT_EQ(images(), 0);
    // A load under way when the pile leaves the view is withdrawn.
    pile->resize(1200, 600);
    pile->setNearView(true);
    EXPECT_EQ(cache->inFlightCount(), 5);
    pile->setNearView(false);
    EXPECT_EQ(cache->inFlightCount(), 0);
}

// A pile near the list's view but not in it keeps its cards' thumbnails
// and no picture; coming into view it draws one from them.
TEST_F(StillPileTest, NearButNotInTheListsViewThePileKeepsThumbnailsAndNoPicture) {
    const auto stills = makeStills(5);
    writeFiles(stills);
    const auto images = [&] { return heldThumbnails(stills); };
    pile->setInView(false);
    pile->setStills(stills, 2);
    pile->show();
    executor.finishPending();
    EXPECT_EQ(images(), 5);
    EXPECT_TRUE(pile->frames()->frame().isNull());
    EXPECT_FALSE(pile->framesUsable());

    pile->setInView(true);
    executor.finishPending();
    EXPECT_TRUE(pile->framesUsable());
    EXPECT_TRUE(pile->frames()->isCurrent());

    pile->setInView(false);
    EXPECT_TRUE(pile->frames()->frame().isNull());
    EXPECT_EQ(images(), 5);
    EXPECT_EQ(cache->decodesStarted(), 5);
}

// A minimised window is not drawn: stills that arrive meanwhile are neither
// decoded nor drawn into a picture until the window is restored.
TEST_F(StillPileTest, InAMinimisedWindowNothingIsDecodedOrDrawnUntilItIsRestored) {
    pile->setStills(makeStills(5), 2);
    pile->show();
    executor.finishPending();
    ASSERT_TRUE(pile->framesUsable());
    pile->showMinimized();
    const int decodes = cache->decodesStarted();
    const int jobs = executor.jobs;
    QList<ReplayStill> later = makeStills(6);
    for (ReplayStill &still : later)
        still.fileName.prepend(QStringLiteral("later-"));
    pile->setStills(later, 5);
    world.scheduler.advance(2);
    QApplication::processEvents();
    EXPECT_EQ(executor.jobs, jobs);
    EXPECT_EQ(cache->decodesStarted(), decodes);
    EXPECT_FALSE(pile->framesUsable());

    pile->showNormal();
    QApplication::processEvents();
    executor.finishPending();
    EXPECT_GT(cache->decodesStarted(), decodes);
    EXPECT_EQ(pile->cardView(later[5].id)->fileName(), "later-s5.jpg");
    EXPECT_TRUE(pile->framesUsable());
    EXPECT_TRUE(pile->frames()->isCurrent());
}

} // namespace
