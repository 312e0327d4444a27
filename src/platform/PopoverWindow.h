#pragma once

#include <QFrame>
#include <QPointer>

namespace velmora {

// A popover on this desktop: a frameless tool window over the window of the
// control it belongs to (its anchor). Qt's accessibility bridge leaves
// Qt::Popup windows out of what screen readers walk; a tool window is walked
// like any other window of ours, so everything in a popover can be found and
// used with one. It keeps a popover's manners:
// - a press anywhere else in our windows closes it; a press on the anchor is
//   taken as well, so the anchor's own toggle does not open it again at once;
// - Escape closes it, and so does the keyboard going to another program or
//   to a dialog;
// - the keyboard goes into it when it shows, and back to the anchor when it
//   closes while it had the keyboard.
class PopoverWindow : public QFrame {
    Q_OBJECT
public:
    explicit PopoverWindow(QWidget *parent = nullptr);
    ~PopoverWindow() override;

    // The control that opened it (the gear, the chip); its window becomes
    // the popover's parent.
    void setAnchor(QWidget *anchor);
    QWidget *anchor() const { return m_anchor; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool holds(const QWidget *widget) const;
    void closeUnlessActive();

    QPointer<QWidget> m_anchor;
    bool m_watching = false;
    bool m_returnFocus = true;
};

} // namespace velmora
