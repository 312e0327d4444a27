#include "checkin/PanelCheckInPresenter.h"

#include "checkin/CheckInPanel.h"
#include "checkin/CheckInPromptView.h"
#include "checkin/CheckInTextField.h"
#include "platform/Clock.h"
#include "platform/Displays.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Tells of every key and input-method event the application delivers, with
// its receiver; lets every event pass.
class KeyWatch final : public QObject {
public:
    explicit KeyWatch(std::function<void(QObject *)> onKey) : m_onKey(std::move(onKey)) {
        if (qApp)
            qApp->installEventFilter(this);
    }
    ~KeyWatch() override {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod)
            m_onKey(watched);
        return false;
    }

private:
    std::function<void(QObject *)> m_onKey;
};

} // namespace

PanelCheckInPresenter::PanelCheckInPresenter(Clock &clock, Scheduler &scheduler, Displays &displays,
                                             std::function<bool()> reduceMotion)
    : m_clock(clock), m_scheduler(scheduler), m_displays(displays), m_reduceMotion(std::move(reduceMotion)),
      m_context(std::make_unique<QObject>()) {
    m_keyWatch = std::make_unique<KeyWatch>([this](QObject *receiver) {
        const auto *widget = qobject_cast<const QWidget *>(receiver);
        if (widget && m_panel && widget->window() == m_panel)
            m_lastKeyAt = m_clock.monotonicSeconds();
    });
}

PanelCheckInPresenter::PanelCheckInPresenter(const Platform &platform, std::function<bool()> reduceMotion)
    : PanelCheckInPresenter(*platform.clock, *platform.scheduler, *platform.displays, std::move(reduceMotion)) {}

PanelCheckInPresenter::~PanelCheckInPresenter() {
    m_entranceTask.reset();
    m_hideTask.reset();
    m_typingWait.reset();
    m_onGone = nullptr;
    releasePanel();
}

QSize PanelCheckInPresenter::panelSize(double titleWidth, double visibleWidth) {
    const double width = std::min(std::max(visibleWidth - 32, 1.0), std::max(480.0, std::ceil(titleWidth) + 80));
    return {int(width), panelHeight};
}

double PanelCheckInPresenter::titleWidth(const QString &title) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return QFontMetricsF(font).horizontalAdvance(title);
}

QRect PanelCheckInPresenter::hitBox(CheckInPresentation::Phase phase, double fieldHeight, const QSize &bounds) {
    const int w = bounds.width();
    const int h = bounds.height();
    switch (phase) {
    case CheckInPresentation::Phase::pill:
        return {(w - 72) / 2, h - 44, 72, 44};
    case CheckInPresentation::Phase::question:
        return {0, h - 56, w, 56};
    case CheckInPresentation::Phase::input: {
        const int tall = std::min(h, int(std::ceil(fieldHeight + 76)));
        return {0, h - tall, w, tall};
    }
    }
    return {};
}

QRect PanelCheckInPresenter::currentHitBox(const QRect &bounds) const {
    if (!m_presentation)
        return {};
    return hitBox(m_presentation->phase(), m_presentation->fieldHeight(), bounds.size());
}

void PanelCheckInPresenter::releasePanel() {
    if (!m_panel)
        return;
    m_panel->hide();
    // The old panel may be running this very call from its own key handler
    // (Return saves, Escape dismisses): it goes once that event is over.
    m_panel->deleteLater();
    m_panel = nullptr;
    m_container = nullptr;
}

void PanelCheckInPresenter::show(const FocusCheckInController::Prompt &prompt,
                                 std::function<void(const QString &)> onSave, std::function<void()> onDismiss) {
    m_entranceTask.reset();
    // A panel still on its way out goes now, handing over what it holds.
    finishLeaving();
    m_hideTask.reset();
    if (m_panel)
        m_panel->hide();

    const QList<Screen> screens = m_displays.screens();
    if (screens.isEmpty())
        return;
    const QRectF visible = visibleFrame(screens.first(), m_displays.workArea());
    const bool reduceMotion = m_reduceMotion && m_reduceMotion();

    auto presentation = std::make_shared<CheckInPresentation>(prompt.title, reduceMotion);
    releasePanel();
    m_presentation = presentation;
    m_closedByUser = false;
    m_lastKeyAt = -1e300;

    const QSize size = panelSize(titleWidth(prompt.title), visible.width());
    const QPoint origin(int(std::round(visible.center().x() - size.width() / 2.0)),
                        int(std::round(visible.y() + visible.height() - bottomMargin - size.height())));

    QPointer<QObject> alive(m_context.get());
    std::weak_ptr<CheckInPresentation> weak = presentation;
    // A prompt already taken away, still there while the user typed into
    // it, goes at once: saved, with what was typed; dismissed, without, and
    // told as dismissed so that its question does not come back.
    auto save = [this, alive, onSave, presentation]() {
        const bool current = alive && m_presentation == presentation;
        if (current && m_onGone) {
            leaveNow();
            return;
        }
        if (current)
            m_closedByUser = true;
        if (onSave)
            onSave(presentation->currentText());
    };
    auto dismiss = [this, alive, weak, onDismiss]() {
        const auto p = weak.lock();
        if (alive && p && p == m_presentation) {
            m_closedByUser = true;
            if (std::exchange(m_onGone, nullptr))
                leaveNow();
        }
        if (onDismiss)
            onDismiss();
    };
    auto revealFinished = [this, alive, weak]() {
        if (auto p = weak.lock(); alive && p)
            finishReveal(p.get());
    };

    auto *panel = new CheckInPanel;
    panel->setAccessibleName(prompt.title);
    panel->onEscape = dismiss;
    // Closed by the window manager: dismissed, with what was typed kept as
    // the answer.
    panel->onClosed = [this, alive, weak, save, dismiss]() {
        const auto p = weak.lock();
        if (!alive || !p || p != m_presentation)
            return;
        if (p->currentText().trimmed().isEmpty())
            dismiss();
        else
            save();
    };
    auto *container = new CheckInContainerView(panel);
    auto *rootLayout = new QVBoxLayout(panel);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->addWidget(container);
    // Whether the panel can fade is decided as it shows: a compositing
    // manager may have come or gone since the last prompt.
    auto *view = new CheckInPromptView(presentation, m_clock, m_scheduler, m_displays.compositingManagerRuns(), save,
                                       dismiss, revealFinished, container);
    auto *containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(view);

    container->hitBox = [this, alive](const QRect &bounds) { return alive ? currentHitBox(bounds) : QRect(); };
    container->isInput = [this, alive, weak]() {
        const auto p = weak.lock();
        return alive && p && p->phase() == CheckInPresentation::Phase::input;
    };
    container->focusField = [this, alive](bool moveCaretToEnd) {
        if (alive)
            focusNoteField(moveCaretToEnd);
    };
    // The hit box of the input phase follows the note field's height.
    QObject::connect(presentation.get(), &CheckInPresentation::fieldHeightChanged, container,
                     &CheckInContainerView::refresh);

    m_panel = panel;
    m_container = container;
    panel->setGeometry(QRect(origin, size));
    panel->setFixedSize(size);
    container->refresh();
    panel->show();

    m_entranceTask = m_scheduler.after(0, m_context.get(), [this, weak] { runEntrance(weak); });
}

void PanelCheckInPresenter::runEntrance(std::weak_ptr<CheckInPresentation> weak) {
    const auto presentation = weak.lock();
    if (!presentation || presentation != m_presentation)
        return;
    presentation->setVisible(true);
    if (presentation->reduceMotion())
        return;
    m_entranceTask = m_scheduler.after(entranceDelay, m_context.get(), [this, weak] {
        const auto p = weak.lock();
        if (p && p == m_presentation && p->visible())
            setPhase(*p, CheckInPresentation::Phase::question);
    });
}

void PanelCheckInPresenter::finishReveal(CheckInPresentation *presentation) {
    if (presentation && presentation == m_presentation.get() && presentation->visible())
        setPhase(*presentation, CheckInPresentation::Phase::input);
}

void PanelCheckInPresenter::setPhase(CheckInPresentation &presentation, CheckInPresentation::Phase phase) {
    presentation.setPhase(phase);
    if (m_container)
        m_container->refresh();
}

void PanelCheckInPresenter::focusNoteField(bool moveCaretToEnd) {
    if (!m_panel)
        return;
    auto *field = m_panel->findChild<CheckInTextField *>();
    if (!field)
        return;
    m_panel->acceptFocus();
    field->setFocus(Qt::MouseFocusReason);
    if (moveCaretToEnd) {
        QTextCursor cursor = field->textCursor();
        cursor.movePosition(QTextCursor::End);
        field->setTextCursor(cursor);
    }
}

bool PanelCheckInPresenter::isBeingTyped() const {
    return m_panel && m_panel->isActiveWindow() && m_clock.monotonicSeconds() - m_lastKeyAt < typingPause;
}

bool PanelCheckInPresenter::holdsInput() const {
    if (!m_panel || !m_presentation)
        return false;
    if (m_onGone)
        return true;
    return m_presentation->visible() && (m_panel->isActiveWindow() || !m_presentation->currentText().isEmpty());
}

void PanelCheckInPresenter::hide(std::function<void(const QString &)> onGone) {
    m_entranceTask.reset();
    m_hideTask.reset();
    m_typingWait.reset();
    if (!m_panel || !m_presentation)
        return;
    if (!m_closedByUser && onGone)
        m_onGone = std::move(onGone);
    if (m_onGone) {
        leaveAfterTyping();
        return;
    }
    fadeOut();
}

void PanelCheckInPresenter::leaveAfterTyping() {
    if (!isBeingTyped()) {
        fadeOut();
        return;
    }
    // The keyboard stays here until the user's last key: a panel gone in
    // the middle of a word would send the rest of it to the window behind.
    const double wait = typingPause - (m_clock.monotonicSeconds() - m_lastKeyAt);
    m_typingWait = m_scheduler.after(std::max(wait, 0.0), m_context.get(), [this] { leaveAfterTyping(); });
}

void PanelCheckInPresenter::fadeOut() {
    m_typingWait.reset();
    m_panel->ignoreMouse();
    m_presentation->setReduceMotion(m_reduceMotion && m_reduceMotion());
    m_presentation->setVisible(false);
    QPointer<CheckInPanel> panel = m_panel;
    m_hideTask = m_scheduler.after(CheckInPresentation::fadeSeconds, m_context.get(), [this, panel] {
        if (panel)
            panel->hide();
        // Read as the keyboard leaves it: a key in the fade went into it too.
        finishLeaving();
    });
}

void PanelCheckInPresenter::leaveNow() {
    m_typingWait.reset();
    if (!m_hideTask || !m_hideTask->isActive())
        fadeOut();
}

void PanelCheckInPresenter::finishLeaving() {
    m_typingWait.reset();
    if (std::function<void(const QString &)> onGone = std::exchange(m_onGone, nullptr))
        onGone(m_presentation ? m_presentation->currentText() : QString());
}

void PanelCheckInPresenter::setTitle(const QString &title) {
    if (!m_presentation || !m_presentation->visible())
        return;
    m_presentation->setTitle(title);
    if (m_panel)
        m_panel->setAccessibleName(m_presentation->title());
}

} // namespace velmora
