#include "checkin/CheckInPromptView.h"

#include "checkin/CheckInChromeButton.h"
#include "checkin/CheckInPanel.h"
#include "checkin/CheckInTextField.h"
#include "checkin/CheckInTokenReveal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace velmora {

namespace {

constexpr int pillWidth = 64;
constexpr int pillHeight = 32;
constexpr int dismissSide = 24;
constexpr int saveSide = 30;

// The translucent material of the pill and the card.
void paintMaterial(QPainter &p, const QPainterPath &shape, const QPalette &palette) {
    QColor fill = palette.color(QPalette::Window);
    fill.setAlphaF(0.94);
    QColor edge = palette.color(QPalette::WindowText);
    edge.setAlphaF(0.14);
    p.fillPath(shape, fill);
    p.setPen(QPen(edge, 1));
    p.drawPath(shape);
}

} // namespace

CheckInPromptView::CheckInPromptView(std::shared_ptr<CheckInPresentation> state, Scheduler &scheduler,
                                     std::function<void()> save, std::function<void()> dismiss,
                                     std::function<void()> revealFinished, QWidget *parent)
    : QWidget(parent), m_state(std::move(state)), m_scheduler(scheduler), m_save(std::move(save)),
      m_dismiss(std::move(dismiss)), m_revealFinished(std::move(revealFinished)), m_builtPhase(m_state->phase()) {
    setObjectName(QStringLiteral("checkin.panel"));
    setAccessibleName(m_state->title());
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_state.get(), &CheckInPresentation::phaseChanged, this, &CheckInPromptView::rebuild);
    connect(m_state.get(), &CheckInPresentation::titleChanged, this, &CheckInPromptView::titleChanged);
    connect(m_state.get(), &CheckInPresentation::visibleChanged, this, &CheckInPromptView::visibilityChanged);
    connect(m_state.get(), &CheckInPresentation::fieldHeightChanged, this, &CheckInPromptView::fieldHeightChanged);
    connect(m_state.get(), &CheckInPresentation::textChanged, this, [this] {
        if (m_field)
            m_field->syncText(m_state->text());
    });
    rebuild();
}

CheckInPromptView::~CheckInPromptView() = default;

void CheckInPromptView::rebuild() {
    const CheckInPresentation::Phase phase = m_state->phase();
    if (m_built && phase == m_builtPhase)
        return;
    m_built = true;
    m_builtPhase = phase;
    // The old bar goes at once: a reveal that is removed must not finish.
    delete m_card;

    auto *card = new QWidget(this);
    card->setAttribute(Qt::WA_TranslucentBackground);
    m_card = card;
    if (phase == CheckInPresentation::Phase::pill) {
        // The pill is decoration: nothing in it for accessibility.
        card->setAccessibleName(QString());
        card->setFixedSize(pillWidth, pillHeight);
        layoutBar();
        card->setVisible(m_state->visible());
        update();
        return;
    }

    const bool input = phase == CheckInPresentation::Phase::input;
    auto *column = new QVBoxLayout(card);
    column->setSpacing(6);
    column->setContentsMargins(16, input ? 10 : 8, 16, input ? 10 : 8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    if (input) {
        auto *label = new QLabel(card);
        label->setTextFormat(Qt::PlainText);
        label->setText(m_state->title());
        QFont font = label->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        label->setFont(font);
        label->setWordWrap(false);
        label->setAccessibleName(m_state->title());
        m_titleLabel = label;
        header->addWidget(label, 0, Qt::AlignVCenter);
    } else {
        auto finished = m_revealFinished;
        m_reveal = new CheckInTokenReveal(m_scheduler, m_state->title(), m_state->reduceMotion(),
                                          [finished] { if (finished) finished(); }, card);
        header->addWidget(m_reveal, 0, Qt::AlignVCenter);
    }
    header->addStretch(1);
    m_dismissButton = new CheckInChromeButton(QStringLiteral("checkin.dismiss"), CheckInChromeButton::Glyph::xmark,
                                              dismissSide, m_dismiss, card);
    m_dismissButton->setAccessibleName(QStringLiteral("Dismiss check-in"));
    header->addWidget(m_dismissButton, 0, Qt::AlignVCenter);
    column->addLayout(header);

    if (input) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *field = new CheckInTextField(m_scheduler, card);
        field->setPlaceholderText(QStringLiteral("Add a short note…"));
        field->setAccessibleName(m_state->title());
        field->setPlainText(m_state->text());
        field->setFixedHeight(int(std::lround(m_state->fieldHeight())));
        std::weak_ptr<CheckInPresentation> weakState = m_state;
        auto save = m_save;
        field->onEdited = [weakState](const QString &text) {
            if (auto state = weakState.lock())
                state->setText(text);
        };
        field->onSubmit = [weakState, save](const QString &text) {
            if (auto state = weakState.lock())
                state->setText(text);
            if (save)
                save();
        };
        field->currentHeight = [weakState] {
            auto state = weakState.lock();
            return state ? state->fieldHeight() : CheckInTextField::minimumHeight;
        };
        field->onHeight = [weakState](double height) {
            if (auto state = weakState.lock())
                state->setFieldHeight(height);
        };
        QPointer<CheckInTextField> weakField(field);
        m_state->setFieldString([weakField] { return weakField ? weakField->toPlainText() : QString(); });
        m_state->setHasField(true);
        m_field = field;

        auto *fieldBox = new QVBoxLayout;
        fieldBox->setContentsMargins(0, 0, 0, 5);
        fieldBox->addWidget(field);
        row->addLayout(fieldBox, 1);
        m_saveButton = new CheckInChromeButton(QStringLiteral("checkin.save"),
                                               CheckInChromeButton::Glyph::arrowUpCircle, saveSide, m_save, card);
        m_saveButton->setAccessibleName(QStringLiteral("Save note"));
        row->addWidget(m_saveButton, 0, Qt::AlignBottom);
        column->addLayout(row);
    }
    layoutBar();
    card->setVisible(m_state->visible());
    update();
}

QRect CheckInPromptView::barRect() const {
    return m_card ? m_card->geometry() : QRect();
}

QPainterPath CheckInPromptView::barShape() const {
    QPainterPath shape;
    const QRectF bar = QRectF(barRect());
    if (bar.isEmpty())
        return shape;
    const double radius = m_builtPhase == CheckInPresentation::Phase::pill
                              ? bar.height() / 2
                              : std::min<double>(cardRadius, bar.height() / 2);
    shape.addRoundedRect(bar, radius, radius);
    return shape;
}

void CheckInPromptView::layoutBar() {
    placeBar();
    // The window's shape follows the bar.
    if (auto *container = qobject_cast<CheckInContainerView *>(parentWidget()))
        container->refresh();
}

void CheckInPromptView::placeBar() {
    if (!m_card)
        return;
    const QRect inner = rect().adjusted(outerPadding, outerPadding, -outerPadding, -outerPadding);
    if (m_builtPhase == CheckInPresentation::Phase::pill) {
        m_card->setGeometry(inner.center().x() - pillWidth / 2 + 1, inner.bottom() + 1 - pillHeight, pillWidth,
                            pillHeight);
        return;
    }
    if (m_card->layout())
        m_card->layout()->activate();
    const int h = std::min(inner.height(), m_card->layout() ? m_card->layout()->sizeHint().height() : 0);
    m_card->setGeometry(inner.left(), inner.bottom() + 1 - h, inner.width(), h);
    if (m_field)
        m_field->measure();
}

void CheckInPromptView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutBar();
}

void CheckInPromptView::titleChanged() {
    const QString title = m_state->title();
    setAccessibleName(title);
    if (m_reveal)
        m_reveal->setTitle(title);
    if (m_titleLabel) {
        m_titleLabel->setText(title);
        m_titleLabel->setAccessibleName(title);
    }
    if (m_field)
        m_field->setAccessibleName(title);
}

void CheckInPromptView::visibilityChanged() {
    if (m_card)
        m_card->setVisible(m_state->visible());
    update();
}

void CheckInPromptView::fieldHeightChanged() {
    if (!m_field)
        return;
    m_field->setFixedHeight(int(std::lround(m_state->fieldHeight())));
    layoutBar();
    update();
}

void CheckInPromptView::paintEvent(QPaintEvent *) {
    if (!m_card || !m_state->visible())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    if (m_builtPhase == CheckInPresentation::Phase::pill) {
        shape.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
        paintMaterial(p, shape, palette());
        // The pill's glyph: a small speech bubble, drawn rather than taken
        // from an icon theme that may not have it.
        const QPointF c = bar.center();
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(c.x() - 8, c.y() - 6, 16, 11), 4, 4);
        bubble.moveTo(c.x() - 3, c.y() + 5);
        bubble.lineTo(c.x() - 5, c.y() + 8.5);
        bubble.lineTo(c.x() + 1, c.y() + 5);
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(0.6);
        p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(bubble);
        return;
    }
    const double radius = std::min<double>(cardRadius, bar.height() / 2);
    shape.addRoundedRect(bar, radius, radius);
    paintMaterial(p, shape, palette());
}

} // namespace velmora
