#pragma once

#include <QLabel>

namespace velmora {

// A one-line label that shortens its text with an ellipsis to fit its width
// (in the middle or at the end); the whole text stays its accessible text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent = nullptr);
    const QString &fullText() const { return m_text; }
    void setFullText(const QString &text);
    // Wide enough for the whole text; it may be given less.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_text;
    Qt::TextElideMode m_mode;
};

// Caption size and the secondary colour, as the second line of a list row.
void makeSecondaryCaption(QLabel *label);

} // namespace velmora
