#pragma once

#include "platform/Scheduler.h"

#include <QPlainTextEdit>
#include <functional>
#include <memory>

namespace velmora {

// The note field of the check-in prompt: plain text that grows with its
// content from 20 to 120 pixels, saves on Return, takes a line break on
// Shift+Return or Alt+Return, and shows a thin overlay knob only while the
// text overflows the full-height field, and then only for a moment after
// wheel input. Main thread only.
class CheckInTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr double minimumHeight = 20;
    static constexpr double maximumHeight = 120;
    static constexpr double knobHideDelay = 0.9;

    CheckInTextField(Scheduler &scheduler, QWidget *parent = nullptr);
    ~CheckInTextField() override;

    // Called with the whole text, untrimmed, when the user presses Return.
    std::function<void(const QString &)> onSubmit;
    // Called after each user edit with the new text.
    std::function<void(const QString &)> onEdited;
    // Called with the height the field wants when it differs from
    // `currentHeight` by more than half a pixel.
    std::function<void(double)> onHeight;
    // The height the field has now (the prompt's bound value).
    std::function<double()> currentHeight;

    // The laid-out text's height, one pixel of inset above and below included.
    double contentHeight() const;
    // contentHeight rounded up to a whole pixel, within 20 ... 120.
    double targetHeight() const;
    // Takes a text from outside, unless the user is editing (the field has
    // the keyboard, or an input method is composing).
    void syncText(const QString &text);

    bool allowsKnob() const { return m_allowsKnob; }
    bool knobRevealed() const { return m_knobRevealed; }
    bool isComposing() const { return m_composing; }

    // Recomputes whether the knob may show and asks for the fitting height.
    void measure();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The placeholder made readable on the card whatever the desktop behind.
    void followPalette();
    void updateScroller();
    void setAllowsKnob(bool allows);
    void userEdited();

    Scheduler &m_scheduler;
    bool m_allowsKnob = false;
    bool m_knobRevealed = false;
    bool m_composing = false;
    bool m_followingPalette = false;
    bool m_syncing = false;
    std::unique_ptr<TimerHandle> m_hideWork;
};

} // namespace velmora
