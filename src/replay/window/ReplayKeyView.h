#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace velmora {

class Clock;

// Sees every key press of the replay window before any control does and
// offers it to the window's key handler, so the arrows and Delete work
// anywhere in the window, also while a note is being typed. It is an
// application event filter limited to the window of its anchor widget.
//
// A key press reaches Qt's controls in two steps: a ShortcutOverride (where a
// focused text field claims keys such as Ctrl+← for itself, before the menus'
// shortcuts) and then the KeyPress. The filter decides once per key press, at
// the first of the two it sees:
// - settings shown, or the focus outside the window's content (the toolbar):
//   the key passes;
// - a text control has the focus: only the plain arrows and the delete-still
//   key (Alt+Delete, which no desktop's text editing uses) are offered
//   (`isEditingText` true); every other key goes to the text control, except
//   the Day menu's Ctrl+← and Ctrl+→, which the text control may not claim so
//   the menu gets them;
// - otherwise every key is offered (`isEditingText` false).
// Tab and Shift+Tab are offered wherever the focus is in the window, so the
// window decides its reading order.
// A key the handler takes is consumed: no shortcut fires and no control sees
// it. Main thread only.
class ReplayKeyView : public QObject {
    Q_OBJECT
public:
    using OnKey = std::function<bool(const QKeyEvent &event, bool isEditingText)>;

    // Installs itself on the application until destroyed.
    ReplayKeyView(QWidget *anchor, const Clock &clock, OnKey onKey = {});
    ~ReplayKeyView() override;

    void setOnKey(OnKey onKey) { m_onKey = std::move(onKey); }

    // When the replay window last saw a key press, in monotonic seconds
    // (Clock::monotonicSeconds); 0 until the first. The note field reads it
    // to tell a focus loss by keyboard from one by mouse.
    static double lastKeyDownTimestamp();

    // Whether `widget` is a control that edits text.
    static bool isTextControl(const QWidget *widget);
    // Shift, Ctrl, Alt and Meta of the event; keypad and group flags dropped.
    static Qt::KeyboardModifiers significantModifiers(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Outcome {
        pass,         // the key goes on as usual
        consume,      // the handler took it
        toMenu,       // the application's shortcut wins over the text control
    };
    struct Decision {
        const QEvent *overrideEvent = nullptr;
        const QEvent *pressEvent = nullptr;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        Outcome outcome = Outcome::pass;
    };
    Outcome decide(QWidget *window, const QKeyEvent &event);
    bool matches(const QKeyEvent &event) const;

    QPointer<QWidget> m_anchor;
    const Clock &m_clock;
    OnKey m_onKey;
    std::optional<Decision> m_decision;
};

} // namespace velmora
