#include "settings/ElidedLineEdit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace velmora {

namespace {

// The room QLineEdit keeps on either side of its text.
constexpr int kHorizontalMargin = 2;

} // namespace

ElidedLineEdit::ElidedLineEdit(const QString &text, Qt::TextElideMode mode, QWidget *parent)
    : QLineEdit(text, parent), m_mode(mode) {
    setReadOnly(true);
    setCursorPosition(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QRect ElidedLineEdit::textRect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
        .marginsRemoved(textMargins())
        .adjusted(kHorizontalMargin, 0, -kHorizontalMargin, 0);
}

QString ElidedLineEdit::shownText() const {
    if (hasFocus())
        return text();
    return fontMetrics().elidedText(text(), m_mode, textRect().width());
}

QSize ElidedLineEdit::sizeHint() const {
    // Room for the whole text where the layout has it.
    QSize hint = QLineEdit::sizeHint();
    const int chrome = width() - textRect().width();
    // Rounded up, with a pixel to spare: the ellipsis test compares
    // fractional advances.
    hint.setWidth(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1 + chrome);
    return hint;
}

QSize ElidedLineEdit::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…M")), QLineEdit::minimumSizeHint().height()};
}

void ElidedLineEdit::paintEvent(QPaintEvent *event) {
    const QString shown = shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(textRect(), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

} // namespace velmora
