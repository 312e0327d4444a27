#include "checkin/CheckInTextField.h"

#include "checkin/CheckInPanel.h"
#include "checkin/CheckInPromptView.h"
#include "core/DesktopPalette.h"
#include "core/TextContrast.h"
#include "core/AltKeys.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>
#include <cmath>

namespace velmora {

CheckInTextField::CheckInTextField(Scheduler &scheduler, QWidget *parent)
    : QPlainTextEdit(parent), m_scheduler(scheduler) {
    setObjectName(QStringLiteral("checkin.field"));
    QFont font = this->font();
    font.setPixelSize(15);
    setFont(font);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    document()->setDocumentMargin(0);
    setViewportMargins(0, 1, 0, 1);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The knob is drawn over the text by this field; a real scroll bar would
    // take width from it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    setMinimumHeight(int(minimumHeight));
    connect(this, &QPlainTextEdit::textChanged, this, &CheckInTextField::userEdited);
    followPalette();
}

void CheckInTextField::changeEvent(QEvent *event) {
    QPlainTextEdit::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && !m_followingPalette)
        followPalette();
}

void CheckInTextField::followPalette() {
    // The card lets a little of the desktop through: the placeholder reads on
    // it over a black desktop behind a light card and over a white one behind
    // a dark card. Made from the palette the field inherits, so it follows a
    // change of the scheme.
    m_followingPalette = true;
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    QColor material = inherited.color(QPalette::Window);
    material.setAlphaF(CheckInPromptView::materialOpacity);
    const QColor card = composited(material, isDarkPalette(inherited) ? Qt::white : Qt::black);
    QPalette own = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        own.setColor(group, QPalette::PlaceholderText,
                     readableOn(inherited.color(group, QPalette::PlaceholderText), card,
                                inherited.color(group, QPalette::Text)));
    setPalette(own);
    m_followingPalette = false;
}

CheckInTextField::~CheckInTextField() = default;

double CheckInTextField::contentHeight() const {
    double height = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        height += blockBoundingRect(block).height();
    return height + 2;
}

double CheckInTextField::targetHeight() const {
    return std::clamp(std::ceil(contentHeight()), minimumHeight, maximumHeight);
}

void CheckInTextField::syncText(const QString &text) {
    if (text == toPlainText() || m_composing || hasFocus())
        return;
    m_syncing = true;
    setPlainText(text);
    m_syncing = false;
    measure();
}

void CheckInTextField::userEdited() {
    if (m_syncing)
        return;
    if (onEdited)
        onEdited(toPlainText());
    viewport()->update();
    measure();
}

void CheckInTextField::measure() {
    if (width() <= 0)
        return;
    updateScroller();
    const double target = targetHeight();
    const double current = currentHeight ? currentHeight() : double(height());
    if (std::abs(current - target) > 0.5 && onHeight)
        onHeight(target);
}

void CheckInTextField::updateScroller() {
    const double current = std::max(currentHeight ? currentHeight() : double(height()),
                                    double(viewport()->height() + 2));
    const double shown = std::max(targetHeight(), current);
    setAllowsKnob(shown >= maximumHeight - 0.5 && contentHeight() > shown + 0.5);
}

void CheckInTextField::setAllowsKnob(bool allows) {
    if (allows == m_allowsKnob && allows)
        return;
    m_allowsKnob = allows;
    if (!allows) {
        m_knobRevealed = false;
        m_hideWork.reset();
        verticalScrollBar()->setValue(0);
    }
    viewport()->update();
}

void CheckInTextField::keyPressEvent(QKeyEvent *event) {
    // Alt with a letter never types it into the answer.
    if (typesUnderAlt(*event)) {
        event->ignore();
        return;
    }
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    // While an input method composes, Return belongs to it: it commits the
    // composition through its own event and nothing is saved.
    if (m_composing)
        return;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) {
        // A paragraph break, so the text reads back with a plain "\n".
        textCursor().insertBlock();
        ensureCursorVisible();
        return;
    }
    if (auto submit = onSubmit)
        submit(toPlainText());
}

void CheckInTextField::inputMethodEvent(QInputMethodEvent *event) {
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void CheckInTextField::mousePressEvent(QMouseEvent *event) {
    // The panel shows without the keyboard; a click on the field asks for it.
    if (auto *panel = qobject_cast<CheckInPanel *>(window()))
        panel->acceptFocus();
    setFocus(Qt::MouseFocusReason);
    QPlainTextEdit::mousePressEvent(event);
}

void CheckInTextField::wheelEvent(QWheelEvent *event) {
    QPlainTextEdit::wheelEvent(event);
    if (!m_allowsKnob)
        return;
    m_knobRevealed = true;
    viewport()->update();
    m_hideWork = m_scheduler.after(knobHideDelay, this, [this] {
        m_knobRevealed = false;
        viewport()->update();
    });
}

void CheckInTextField::paintEvent(QPaintEvent *event) {
    QPlainTextEdit::paintEvent(event);
    if (!m_allowsKnob || !m_knobRevealed)
        return;
    const QScrollBar *bar = verticalScrollBar();
    const int range = bar->maximum() - bar->minimum();
    if (range <= 0)
        return;
    const double viewHeight = viewport()->height();
    const double knobHeight = std::max(16.0, viewHeight * bar->pageStep() / double(range + bar->pageStep()));
    const double top = (viewHeight - knobHeight) * (bar->value() - bar->minimum()) / range;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette().color(QPalette::Text);
    ink.setAlphaF(0.35);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(viewport()->width() - 6, top + 1, 4, knobHeight - 2), 2, 2);
}

void CheckInTextField::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    measure();
}

} // namespace velmora
