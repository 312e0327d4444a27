#pragma once

#include <QLineEdit>

namespace velmora {

// A read-only one-line field for a text the user may select and copy, such
// as a path. Too long for its width, it shows the text shortened with an
// ellipsis (in the middle or at the end) until it takes the focus; then it
// shows the whole text, scrolled as the selection moves. Its text and its
// accessible value are always the whole text.
class ElidedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    ElidedLineEdit(const QString &text, Qt::TextElideMode mode, QWidget *parent = nullptr);

    // What the field shows now.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;

    Qt::TextElideMode m_mode;
};

} // namespace velmora
