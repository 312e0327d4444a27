#pragma once

#include <QRect>
#include <QWidget>
#include <functional>

namespace velmora {

class CheckInChromeButton;

// The floating check-in window: frameless, always on top, a tool window
// that stays off the taskbar, shows on every desktop (a prompt follows the
// user to another one) and shows without taking the keyboard from the
// front window (it takes it only when the user clicks the card). Its
// background is transparent; only the hit box of its content takes the
// mouse (an input shape), so clicks beside the card reach the window below.
class CheckInPanel : public QWidget {
    Q_OBJECT
public:
    CheckInPanel();

    // Escape, whichever child has the keyboard.
    std::function<void()> onEscape;
    // After the window manager (or anyone) closed the window.
    std::function<void()> onClosed;

    // Lets the window take the keyboard from now on, and takes it.
    void acceptFocus();
    bool acceptsFocus() const { return !testAttribute(Qt::WA_ShowWithoutActivating); }
    // The window lets every click through from now on, while what it draws
    // keeps its shape.
    void ignoreMouse();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// The panel's content: limits the mouse to the visible card, sets the
// cursor, fires the chrome controls on press and turns a click anywhere on
// the card in the input phase into keyboard focus for the note field.
// Coordinates are the widget's own (origin top left).
class CheckInContainerView : public QWidget {
    Q_OBJECT
public:
    enum class CursorKind { arrow, iBeam, pointingHand };

    explicit CheckInContainerView(QWidget *parent = nullptr);

    // The part of the view (given its bounds) that takes the mouse.
    std::function<QRect(const QRect &)> hitBox = [](const QRect &bounds) { return bounds; };
    std::function<bool()> isInput = [] { return false; };
    // Focuses the note field; the flag says whether to put the caret at the end.
    std::function<void(bool)> focusField = [](bool) {};

    QRect currentHitBox() const { return hitBox ? hitBox(rect()) : QRect(); }
    // Re-reads the hit box and the phase: the window's input shape and the cursor.
    void refresh();

    CursorKind cursorKind(const QPoint &point) const;
    // Whether the click at `point` was taken to focus the note field.
    bool clickToFocus(const QPoint &point);

    // The first chrome control, depth first, whose rectangle holds `point`
    // (in the container's coordinates).
    CheckInChromeButton *chromeButtonAt(const QPoint &point) const;
    // Whether `view` or one of its parents below the container is a control.
    bool isInteractiveControl(const QWidget *view) const;
    // Whether `view` or one of its parents below the container is the note field.
    bool isTextInput(const QWidget *view) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The widget under `point` when it lies in the hit box.
    QWidget *hitAt(const QPoint &point) const;
};

} // namespace velmora
