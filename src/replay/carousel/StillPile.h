#pragma once

#include "platform/Date.h"
#include "replay/session/ReplayRecords.h"
#include "replay/notes/SlotNoteField.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace velmora {

class AppModel;
class Clock;
class PileFrames;
struct PileLook;
class DayReplaySession;
class Scheduler;
class ScreenScale;
class StillThumb;
class StillThumbCache;
class TimerHandle;

// The stills of one slot as a fanned pile of up to five cards: the shown
// still large in front, its two neighbours on each side smaller, fainter and
// pushed outwards. The front card carries the slot's note field; a tap on a
// side card steps once towards it; a counter badge sits in the front card's
// corner. Steps are only reported (onStep, −1 or +1); the slot row turns them
// into a new still index. A change of the index moves, scales and fades the
// cards with a spring timed on the scheduler, unless reduce motion is on.
// Cards keep their identity (the still's id) while they move, so a thumbnail
// is not loaded again on a step. Main thread only.
class StillPile : public QWidget {
    Q_OBJECT
public:
    struct Card {
        ReplayStill still;
        int offset = 0; // −2 … 2, negative towards earlier stills
        friend bool operator==(const Card &, const Card &) = default;
    };
    // Where and how a card at a (possibly fractional, while moving) offset is drawn.
    struct Placement {
        double shift = 0; // horizontal, from the carousel's centre
        double scale = 1;
        double opacity = 1;
        int stacking = 10;
        double shadowOpacity = 0.28;
        double shadowRadius = 14;
        double shadowY = 4;
        double borderOpacity = 0.85; // white
    };

    // Spring of a step: response and damping fraction.
    static constexpr double springResponse = 0.32;
    static constexpr double springDamping = 0.86;
    static constexpr double frameSeconds = 1.0 / 60.0;

    static QList<Card> cards(const QList<ReplayStill> &stills, qsizetype stillIndex);
    static double cardWidth(double width) { return std::max(160.0, 0.8 * width); }
    static double cardHeight(double width) { return cardWidth(width) / 1.6; }
    static Placement placement(double offset, double cardWidth);
    // A card's rectangle in a carousel `width` wide whose cards' row starts at `top`.
    static QRectF cardRect(double width, double offset, double top = 0);
    // The width the cards are laid out for in a carousel `width` wide: the
    // outer side cards reach past the width they are laid out for, so the
    // fan is narrowed until they end inside the carousel, never cut.
    static double fanWidth(double width);
    static double noteMaxWidth(double cardWidth) { return std::min(420.0, 0.72 * cardWidth); }
    // The note's widest text on a front card `cardWidth` wide that carries a
    // counter badge `badgeWidth` wide (0: none): the centred capsule ends
    // short of the badge in the card's corner.
    static double noteMaxWidth(double cardWidth, double badgeWidth);
    static QString accessibleLabel(const QList<ReplayStill> &stills, qsizetype stillIndex);
    static QString accessibleValue(const QList<ReplayStill> &stills, qsizetype stillIndex);
    static QString accessibleHint(const QList<ReplayStill> &stills);
    // "2/5"; the shown index never passes the count.
    static QString badgeText(qsizetype stillIndex, qsizetype count);

    StillPile(AppModel &model, DayReplaySession &session, StillThumbCache &cache, Scheduler &scheduler,
              const Clock &clock, const ScreenScale *screen, std::function<bool()> reduceMotion = {},
              SlotNoteField::Environment noteEnvironment = {}, QWidget *parent = nullptr);
    ~StillPile() override;

    // Stills with the ids shown already only move the front (setStillIndex);
    // any other set is placed at once.
    void setStills(const QList<ReplayStill> &stills, qsizetype stillIndex);
    // A step: the cards spring from where they are drawn now to their new
    // places (at once under reduced motion or while hidden).
    void setStillIndex(qsizetype stillIndex);
    void setNoteSlot(Date day, Date slotStart);
    void setOnStep(std::function<void(int)> onStep) { m_onStep = std::move(onStep); }
    // While `inScope` answers true (a deletion of stills under way), stills
    // taken out of the set and a step move what is drawn to its new places
    // in the window's replay spring, under reduced motion too; the card of a
    // still taken out stays where it was drawn, under the others, and fades
    // out over that spring.
    void setReplaySpringScope(std::function<bool()> inScope) { m_replaySpringScope = std::move(inScope); }
    void setContrastIncreased(bool increased);

    const QList<ReplayStill> &stills() const { return m_stills; }
    qsizetype front() const;
    QWidget *carousel() const;
    SlotNoteField *noteField() const { return m_note; }
    QLabel *badge() const { return m_badge; }
    bool isContrastIncreased() const { return m_contrast; }
    // The card widget of a still, when it is on screen.
    StillThumb *cardView(const QUuid &stillID) const { return m_cardViews.value(stillID); }
    QList<QUuid> cardViewIDs() const { return m_cardViews.keys(); }
    bool isAnimating() const { return m_frame != nullptr; }
    double position() const { return m_position; }
    // The pixel size every card's thumbnail is asked for: that of the
    // carousel's card width (see thumbnailPixelSize).
    int thumbnailPixels() const;
    // Where a card at `offset` (fractional while moving) is placed, in the
    // carousel.
    QRect placedCardRect(double offset) const;
    // The carousel's place in the pile: the band of the cards.
    QRect carouselRect() const;
    void step(int direction); // what the carousel's adjust actions call

    // The cards as they are drawn now, farthest first, in the carousel.
    PileLook currentLook() const;
    // Whether the carousel shows the picture drawn off the main thread.
    bool framesUsable() const;
    PileFrames *frames() const { return m_frames; }
    // Out of the list's view the pile keeps no picture and its cards no
    // thumbnails (see SlotCarousel).
    void setNearView(bool near);
    // Off the list's visible part (and not about to scroll in) the pile keeps
    // no picture; its cards keep their thumbnails while it is near.
    void setInView(bool inView);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Carousel;
    void layoutCards();
    qsizetype indexOf(const QUuid &id) const;
    void startSpring(double from);
    bool inReplaySpringScope() const;
    // Whether `after` is `before` with some stills taken out.
    static bool takenFrom(const QList<ReplayStill> &before, const QList<ReplayStill> &after);
    void moveInReplaySpring(const QList<ReplayStill> &stills, qsizetype stillIndex);
    // Where the card of the still at `index` is drawn now, from the front.
    double drawnOffset(qsizetype index) const;
    void requestFrame();
    void frame();
    // A deleted still's card fading out where it was drawn.
    struct LeavingCard {
        StillThumb *view = nullptr;
        double offset = 0;  // where it was drawn, from the carousel's centre
        double opacity = 1; // when its fade began
        double start = 0;   // monotonic seconds
    };
    double leavingOpacity(const LeavingCard &card) const;
    const LeavingCard *leavingCard(const StillThumb *view) const;
    // Lets go of the fading cards whose fade is over, or of all of them.
    void dropLeavingCards(bool all);

    QPointer<AppModel> m_model;
    StillThumbCache &m_cache;
    Scheduler &m_scheduler;
    const Clock &m_clock;
    const ScreenScale *m_screen;
    std::function<bool()> m_reduceMotion;
    std::function<bool()> m_replaySpringScope;
    std::function<void(int)> m_onStep;
    QList<ReplayStill> m_stills;
    qsizetype m_stillIndex = 0;
    Carousel *m_carousel = nullptr;
    SlotNoteField *m_note = nullptr;
    QLabel *m_badge = nullptr;
    QHash<QUuid, StillThumb *> m_cardViews;
    // The window whose restoring from minimised starts what waited meanwhile.
    QPointer<QWidget> m_watchedWindow;
    PileFrames *m_frames = nullptr;
    bool m_nearView = true;
    bool m_inView = true;
    bool m_contrast = false;

    // The spring: the drawn front position moves towards front().
    double m_position = 0;
    double m_springFrom = 0; // displacement at the start
    double m_springVelocity = 0;
    double m_springStart = 0;
    bool m_springRunning = false;
    // A move in the replay spring: each card's distance from its place at
    // its start, which the spring takes down to none.
    QHash<QUuid, double> m_shifts;
    double m_shiftStart = 0;
    std::unique_ptr<TimerHandle> m_frame; // while either moves
    QSet<QUuid> m_moving; // the cards that may show while they move
    QHash<QUuid, LeavingCard> m_leaving;
};

} // namespace velmora
