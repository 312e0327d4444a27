#pragma once

#include <QAbstractButton>
#include <functional>

namespace velmora {

// One of the prompt's two controls (dismiss, save): a small square that
// draws its glyph and fires its action on mouse press, not on release, so
// the first click on a panel that does not have the keyboard takes effect at
// once. Accessibility sees a button named after the control.
class CheckInChromeButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Glyph { xmark, arrowUpCircle };

    explicit CheckInChromeButton(QWidget *parent = nullptr);
    CheckInChromeButton(const QString &chromeId, Glyph glyph, int side, std::function<void()> action,
                        QWidget *parent = nullptr);

    QString chromeId() const { return objectName(); }
    void setChromeId(const QString &id) { setObjectName(id); }
    void setAction(std::function<void()> action);
    // Runs the action; the panel calls this too when it finds the control
    // under a press.
    void fire();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    std::function<void()> m_action = [] {};
    Glyph m_glyph = Glyph::xmark;
    int m_side = 24;
};

} // namespace velmora
