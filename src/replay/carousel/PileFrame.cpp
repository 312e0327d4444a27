#include "replay/carousel/PileFrame.h"

#include "platform/BackgroundExecutor.h"
#include "replay/common/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <utility>
#include <vector>

namespace velmora {

bool sameLook(const CardLook &a, const CardLook &b) {
    return a.rect == b.rect && a.image.cacheKey() == b.image.cacheKey() && a.placeholder == b.placeholder &&
           a.radius == b.radius && a.border == b.border && a.borderWidth == b.borderWidth && a.opacity == b.opacity &&
           a.shadowOpacity == b.shadowOpacity && a.shadowRadius == b.shadowRadius && a.shadowY == b.shadowY &&
           a.shadowCorner == b.shadowCorner;
}

bool sameLook(const PileLook &a, const PileLook &b) {
    if (a.size != b.size || a.devicePixelRatio != b.devicePixelRatio || a.backdrop != b.backdrop
        || a.cards.size() != b.cards.size())
        return false;
    for (qsizetype i = 0; i < a.cards.size(); ++i)
        if (!sameLook(a.cards[i], b.cards[i]))
            return false;
    return true;
}

void paintCard(QPainter &p, const CardLook &card) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(card.opacity);
    const QRectF r = card.rect;
    QPainterPath clip;
    clip.addRoundedRect(r, card.radius, card.radius);
    p.setClipPath(clip);
    if (card.image.isNull()) {
        p.fillRect(r, card.placeholder);
    } else {
        // Stretched over the card (the thumbnail keeps the still's
        // proportions and a size per card width); an image of exactly the
        // card's device size is copied as it is.
        const QSizeF device = r.size() * p.device()->devicePixelRatioF();
        p.setRenderHint(QPainter::SmoothPixmapTransform, card.image.size() != device.toSize());
        p.drawImage(r, card.image);
    }
    if (card.borderWidth > 0) {
        p.setClipping(false);
        const double half = card.borderWidth / 2;
        p.setPen(QPen(card.border, card.borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(half, half, -half, -half), card.radius - half, card.radius - half);
    }
    p.restore();
}

void paintCardShadow(QPainter &p, const CardLook &card) {
    paintSoftShadow(p, card.rect.translated(0, card.shadowY), card.shadowCorner, card.shadowRadius,
                    card.shadowOpacity * card.opacity);
}

QImage renderPile(const PileLook &look) {
    const QSize device = (QSizeF(look.size) * look.devicePixelRatio).toSize();
    if (device.isEmpty())
        return {};
    const bool opaque = look.backdrop.isValid() && look.backdrop.alpha() == 255;
    QImage image(device, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.devicePixelRatio);
    image.fill(opaque ? look.backdrop : QColor(Qt::transparent));
    QPainter p(&image);
    for (const CardLook &card : look.cards)
        paintCardShadow(p, card);
    for (const CardLook &card : look.cards)
        paintCard(p, card);
    return image;
}

namespace {
// Where a card and its shadow may draw, with a pixel for antialiasing.
QRectF cardReach(const CardLook &card) {
    const double r = card.shadowRadius;
    return card.rect.united(card.rect.translated(0, card.shadowY).adjusted(-r, -r, r, r)).adjusted(-1, -1, 1, 1);
}
} // namespace

QRect changedArea(const PileLook &before, const PileLook &after) {
    if (before.size != after.size || before.devicePixelRatio != after.devicePixelRatio
        || before.backdrop != after.backdrop)
        return QRect(QPoint(), after.size);
    QRectF area;
    const qsizetype cards = std::max(before.cards.size(), after.cards.size());
    for (qsizetype i = 0; i < cards; ++i) {
        const bool inBefore = i < before.cards.size(), inAfter = i < after.cards.size();
        if (inBefore && inAfter && sameLook(before.cards[i], after.cards[i]))
            continue;
        if (inBefore)
            area |= cardReach(before.cards[i]);
        if (inAfter)
            area |= cardReach(after.cards[i]);
    }
    return area.toAlignedRect() & QRect(QPoint(), after.size);
}

void releaseOnDrawingLane(BackgroundExecutor &executor, QImage image) {
    if (image.isNull())
        return;
    auto held = std::make_shared<QImage>(std::move(image));
    executor.runCancellable(BackgroundLane::drawing, nullptr, nullptr, [held] { *held = QImage(); }, [](bool) {});
}

PileFrames::PileFrames(BackgroundExecutor &executor, std::function<void(const QRect &)> onFrame, QObject *parent)
    : QObject(parent), m_executor(executor), m_onFrame(std::move(onFrame)) {}

namespace {

// The looks' cards may hold the last references to their stills (the
// thumbnail cache lets go of a day switched away from): like a picture, they
// are let go on the drawing lane.
void releaseLooksOnDrawingLane(BackgroundExecutor &executor, std::vector<std::optional<PileLook>> looks) {
    auto held = std::make_shared<std::vector<std::optional<PileLook>>>(std::move(looks));
    executor.runCancellable(BackgroundLane::drawing, nullptr, nullptr, [held] { held->clear(); }, [](bool) {});
}

} // namespace

PileFrames::~PileFrames() {
    // A picture not yet begun is not drawn for nobody (a day switched away
    // from fast would otherwise queue one per switch).
    if (m_cancel)
        m_cancel->cancel();
    releaseOnDrawingLane(m_executor, std::exchange(m_frame, QImage()));
    releaseLooks();
}

void PileFrames::releaseLooks() {
    std::vector<std::optional<PileLook>> looks;
    for (std::optional<PileLook> *look : {&m_asked, &m_drawing, &m_drawn, &m_waiting})
        looks.push_back(std::exchange(*look, std::nullopt));
    releaseLooksOnDrawingLane(m_executor, std::move(looks));
}

bool PileFrames::isCurrent() const { return m_asked && m_drawn && !m_frame.isNull() && sameLook(*m_asked, *m_drawn); }

void PileFrames::request(PileLook look) {
    if (m_asked && sameLook(*m_asked, look))
        return;
    m_asked = look;
    if (m_drawing) {
        m_waiting = std::move(look);
        return;
    }
    if (m_drawn && sameLook(*m_drawn, look) && !m_frame.isNull())
        return;
    start(std::move(look));
}

void PileFrames::clear() {
    ++*m_generation; // a picture being drawn is dropped when it comes
    if (m_cancel)
        m_cancel->cancel(); // and one not yet begun is not drawn
    releaseLooks();
    releaseOnDrawingLane(m_executor, std::exchange(m_frame, QImage()));
}

void PileFrames::start(PileLook look) {
    // A picture of another size is never shown (the carousel draws its
    // cards itself meanwhile): it goes now rather than beside the new one,
    // so that a window growing does not hold every row's picture twice.
    if (!m_frame.isNull() && m_frame.size() != (QSizeF(look.size) * look.devicePixelRatio).toSize()) {
        m_drawn.reset();
        releaseOnDrawingLane(m_executor, std::exchange(m_frame, QImage()));
    }
    m_drawing = look;
    auto result = std::make_shared<QImage>();
    const int generation = *m_generation;
    std::weak_ptr<int> alive = m_generation;
    m_cancel = std::make_shared<BackgroundCancel>();
    m_executor.runCancellable(
        BackgroundLane::drawing, this, m_cancel, [result, look = std::move(look)] { *result = renderPile(look); },
        [this, result, generation, alive](bool) {
            const auto current = alive.lock();
            if (!current || *current != generation)
                return; // cleared meanwhile
            const QRect changed = m_frame.isNull() || !m_drawn ? QRect(QPoint(), m_drawing->size)
                                                              : changedArea(*m_drawn, *m_drawing);
            m_drawn = std::move(m_drawing);
            m_drawing.reset();
            releaseOnDrawingLane(m_executor, std::exchange(m_frame, std::move(*result)));
            if (m_waiting) {
                PileLook next = std::move(*m_waiting);
                m_waiting.reset();
                if (!sameLook(*m_drawn, next))
                    start(std::move(next));
            }
            if (m_onFrame)
                m_onFrame(changed);
        });
}

} // namespace velmora
