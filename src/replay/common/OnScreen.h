#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velmora {

// Whether what `widget` draws can be seen: it is shown and its window is not
// minimised. Qt keeps a minimised window's widgets visible (isVisible), and
// sends them a spontaneous show event when the window is restored: the place
// to start what was left undone meanwhile.
inline bool isOnScreen(const QWidget &widget) { return widget.isVisible() && !widget.window()->isMinimized(); }

// Whether `widget`'s window is out of sight for now: minimised, or shown and
// hidden since. A window never shown is not: views built and read without
// one keep their layout current.
bool windowPutAway(const QWidget &widget);

// Lets a view put off its layout and drawing while its window is put away
// (windowPutAway) and do it once when the window can be seen again, so the
// restored window shows what it would have shown had it stayed open. The
// models it shows stay current meanwhile; only the view waits.
class PutAwayWindowWatch : public QObject {
    Q_OBJECT
public:
    explicit PutAwayWindowWatch(QWidget &view);

    // True while the view's window is put away; `cameBack` then follows once
    // the window can be seen again.
    bool putOff();

Q_SIGNALS:
    void cameBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_view;
    QPointer<QWidget> m_window;
    bool m_waiting = false;
};

} // namespace velmora
