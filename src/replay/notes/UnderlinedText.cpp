#include "replay/notes/UnderlinedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Draws a line under each laid-out line of `text` in `rect`, as the text is
// placed there (wrapped or not, aligned as given); lines cut off at the
// bottom get none.
void paintUnderlines(QWidget *widget, const QString &text, const QRectF &rect, Qt::Alignment alignment, bool wrap,
                     const QColor &color) {
    if (!color.isValid() || text.isEmpty() || rect.width() <= 0)
        return;
    QTextLayout layout(text, widget->font());
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(widget->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    double top = rect.top();
    if (alignment & Qt::AlignVCenter)
        top += (rect.height() - height) / 2;
    else if (alignment & Qt::AlignBottom)
        top += rect.height() - height;

    const QFontMetricsF metrics(widget->font());
    const double thickness = std::max(1.0, std::round(metrics.lineWidth()));
    QPainter painter(widget);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (top + line.y() + line.height() > rect.bottom() + 1)
            break;
        const QRectF natural = line.naturalTextRect();
        const double y = std::round(top + line.y() + line.ascent() + std::max(1.0, metrics.underlinePos()));
        painter.fillRect(QRectF(rect.left() + natural.left(), y, natural.width(), thickness), color);
    }
}

} // namespace

void UnderlinedLabel::setUnderlineColor(const QColor &color) {
    if (color == m_underline)
        return;
    m_underline = color;
    update();
}

void UnderlinedLabel::paintEvent(QPaintEvent *event) {
    QLabel::paintEvent(event);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    paintUnderlines(this, text(), r, QStyle::visualAlignment(layoutDirection(), alignment()), wordWrap(), m_underline);
}

void UnderlinedButton::setUnderlineColor(const QColor &color) {
    if (color == m_underline)
        return;
    m_underline = color;
    update();
}

void UnderlinedButton::paintEvent(QPaintEvent *event) {
    QPushButton::paintEvent(event);
    paintUnderlines(this, text(), contentsRect(), Qt::AlignCenter, false, m_underline);
}

} // namespace velmora
