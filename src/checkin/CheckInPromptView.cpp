#include "checkin/CheckInPromptView.h"

#include "checkin/CheckInChromeButton.h"
#include "checkin/CheckInPanel.h"
#include "checkin/CheckInTextField.h"
#include "checkin/CheckInTokenReveal.h"
#include "core/ScheduledAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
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
    fill.setAlphaF(CheckInPromptView::materialOpacity);
    QColor edge = palette.color(QPalette::WindowText);
    edge.setAlphaF(0.14);
    p.fillPath(shape, fill);
    p.setPen(QPen(edge, 1));
    p.drawPath(shape);
}

// The note row: its content drawn a few pixels below the place the card's
// layout gives it while it rises into view.
class RisingRow : public QWidget {
public:
    explicit RisingRow(QWidget *parent) : QWidget(parent), m_content(new QWidget(this)) {}
    QWidget *content() const { return m_content; }
    void setRise(int pixels) {
        m_rise = pixels;
        place();
    }
    QSize sizeHint() const override { return m_content->sizeHint(); }
    QSize minimumSizeHint() const override { return m_content->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        place();
    }
    bool event(QEvent *event) override {
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QWidget::event(event);
    }
    void childEvent(QChildEvent *event) override {
        QWidget::childEvent(event);
        if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildAdded)
            updateGeometry();
    }

private:
    void place() { m_content->setGeometry(0, m_rise, width(), height()); }

    QWidget *m_content;
    int m_rise = 0;
};

QRectF lerp(const QRectF &a, const QRectF &b, double t) {
    return {a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
            a.height() + (b.height() - a.height()) * t};
}

} // namespace

CheckInPromptView::CheckInPromptView(std::shared_ptr<CheckInPresentation> state, Clock &clock, Scheduler &scheduler,
                                     bool compositing, std::function<void()> save, std::function<void()> dismiss,
                                     std::function<void()> revealFinished, QWidget *parent)
    : QWidget(parent), m_state(std::move(state)), m_clock(clock), m_scheduler(scheduler),
      m_compositing(compositing), m_save(std::move(save)), m_dismiss(std::move(dismiss)),
      m_revealFinished(std::move(revealFinished)), m_builtPhase(m_state->phase()) {
    setObjectName(QStringLiteral("checkin.panel"));
    setAccessibleName(m_state->title());
    setAttribute(Qt::WA_TranslucentBackground);

    m_presence = new ScheduledAnimation(m_clock, m_scheduler, nullptr, this);
    m_presence->jumpTo(m_state->visible() ? 1.0 : 0.0);
    m_morph = new ScheduledAnimation(m_clock, m_scheduler, nullptr, this);
    m_morph->jumpTo(1.0);
    m_row = new ScheduledAnimation(m_clock, m_scheduler, nullptr, this);
    m_row->jumpTo(1.0);
    m_fieldHeight = new ScheduledAnimation(m_clock, m_scheduler, nullptr, this);
    m_fieldHeight->jumpTo(m_state->fieldHeight());
    connect(m_presence, &ScheduledAnimation::valueChanged, this, &CheckInPromptView::applyPresence);
    connect(m_morph, &ScheduledAnimation::valueChanged, this, &CheckInPromptView::layoutBar);
    connect(m_row, &ScheduledAnimation::valueChanged, this, &CheckInPromptView::applyRow);
    connect(m_fieldHeight, &ScheduledAnimation::valueChanged, this, &CheckInPromptView::applyFieldHeight);

    connect(m_state.get(), &CheckInPresentation::phaseChanged, this, &CheckInPromptView::phaseChanged);
    connect(m_state.get(), &CheckInPresentation::titleChanged, this, &CheckInPromptView::titleChanged);
    connect(m_state.get(), &CheckInPresentation::visibleChanged, this, &CheckInPromptView::visibilityChanged);
    connect(m_state.get(), &CheckInPresentation::fieldHeightChanged, this, &CheckInPromptView::fieldHeightChanged);
    connect(m_state.get(), &CheckInPresentation::textChanged, this, [this] {
        if (m_field)
            m_field->syncText(m_state->text());
    });
    rebuild();
    applyPresence();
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
        applyPresence();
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
        m_reveal = new CheckInTokenReveal(m_clock, m_scheduler, m_state->title(), m_state->reduceMotion(),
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
        // The note row is a widget of its own, so it can fade and rise.
        auto *rising = new RisingRow(card);
        QWidget *rowWidget = rising->content();
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        rising->setGraphicsEffect(new QGraphicsOpacityEffect(rising));
        m_inputRow = rising;
        auto *field = new CheckInTextField(m_scheduler, rowWidget);
        field->setPlaceholderText(QStringLiteral("Add a short note…"));
        field->setAccessibleName(m_state->title());
        field->setPlainText(m_state->text());
        m_fieldHeight->jumpTo(m_state->fieldHeight());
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
                                               CheckInChromeButton::Glyph::arrowUpCircle, saveSide, m_save,
                                               rowWidget);
        m_saveButton->setAccessibleName(QStringLiteral("Save note"));
        row->addWidget(m_saveButton, 0, Qt::AlignBottom);
        column->addWidget(rising);
    }
    layoutBar();
    applyRow();
    applyPresence();
}

double CheckInPromptView::presence() const { return m_presence->value().toDouble(); }

double CheckInPromptView::opacity() const {
    // Without a compositing manager the panel cannot be blended with what
    // lies behind it: it shows whole while visible and goes at once.
    if (!m_compositing)
        return m_state->visible() ? 1.0 : 0.0;
    return std::clamp(presence(), 0.0, 1.0);
}

double CheckInPromptView::scale() const {
    if (m_state->reduceMotion())
        return 1.0;
    return hiddenScale + (1 - hiddenScale) * presence();
}

double CheckInPromptView::morphProgress() const { return m_morph->value().toDouble(); }

double CheckInPromptView::rowOpacity() const { return std::clamp(m_row->value().toDouble(), 0.0, 1.0); }

double CheckInPromptView::rowOffset() const {
    return m_state->reduceMotion() ? 0.0 : rowRise * (1 - m_row->value().toDouble());
}

double CheckInPromptView::shownFieldHeight() const { return m_fieldHeight->value().toDouble(); }

QRectF CheckInPromptView::settledBar() const { return m_card ? QRectF(m_settledBar) : QRectF(); }

double CheckInPromptView::cornerRadius(const QRectF &bar, bool pill) const {
    return pill ? bar.height() / 2 : std::min<double>(cardRadius, bar.height() / 2);
}

void CheckInPromptView::currentBar(QRectF &rect, double &radius) const {
    const QRectF settled = settledBar();
    const double settledRadius = cornerRadius(settled, m_builtPhase == CheckInPresentation::Phase::pill);
    const double t = morphProgress();
    if (t >= 1 || m_morphFrom.isEmpty()) {
        rect = settled;
        radius = settledRadius;
    } else {
        rect = lerp(m_morphFrom, settled, t);
        radius = m_morphFromRadius + (settledRadius - m_morphFromRadius) * t;
    }
    // Scaled from the bottom centre while the prompt comes or goes, never
    // past the view's edges (a spring overshoots a little).
    const double k = scale();
    if (k != 1.0 && !rect.isEmpty()) {
        const QPointF anchor(rect.center().x(), rect.bottom());
        rect = QRectF(anchor.x() - rect.width() * k / 2, anchor.y() - rect.height() * k, rect.width() * k,
                      rect.height() * k);
        radius *= k;
    }
    rect = rect.intersected(QRectF(this->rect()));
}

QRect CheckInPromptView::barRect() const {
    // As the window's shape takes it: the pixels the outline covers.
    return QRegion(barShape().toFillPolygon().toPolygon()).boundingRect();
}

QPainterPath CheckInPromptView::barShape() const {
    QPainterPath shape;
    QRectF bar;
    double radius = 0;
    currentBar(bar, radius);
    if (bar.isEmpty())
        return shape;
    radius = std::min(radius, bar.height() / 2);
    shape.addRoundedRect(bar, radius, radius);
    return shape;
}

void CheckInPromptView::layoutBar() {
    placeBar();
    // The card shows only inside the outline being drawn.
    if (m_card) {
        QPainterPath clip = barShape().translated(-QPointF(m_card->pos()));
        m_card->setMask(clip.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(clip.toFillPolygon().toPolygon()));
    }
    // The window's shape follows the bar.
    if (auto *container = qobject_cast<CheckInContainerView *>(parentWidget()))
        container->refresh();
    update();
}

void CheckInPromptView::placeBar() {
    if (!m_card)
        return;
    const QRect inner = rect().adjusted(outerPadding, outerPadding, -outerPadding, -outerPadding);
    if (m_builtPhase == CheckInPresentation::Phase::pill) {
        m_settledBar = QRect(inner.center().x() - pillWidth / 2 + 1, inner.bottom() + 1 - pillHeight, pillWidth,
                             pillHeight);
        m_card->setGeometry(m_settledBar);
        return;
    }
    if (m_card->layout()) {
        // The note row's size follows the field's height, which its own
        // layout knows at once but the card's only when told.
        m_card->layout()->invalidate();
        m_card->layout()->activate();
    }
    const int h = std::min(inner.height(), m_card->layout() ? m_card->layout()->sizeHint().height() : 0);
    m_settledBar = QRect(inner.left(), inner.bottom() + 1 - h, inner.width(), h);
    // While the outline grows, the card's content hangs from its top edge:
    // the question rises with it and the note row comes up from below.
    QRect geometry = m_settledBar;
    if (const double t = morphProgress(); t < 1 && !m_morphFrom.isEmpty())
        geometry.moveTop(int(std::lround(lerp(m_morphFrom, QRectF(m_settledBar), t).top())));
    m_card->setGeometry(geometry);
    if (m_card->layout())
        m_card->layout()->activate();
    applyRow();
    if (m_field)
        m_field->measure();
}

void CheckInPromptView::phaseChanged() {
    // The bar morphs from where it is drawn now.
    QRectF from;
    double fromRadius = 0;
    currentBar(from, fromRadius);
    const double k = scale();
    if (k > 0 && k != 1.0) {
        // Unscaled: the scale applies on top of the morph.
        const QPointF anchor(from.center().x(), from.bottom());
        from = QRectF(anchor.x() - from.width() / k / 2, anchor.y() - from.height() / k, from.width() / k,
                      from.height() / k);
        fromRadius /= k;
    }
    const bool enteringInput = m_state->phase() == CheckInPresentation::Phase::input
        && m_builtPhase != CheckInPresentation::Phase::input;
    rebuild();
    m_morphFrom = from;
    m_morphFromRadius = fromRadius;
    if (m_state->reduceMotion()) {
        m_morph->jumpTo(1.0);
        if (enteringInput)
            m_row->start(0.0, 1.0, checkInFadeCurve(), int(CheckInPresentation::fadeSeconds * 1000));
    } else {
        m_morph->start(0.0, 1.0, CheckInSpring::curve(), CheckInSpring::durationMs());
        if (enteringInput)
            m_row->start(0.0, 1.0, CheckInSpring::curve(), CheckInSpring::durationMs());
    }
    layoutBar();
}

void CheckInPromptView::applyRow() {
    auto *row = static_cast<RisingRow *>(m_inputRow.data());
    if (!row)
        return;
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect()))
        effect->setOpacity(rowOpacity());
    row->setRise(int(std::lround(rowOffset())));
}

void CheckInPromptView::applyPresence() {
    const bool shown = opacity() > 0;
    if (m_card)
        m_card->setVisible(shown);
    if (m_compositing && window())
        window()->setWindowOpacity(opacity());
    layoutBar();
}

void CheckInPromptView::applyFieldHeight() {
    if (!m_field)
        return;
    m_field->setFixedHeight(int(std::lround(shownFieldHeight())));
    layoutBar();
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
    const double from = presence();
    if (m_state->visible()) {
        if (m_state->reduceMotion())
            m_presence->start(from, 1.0, checkInFadeCurve(), int(CheckInPresentation::fadeSeconds * 1000));
        else
            m_presence->start(from, 1.0, CheckInSpring::curve(), CheckInSpring::durationMs());
    } else {
        m_presence->start(from, 0.0, checkInFadeCurve(), int(CheckInPresentation::fadeSeconds * 1000));
    }
    applyPresence();
}

void CheckInPromptView::fieldHeightChanged() {
    const double target = m_state->fieldHeight();
    if (m_state->reduceMotion() || !m_field)
        m_fieldHeight->jumpTo(target);
    else
        m_fieldHeight->start(shownFieldHeight(), target, easeOutCurve(), fieldHeightMs);
    applyFieldHeight();
}

void CheckInPromptView::paintEvent(QPaintEvent *) {
    if (!m_card || opacity() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = barShape();
    if (shape.isEmpty())
        return;
    paintMaterial(p, shape, palette());
    if (m_builtPhase != CheckInPresentation::Phase::pill || morphProgress() < 1)
        return;
    // The pill's glyph: a small speech bubble, drawn rather than taken from
    // an icon theme that may not have it; it shrinks with the pill.
    const QRectF bar = shape.boundingRect();
    const double k = bar.height() / pillHeight;
    const QPointF c = bar.center();
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(c.x() - 8 * k, c.y() - 6 * k, 16 * k, 11 * k), 4 * k, 4 * k);
    bubble.moveTo(c.x() - 3 * k, c.y() + 5 * k);
    bubble.lineTo(c.x() - 5 * k, c.y() + 8.5 * k);
    bubble.lineTo(c.x() + 1 * k, c.y() + 5 * k);
    QColor ink = palette().color(QPalette::WindowText);
    ink.setAlphaF(0.6);
    p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bubble);
}

} // namespace velmora
