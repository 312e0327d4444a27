#include "checkin/CheckInChromeButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

CheckInChromeButton::CheckInChromeButton(QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Keyboard and accessibility presses go through the base class, which
    // emits pressed(); mouse presses are handled below without it.
    connect(this, &QAbstractButton::pressed, this, &CheckInChromeButton::fire);
}

CheckInChromeButton::CheckInChromeButton(const QString &chromeId, Glyph glyph, int side,
                                         std::function<void()> action, QWidget *parent)
    : CheckInChromeButton(parent) {
    setChromeId(chromeId);
    setAction(std::move(action));
    m_glyph = glyph;
    m_side = side;
    setFixedSize(side, side);
}

void CheckInChromeButton::setAction(std::function<void()> action) {
    m_action = action ? std::move(action) : [] {};
}

void CheckInChromeButton::fire() {
    // A copy: the action may replace this control's action, or end the panel.
    const std::function<void()> action = m_action;
    action();
}

QSize CheckInChromeButton::sizeHint() const {
    return {m_side, m_side};
}

void CheckInChromeButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->accept();
    fire();
}

void CheckInChromeButton::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
}

bool CheckInChromeButton::hitButton(const QPoint &pos) const {
    return rect().contains(pos);
}

void CheckInChromeButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QPointF c = box.center();
    if (m_glyph == Glyph::xmark) {
        // A small cross in the secondary text colour.
        const double r = 3.5;
        QPainterPath cross;
        cross.moveTo(c + QPointF(-r, -r));
        cross.lineTo(c + QPointF(r, r));
        cross.moveTo(c + QPointF(r, -r));
        cross.lineTo(c + QPointF(-r, r));
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(0.6);
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(cross);
        return;
    }
    // A filled accent circle with an upward arrow cut out of it.
    const double radius = box.width() * 0.42;
    QPainterPath disc;
    disc.addEllipse(c, radius, radius);
    QPainterPath arrow;
    const double h = radius * 0.55;
    arrow.moveTo(c + QPointF(0, -h));
    arrow.lineTo(c + QPointF(h * 0.8, -h * 0.15));
    arrow.moveTo(c + QPointF(0, -h));
    arrow.lineTo(c + QPointF(-h * 0.8, -h * 0.15));
    arrow.moveTo(c + QPointF(0, -h));
    arrow.lineTo(c + QPointF(0, h));
    QPainterPathStroker stroker;
    stroker.setWidth(2.2);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    p.fillPath(disc.subtracted(stroker.createStroke(arrow)), palette().color(QPalette::Highlight));
}

} // namespace velmora
