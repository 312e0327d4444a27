#include "replay/carousel/StillThumb.h"

#include "replay/common/OnScreen.h"

#include <QPainter>

namespace velmora {

StillThumb::StillThumb(StillThumbCache &cache, QWidget *parent) : QWidget(parent), m_cache(cache) {
    setAttribute(Qt::WA_TranslucentBackground);
}

StillThumb::~StillThumb() = default;

void StillThumb::setSource(const QString &fileName, int maxPixel) {
    if (fileName == m_fileName && maxPixel == m_maxPixel)
        return;
    m_fileName = fileName;
    m_maxPixel = maxPixel;
    loadWhenOnScreen();
}

void StillThumb::load() {
    const QString key = StillThumbCache::key(m_fileName, m_maxPixel);
    if (key == m_imageKey || (key == m_loadedKey && m_request))
        return;
    m_request.reset(); // the previous key's wait ends; its image stays until the new one comes
    m_loadedKey = key;
    auto request = m_cache.image(m_fileName, m_maxPixel, [this](const QImage &image) {
        m_request.reset(); // the load is over; nothing left to withdraw
        if (image.isNull()) {
            m_imageKey.clear(); // a missing file is tried again next time
            return;
        }
        m_image = image;
        m_imageKey = m_loadedKey;
        redraw();
        Q_EMIT imageChanged();
    });
    // A cached image (or one decoded on the spot) has been delivered already.
    if (request && request->isWaiting())
        m_request = std::move(request);
}

void StillThumb::loadWhenOnScreen() {
    if (m_nearView && isOnScreen(*this))
        load();
}

void StillThumb::setNearView(bool near) {
    if (near == m_nearView)
        return;
    m_nearView = near;
    if (near) {
        loadWhenOnScreen();
        return;
    }
    m_request.reset();
    m_loadedKey.clear();
    m_imageKey.clear();
    m_image = QImage();
}

void StillThumb::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    loadWhenOnScreen();
}

void StillThumb::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_request.reset();
    m_loadedKey.clear(); // a load cut short is started again when shown again
}

void StillThumb::setCornerRadius(double radius) {
    m_radius = radius;
    redraw();
}

void StillThumb::setBorder(const QColor &colour, double width) {
    if (m_border == colour && m_borderWidth == width)
        return;
    m_border = colour;
    m_borderWidth = width;
    redraw();
}

void StillThumb::setOpacity(double opacity) {
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    redraw();
}

CardLook StillThumb::look(const QRectF &rect) const {
    CardLook card;
    card.rect = rect;
    card.image = m_image;
    card.placeholder = palette().color(QPalette::WindowText);
    card.placeholder.setAlphaF(0.06);
    card.radius = m_radius;
    card.border = m_border;
    card.borderWidth = m_borderWidth;
    card.opacity = m_opacity;
    return card;
}

void StillThumb::redraw() {
    // While the carousel shows a picture of the cards, a change here asks
    // for a new picture (the pile listens); repainting now would only copy
    // the old picture again.
    if (!m_drawnElsewhere || !m_drawnElsewhere())
        update();
}

void StillThumb::paintEvent(QPaintEvent *) {
    if (m_drawnElsewhere && m_drawnElsewhere())
        return;
    QPainter p(this);
    paintCard(p, look(QRectF(rect())));
}

} // namespace velmora
