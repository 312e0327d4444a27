#include "replay/notes/SlotNoteField.h"

#include "checkin/CheckInAnswerMerge.h"
#include "core/AltKeys.h"
#include "core/TimeTexts.h"
#include "model/AppModel.h"
#include "platform/Clock.h"
#include "platform/FocusRing.h"
#include "platform/RowBands.h"
#include "platform/Scheduler.h"
#include "replay/common/ReplayMotion.h"
#include "replay/common/SoftShadow.h"
#include "replay/session/DayReplaySession.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double hPad = SlotNoteField::horizontalPadding;
constexpr double vPad = 8;
constexpr double keyQuietSeconds = 0.5;

bool isTextControl(const QWidget *w) {
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

// The window's content: a main window's central widget, else the window.
QWidget *contentOf(QWidget *window) {
    if (auto *main = qobject_cast<QMainWindow *>(window))
        return main->centralWidget();
    return window;
}

} // namespace

// The text control inside the capsule: it reports Return, Escape and the
// loss of the focus to the field.
class SlotNoteField::Editor final : public QTextEdit {
public:
    explicit Editor(SlotNoteField *field) : QTextEdit(field), m_field(field) {}

protected:
    void keyPressEvent(QKeyEvent *event) override {
        // An Alt+letter that no menu took goes on unused, never into the note.
        if (typesUnderAlt(*event)) {
            event->ignore();
            return;
        }
        const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier));
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if ((isReturn && plain) || event->key() == Qt::Key_Escape) {
            if (!m_field->blocked()) {
                m_field->commitDraft(isReturn ? Commit::returnKey : Commit::escapeKey);
                event->accept();
                return;
            }
            // Ignored by the field: Return reaches the text control, whose
            // own submit commits; Escape goes on to the window.
            if (isReturn) {
                m_field->commitDraft(Commit::submit);
                event->accept();
                return;
            }
        }
        // Shift- or Alt-Return breaks the line.
        if (isReturn && !plain && !(event->modifiers() & Qt::ControlModifier)) {
            insertPlainText(QStringLiteral("\n"));
            event->accept();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override {
        QTextEdit::focusOutEvent(event);
        m_field->focusLost(event->reason());
    }
    void focusInEvent(QFocusEvent *event) override {
        QTextEdit::focusInEvent(event);
        m_field->followLook();
    }

private:
    SlotNoteField *m_field;
};

SlotNoteField::SlotNoteField(AppModel &model, DayReplaySession &session, Scheduler &scheduler, const Clock &clock,
                             Date day, Date slotStart, double maxWidth, Environment environment, QWidget *parent)
    : QWidget(parent), m_model(&model), m_session(&session), m_scheduler(scheduler), m_clock(clock),
      m_env(std::move(environment)), m_day(day), m_slotStart(slotStart), m_maxWidth(maxWidth) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true); // the hover and the I-beam follow the capsule, not its shadow
    m_editor = new Editor(this);
    m_editor->setObjectName(QStringLiteral("replay.slotNote"));
    m_editor->setAcceptRichText(false);
    m_editor->setPlaceholderText(placeholder);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setTabChangesFocus(true);
    m_editor->document()->setDocumentMargin(0);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    QFont font = m_editor->font();
    font.setPointSizeF(std::max(8.0, font.pointSizeF() * 0.85)); // the caption size
    font.setWeight(QFont::DemiBold);
    m_editor->setFont(font);
    // The capsule is always dark, whatever the desktop's scheme.
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 140));
    pal.setColor(QPalette::Highlight, QColor(255, 255, 255, 90));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    m_editor->setPalette(pal);
    m_focusEase = new ReplayAnimation(clock, scheduler, m_env.desktopPrefs.data(), this);
    m_hoverEase = new ReplayAnimation(clock, scheduler, m_env.desktopPrefs.data(), this);
    m_focusEase->jumpTo(0.0);
    m_hoverEase->jumpTo(0.0);
    connect(m_focusEase, &ReplayAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_hoverEase, &ReplayAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_editor->setAccessibleDescription(QStringLiteral(
        "Saved as you type. Up and Down Arrow move to the previous or next slot. Tab moves to the next control."));

    connect(m_editor, &QTextEdit::textChanged, this, &SlotNoteField::draftEdited);
    connect(&model, &AppModel::slotNotesChanged, this, &SlotNoteField::storedMaybeChanged);
    connect(&model, &AppModel::slotGrainChanged, this, &SlotNoteField::storedMaybeChanged);
    connect(&model, &AppModel::showsSettingsChanged, this, &SlotNoteField::flagsChanged);
    connect(&model, &AppModel::showsBreakdownChanged, this, &SlotNoteField::flagsChanged);
    connect(&session, &DayReplaySession::noteFocusRequestChanged, this, &SlotNoteField::handleFocusRequest);
    connect(&session, &DayReplaySession::slotIndexChanged, this, &SlotNoteField::currentSlotMaybeChanged);
    connect(&session, &DayReplaySession::segmentsChanged, this, &SlotNoteField::currentSlotMaybeChanged);

    m_editor->setEnabled(!model.showsSettings());
    if (auto seg = session.currentSegment())
        m_lastCurrentStart = seg->start;
    m_lastStored = stored();
    setDraft(m_lastStored);
    updateAccessibility();
    updateGeometryForText();
}

SlotNoteField::~SlotNoteField() = default;

// ------------------------------------------------------------------ storing

QString SlotNoteField::stored() const { return m_model ? m_model->slotNote(m_day, m_slotStart) : QString(); }

QString SlotNoteField::draft() const { return m_editor->toPlainText(); }

void SlotNoteField::setDraft(const QString &text) {
    if (draft() == text)
        return;
    m_editor->setPlainText(text); // textChanged stores it, as any change of the draft
    QTextCursor cursor = m_editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_editor->setTextCursor(cursor);
}

void SlotNoteField::draftEdited() {
    if (m_model)
        m_model->setSlotNote(draft(), m_day, m_slotStart, false);
    updateGeometryForText();
}

void SlotNoteField::storedMaybeChanged() {
    const QString now = stored();
    if (now == m_lastStored)
        return;
    m_lastStored = now;
    if (now != draft())
        setDraft(now);
}

void SlotNoteField::setSlot(Date day, Date slotStart) {
    if (day == m_day && slotStart == m_slotStart)
        return;
    // The draft was stored for the old slot as it was typed; the keyboard
    // never follows the field into another slot (losing it commits the draft
    // to the old slot).
    if (isFocused())
        m_editor->clearFocus();
    m_day = day;
    m_slotStart = slotStart;
    m_lastStored = stored();
    setDraft(m_lastStored);
    updateAccessibility();
}

void SlotNoteField::commitDraft(Commit cause) {
    if (!m_model)
        return;
    const QString merged = preferNonBlank(draft(), stored());
    if (cause == Commit::focusLoss && merged != draft())
        setDraft(merged);
    m_model->setSlotNote(merged, m_day, m_slotStart, true);
}

// ------------------------------------------------------------------ focus

bool SlotNoteField::blocked() const { return !m_model || m_model->showsSettings() || m_model->showsBreakdown(); }

bool SlotNoteField::screenReader() const { return m_env.screenReaderRunning && m_env.screenReaderRunning(); }

bool SlotNoteField::recentKeyDown() const {
    const double last = m_env.lastKeyDownTimestamp ? m_env.lastKeyDownTimestamp() : 0;
    return last > 0 && m_clock.monotonicSeconds() - last < keyQuietSeconds;
}

bool SlotNoteField::replayWindowKey() const {
    if (m_env.isReplayWindowKey)
        return m_env.isReplayWindowKey();
    const QWidget *active = QApplication::activeWindow();
    return active && active->objectName() == QStringLiteral("day-replay") && !QApplication::activeModalWidget();
}

bool SlotNoteField::isFocused() const { return m_editor->hasFocus(); }

bool SlotNoteField::isCurrentSlot() const {
    if (!m_session)
        return false;
    const auto seg = m_session->currentSegment();
    return seg && seg->start == m_slotStart;
}

void SlotNoteField::setFocused() {
    // A hidden field (a row out of view, kept for reuse) never takes the keyboard.
    if (blocked() || !isVisible())
        return;
    m_editor->setFocus(Qt::OtherFocusReason);
    followLook();
    m_caretTimer = m_scheduler.after(0, this, [this] { moveCaretToEnd(); });
}

void SlotNoteField::moveCaretToEnd() {
    if (blocked())
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !QApplication::activeWindow())
        return;
    if (auto *edit = qobject_cast<QTextEdit *>(focus)) {
        QTextCursor c = edit->textCursor();
        c.movePosition(QTextCursor::End);
        edit->setTextCursor(c);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        QTextCursor c = plain->textCursor();
        c.movePosition(QTextCursor::End);
        plain->setTextCursor(c);
    } else if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        line->setCursorPosition(static_cast<int>(line->text().size()));
    }
}

void SlotNoteField::handleFocusRequest() {
    if (!m_session)
        return;
    if (blocked()) {
        m_session->setNoteFocusRequest(std::nullopt); // dropped, not kept for later
        return;
    }
    // A field off screen (a hidden row kept for reuse) leaves the request
    // for its slot's field that comes on screen.
    if (!isVisible())
        return;
    const auto request = m_session->noteFocusRequest();
    if (request && *request == m_slotStart) {
        m_session->setNoteFocusRequest(std::nullopt);
        setFocused();
        return;
    }
    if (isCurrentSlot() && !isFocused() && !screenReader())
        setFocused();
}

void SlotNoteField::currentSlotMaybeChanged() {
    std::optional<Date> start;
    if (m_session)
        if (auto seg = m_session->currentSegment())
            start = seg->start;
    if (start == m_lastCurrentStart)
        return;
    m_lastCurrentStart = start;
    if (!blocked() && !screenReader() && isCurrentSlot())
        setFocused();
}

void SlotNoteField::flagsChanged() {
    if (!m_model)
        return;
    m_editor->setEnabled(!m_model->showsSettings());
    if (blocked()) {
        if (isFocused())
            m_editor->clearFocus();
        return;
    }
    if (isCurrentSlot() && !screenReader())
        m_refocusTimer = m_scheduler.after(0.1, this, [this] {
            // Everything is tested again: another slot may have been chosen meanwhile.
            if (!blocked() && !screenReader() && isCurrentSlot() && replayWindowKey())
                setFocused();
        });
}

void SlotNoteField::focusLost(Qt::FocusReason reason) {
    followLook();
    commitDraft(Commit::focusLoss);
    // The focus comes back only when something other than the keyboard took it.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        return;
    if (recentKeyDown())
        return;
    m_restoreTimer = m_scheduler.after(0.05, this, [this] { autoFocus(); });
}

void SlotNoteField::autoFocus() {
    if (blocked() || screenReader() || !replayWindowKey() || recentKeyDown() || !isCurrentSlot() || isFocused())
        return;
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window) {
        setFocused();
        return;
    }
    if (isTextControl(focus))
        return; // another text control holds the focus
    QWidget *content = contentOf(window);
    if (!content || focus == content || content->isAncestorOf(focus) || focus == window)
        setFocused();
}

// ------------------------------------------------------------------ look

void SlotNoteField::setContrastIncreased(bool increased) {
    m_contrast = increased;
    update();
}

void SlotNoteField::followLook() {
    const double focused = isFocused() ? 1 : 0;
    if (m_focusEase->endValue().toDouble() != focused)
        m_focusEase->start(focusAmount(), focused, easeOutCurve(), focusEaseMs);
    const double hovering = m_hovering ? 1 : 0;
    if (m_hoverEase->endValue().toDouble() != hovering)
        m_hoverEase->start(hoverAmount(), hovering, easeOutCurve(), hoverEaseMs);
    update();
}

double SlotNoteField::focusAmount() const { return m_focusEase->value().toDouble(); }

double SlotNoteField::hoverAmount() const { return m_hoverEase->value().toDouble(); }

namespace {

double mix(double from, double to, double amount) { return from + (to - from) * amount; }

} // namespace

// The first look that applies, from increased contrast over focused and
// hovering to the resting one; a focus or hover change moves between them.
double SlotNoteField::backgroundOpacity() const {
    if (m_contrast)
        return 0.88;
    return mix(mix(0.55, 0.63, hoverAmount()), 0.75, focusAmount());
}

double SlotNoteField::borderOpacity() const {
    if (m_contrast)
        return 0.9;
    return mix(mix(0.15, 0.28, hoverAmount()), 0.6, focusAmount());
}

double SlotNoteField::borderWidth() const { return m_contrast ? 1.5 : mix(1, 1.5, focusAmount()); }

double SlotNoteField::shadowOpacity() const { return mix(0.25, 0.4, focusAmount()); }

double SlotNoteField::shadowRadius() const { return mix(restingShadowRadius, focusedShadowRadius, focusAmount()); }

double SlotNoteField::shadowY() const { return mix(restingShadowY, focusedShadowY, focusAmount()); }

QMargins SlotNoteField::shadowMargins() {
    const int side = int(std::ceil(focusedShadowRadius));
    return QMargins(side, int(std::ceil(focusedShadowRadius - focusedShadowY)), side,
                    int(std::ceil(focusedShadowRadius + focusedShadowY)));
}

QRectF SlotNoteField::capsuleRect() const { return QRectF(rect().marginsRemoved(shadowMargins())); }

void SlotNoteField::setMaxWidth(double maxWidth) {
    if (maxWidth == m_maxWidth)
        return;
    m_maxWidth = maxWidth;
    updateGeometryForText();
}

QSize SlotNoteField::sizeHint() const {
    if (m_hint.isValid() && m_hintText == draft() && m_hintWidth == m_maxWidth)
        return m_hint;
    const QFontMetricsF fm(m_editor->font());
    const double line = fm.lineSpacing();
    const double textWidth = std::max(minimumWidth, m_maxWidth);
    // One line until the text could need more; then measure it laid out.
    double lines = 1;
    const QString text = draft();
    if (text.contains(QLatin1Char('\n')) || fm.horizontalAdvance(text) > textWidth) {
        QTextDocument probe;
        probe.setDefaultFont(m_editor->font());
        probe.setDocumentMargin(0);
        probe.setPlainText(text);
        probe.setTextWidth(textWidth);
        lines = std::clamp(std::round(probe.size().height() / line), 1.0, 3.0);
    }
    m_hintText = text;
    m_hintWidth = m_maxWidth;
    const QMargins m = shadowMargins();
    m_hint = QSize(static_cast<int>(std::ceil(textWidth + 2 * hPad)) + m.left() + m.right(),
                   static_cast<int>(std::ceil(lines * line + 2 * vPad)) + m.top() + m.bottom());
    return m_hint;
}

void SlotNoteField::updateGeometryForText() {
    const QSize hint = sizeHint();
    if (size() != hint)
        resize(hint);
    const QRect capsule = QRect(QPoint(), hint).marginsRemoved(shadowMargins());
    m_editor->setGeometry(capsule.adjusted(int(hPad), int(vPad), -int(hPad), -int(vPad)));
    updateGeometry();
}

void SlotNoteField::updateAccessibility() {
    m_editor->setAccessibleName(QStringLiteral("Note for ") + timeLabel(m_slotStart) + QStringLiteral(" slot"));
}

void SlotNoteField::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = capsuleRect();
    const double radius = r.height() / 2;
    // A blurred shadow under the capsule: stronger, wider and lower while
    // focused. Repainted with the carousel under it: in bands, so that no
    // fill waits on worker threads.
    const double w = borderWidth();
    paintInRowBands(p, QRectF(rect()), [&] {
        paintSoftShadow(p, r.translated(0, shadowY()), radius, shadowRadius(), shadowOpacity());
        p.setPen(Qt::NoPen);
        QColor fill(0, 0, 0);
        fill.setAlphaF(backgroundOpacity());
        p.setBrush(fill);
        p.drawRoundedRect(r, radius, radius);
        QColor border(255, 255, 255);
        border.setAlphaF(borderOpacity());
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(border, w));
        p.drawRoundedRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius - w / 2, radius - w / 2);
    });
    // The keyboard's mark just inside the border, fading with the focus look;
    // with increased contrast it is all that tells the focused field apart.
    paintFocusRing(p, r.adjusted(w, w, -w, -w), radius - w, palette(), m_contrast, focusAmount());
}

void SlotNoteField::mousePressEvent(QMouseEvent *event) {
    // A press on the shadow goes on to the card under it.
    if (!capsuleRect().contains(event->position())) {
        event->ignore();
        return;
    }
    setFocused();
    event->accept();
}

void SlotNoteField::mouseMoveEvent(QMouseEvent *event) {
    setHovering(capsuleRect().contains(event->position()));
    QWidget::mouseMoveEvent(event);
}

void SlotNoteField::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    setHovering(capsuleRect().contains(event->position()));
}

void SlotNoteField::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void SlotNoteField::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (hovering)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    followLook();
}

void SlotNoteField::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Each time the field comes on screen, also in a row the list hid and
    // now shows for another slot; not when its window is merely restored.
    if (event->spontaneous())
        return;
    setDraft(stored());
    handleFocusRequest();
}

} // namespace velmora
