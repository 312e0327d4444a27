#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>

namespace velmora {

// Text of the notes pane underlined in a colour of its own (a style sheet's
// underline takes the text's colour). No colour: no underline.
class UnderlinedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setUnderlineColor(const QColor &color);
    QColor underlineColor() const { return m_underline; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_underline;
};

// A flat button whose one-line title is underlined the same way.
class UnderlinedButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    void setUnderlineColor(const QColor &color);
    QColor underlineColor() const { return m_underline; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_underline;
};

} // namespace velmora
