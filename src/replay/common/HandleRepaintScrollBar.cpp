#include "replay/common/HandleRepaintScrollBar.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace velmora {

namespace {
// Styles draw the handle's outline up to a pixel beyond its rectangle.
constexpr int handleOverhang = 3;
} // namespace

HandleRepaintScrollBar::HandleRepaintScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent) {}

QRect HandleRepaintScrollBar::handleArea() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    if (orientation() == Qt::Vertical)
        return QRect(0, handle.top() - handleOverhang, width(), handle.height() + 2 * handleOverhang);
    return QRect(handle.left() - handleOverhang, 0, handle.width() + 2 * handleOverhang, height());
}

void HandleRepaintScrollBar::sliderChange(SliderChange change) {
    // Transient bars fade in on a value change, which the base class starts.
    if (change != SliderValueChange || m_paintedHandle.isNull() ||
        style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
        QScrollBar::sliderChange(change);
        return;
    }
    // The handle on screen is where it was last painted; positions passed
    // through since then were never shown.
    update(QRegion(m_paintedHandle) + handleArea());
}

void HandleRepaintScrollBar::paintEvent(QPaintEvent *event) {
    QScrollBar::paintEvent(event);
    m_paintedHandle = handleArea();
}

} // namespace velmora
