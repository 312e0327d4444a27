#include "replay/window/ReplayKeyView.h"

#include "model/AppModel.h"
#include "replay/window/DayReplayView.h"
#include "platform/Clock.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace velmora {

namespace {

double s_lastKeyDownTimestamp = 0;

bool isArrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

// Tab and Shift+Tab (which some keyboards send as Backtab).
bool isFocusKey(const QKeyEvent &event) {
    const Qt::KeyboardModifiers mods = ReplayKeyView::significantModifiers(event);
    return (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab)
           && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
}

// The window's content: what lies outside it (the toolbar, the menu bar)
// keeps its keys.
QWidget *contentOf(QWidget *window) {
    if (auto *main = qobject_cast<QMainWindow *>(window))
        if (QWidget *central = main->centralWidget())
            return central;
    return window;
}

// The Day menu's previous and next day keys reach the menu even from a note.
bool isDayMenuKey(const QKeyEvent &event) {
    return (event.key() == Qt::Key_Left || event.key() == Qt::Key_Right) &&
           ReplayKeyView::significantModifiers(event) == Qt::ControlModifier;
}

} // namespace

ReplayKeyView::ReplayKeyView(QWidget *anchor, const Clock &clock, OnKey onKey)
    : QObject(anchor), m_anchor(anchor), m_clock(clock), m_onKey(std::move(onKey)) {
    qApp->installEventFilter(this);
}

ReplayKeyView::~ReplayKeyView() {
    if (qApp)
        qApp->removeEventFilter(this);
}

double ReplayKeyView::lastKeyDownTimestamp() { return s_lastKeyDownTimestamp; }

bool ReplayKeyView::isTextControl(const QWidget *widget) {
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

Qt::KeyboardModifiers ReplayKeyView::significantModifiers(const QKeyEvent &event) {
    return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool ReplayKeyView::matches(const QKeyEvent &event) const {
    return m_decision && m_decision->key == event.key() && m_decision->modifiers == event.modifiers();
}

ReplayKeyView::Outcome ReplayKeyView::decide(QWidget *window, const QKeyEvent &event) {
    s_lastKeyDownTimestamp = m_clock.monotonicSeconds();
    if (showsSettingsMirror)
        return Outcome::pass;
    QWidget *focus = window->focusWidget();
    // Tab and Shift+Tab move through the whole window, the toolbar and a
    // note being typed included.
    if (isFocusKey(event))
        return m_onKey && m_onKey(event, isTextControl(focus)) ? Outcome::consume : Outcome::pass;
    QWidget *content = contentOf(window);
    if (focus && focus != content && !content->isAncestorOf(focus))
        return Outcome::pass;
    bool editing = false;
    if (isTextControl(focus)) {
        const Qt::KeyboardModifiers mods = significantModifiers(event);
        const bool offered = (isArrow(event.key()) && mods == Qt::NoModifier) || DayReplayView::isDeleteStillKey(event);
        if (!offered)
            return isDayMenuKey(event) ? Outcome::toMenu : Outcome::pass;
        editing = true;
    }
    if (!m_onKey)
        return Outcome::pass;
    return m_onKey(event, editing) ? Outcome::consume : Outcome::pass;
}

bool ReplayKeyView::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_anchor)
        return false;
    QWidget *window = m_anchor->window();
    if (window == m_anchor || widget->window() != window)
        return false;
    // A key handed to the menu bar is the menu bar's: an open menu passes
    // it the arrows that go on to the menu beside it.
    if (qobject_cast<QMenuBar *>(widget))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);

    if (type == QEvent::KeyRelease) {
        if (matches(*key))
            m_decision.reset();
        return false;
    }

    // Qt hands one event up the parent chain while nobody accepts it; a
    // key press is decided once, at the first event that shows it.
    if (type == QEvent::ShortcutOverride) {
        if (!(m_decision && m_decision->overrideEvent == event && !m_decision->pressEvent && matches(*key))) {
            Decision d{event, nullptr, key->key(), key->modifiers(), Outcome::pass};
            m_decision = d;
            m_decision->outcome = decide(window, *key);
        }
        switch (m_decision->outcome) {
        case Outcome::consume:
            key->accept(); // no shortcut; the key press that follows is dropped
            return true;
        case Outcome::toMenu:
            key->ignore(); // the text control never claims it
            return true;
        case Outcome::pass:
            return false;
        }
        return false;
    }

    // KeyPress
    const bool known = m_decision && matches(*key) &&
                       (m_decision->pressEvent == event || (!m_decision->pressEvent && m_decision->overrideEvent));
    if (!known) {
        Decision d{nullptr, event, key->key(), key->modifiers(), Outcome::pass};
        m_decision = d;
        m_decision->outcome = decide(window, *key);
    }
    m_decision->pressEvent = event;
    if (m_decision->outcome == Outcome::consume) {
        key->accept();
        return true;
    }
    return false;
}

} // namespace velmora
