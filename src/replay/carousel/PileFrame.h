#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace velmora {

class BackgroundCancel;
class BackgroundExecutor;

// How one card of the carousel is drawn: its still stretched over the card,
// clipped to a rounded rectangle, with a border, at an opacity, over a soft
// shadow.
struct CardLook {
    QRectF rect;
    QImage image;       // null: the faint placeholder
    QColor placeholder; // the placeholder's colour
    double radius = 12;
    QColor border = Qt::transparent;
    double borderWidth = 0;
    double opacity = 1;
    // The shadow (see paintSoftShadow): fading out over `shadowRadius`,
    // moved down by `shadowY`, at `shadowOpacity` times the card's.
    double shadowOpacity = 0;
    double shadowRadius = 0;
    double shadowY = 0;
    double shadowCorner = 12;
};

// Images compare by identity (their cache key), the rest by value.
bool sameLook(const CardLook &a, const CardLook &b);

// Paints the card in `card.rect`, or its shadow. Any thread.
void paintCard(QPainter &p, const CardLook &card);
void paintCardShadow(QPainter &p, const CardLook &card);

// The cards of a carousel, farthest first, in a picture of `size` points.
struct PileLook {
    QSize size;
    double devicePixelRatio = 1;
    QList<CardLook> cards;
    // What lies under the carousel when that is one opaque colour: the
    // picture is drawn over it and has no alpha, so that it is copied rather
    // than blended. Invalid: a transparent picture.
    QColor backdrop;
};
bool sameLook(const PileLook &a, const PileLook &b);

// Every card's shadow, then the cards farthest first, into a picture of the
// pile's size over its backdrop (or transparent). Any thread.
QImage renderPile(const PileLook &look);

// Where two pictures of a pile may differ: the places, before and after, of
// the cards (with their shadows) whose look changed; all of it when the
// size, scale or backdrop did. Cards are compared in stacking order.
QRect changedArea(const PileLook &before, const PileLook &after);

// Lets go of an image on the executor's drawing lane: the last reference to
// a large picture unmaps its memory, which the main thread need not wait for.
// A pile's looks go the same way, as their cards' stills may be the last
// references to them.
void releaseOnDrawingLane(BackgroundExecutor &executor, QImage image);

// Draws a carousel's pictures on the executor, so that the main thread only
// copies the newest one: a change asked for while one is being drawn waits,
// and only the newest of those is drawn next. `onFrame` runs on the main
// thread when a picture is ready, with where it differs from the picture
// before (all of it for the first). A picture of another size than the
// look asked for is let go as the new one is begun. Main thread only.
class PileFrames : public QObject {
    Q_OBJECT
public:
    PileFrames(BackgroundExecutor &executor, std::function<void(const QRect &changed)> onFrame,
               QObject *parent = nullptr);
    ~PileFrames() override;

    void request(PileLook look);
    // The newest picture drawn (possibly of an older look); null before the
    // first one and after clear().
    const QImage &frame() const { return m_frame; }
    // Whether the newest picture shows the newest look asked for.
    bool isCurrent() const;
    // Forgets the picture (and any look not yet drawn).
    void clear();

private:
    void start(PileLook look);
    // Forgets every look, letting go of their stills on the drawing lane.
    void releaseLooks();

    BackgroundExecutor &m_executor;
    std::function<void(const QRect &)> m_onFrame;
    std::optional<PileLook> m_asked;   // the newest look asked for
    std::optional<PileLook> m_drawing; // being drawn
    std::optional<PileLook> m_drawn;   // what m_frame shows
    std::optional<PileLook> m_waiting; // asked while drawing
    QImage m_frame;
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
    // The picture being drawn's: a pile that forgets its pictures (out of
    // the list's view) frees the drawing lane of one not yet begun.
    std::shared_ptr<BackgroundCancel> m_cancel;
};

} // namespace velmora
