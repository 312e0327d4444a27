#include "settings/ElidedLabel.h"

#include "settings/ReadableText.h"

#include <QFontMetricsF>

#include <cmath>

namespace velmora {

ElidedLabel::ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent)
    : QLabel(text, parent), m_text(text), m_mode(mode) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    setText(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Rounded up, with a pixel to spare: the ellipsis test compares
    // fractional advances, so a width rounded down cuts the whole text.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 1;
    return {text + 2 * margin() + margins.left() + margins.right(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(m_text, m_mode, width());
    if (shown != text())
        setText(shown);
}

void makeSecondaryCaption(QLabel *label) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    makeSecondaryText(label);
}

} // namespace velmora
