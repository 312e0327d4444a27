#include "replay/timeline/DayActiveTimeline.h"

#include "core/ActivityKinds.h"
#include "model/AppModel.h"
#include "platform/BackgroundExecutor.h"
#include "platform/FocusRing.h"
#include "platform/RowBands.h"
#include "replay/timeline/KindBreakdown.h"
#include "replay/common/ReplayAccessibility.h"
#include "replay/common/ReplayMotion.h"
#include "replay/timeline/TimelineGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora {

namespace tg = timeline_geometry;

TimelineStrip::TimelineStrip(Clock &clock, Scheduler &scheduler, const DesktopPrefs *prefs,
                             BackgroundExecutor *executor, QWidget *parent)
    : QWidget(parent), m_highlightMove(new ReplayAnimation(clock, scheduler, prefs, this)), m_executor(executor) {
    installReplayAccessibility();
    setObjectName(QStringLiteral("replay.timeline"));
    setAccessibleName(QStringLiteral("Day timeline"));
    setAccessibleDescription(QStringLiteral("Adjust to move to an earlier or later slot."));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(m_highlightMove, &ReplayAnimation::valueChanged, this, [this](const QVariant &value) {
        // Only where the highlight was and is drawn: the rest stays as it is.
        const std::optional<QRectF> before = m_drawnHighlight;
        m_drawnHighlight = value.toRectF();
        update(highlightArea(before).united(highlightArea(m_drawnHighlight)));
    });
}

TimelineStrip::~TimelineStrip() = default;

void TimelineStrip::setModel(const DayTimelineModel &model) {
    if (model == m_model)
        return;
    m_model = model;
    m_wantedLook.reset();
    m_texts.reset();
    placeHighlight(false);
    update();
}

void TimelineStrip::setActiveSegmentID(const std::optional<QUuid> &id) {
    if (id == m_activeID)
        return;
    m_activeID = id;
    placeHighlight(true);
}

void TimelineStrip::setActiveDescription(const QString &text) {
    if (text == m_description)
        return;
    m_description = text;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, activePosition());
        QAccessible::updateAccessibility(&event);
    }
}

int TimelineStrip::activePosition() const {
    if (!m_activeID)
        return 0;
    for (qsizetype i = 0; i < m_model.actives.size(); ++i)
        if (m_model.actives[i].segmentID == *m_activeID)
            return int(i + 1);
    return 0;
}

double TimelineStrip::canvasHeight() const { return std::max(1.0, double(height())); }
double TimelineStrip::trackX() const { return tg::trackXShare * width(); }

void TimelineStrip::placeHighlight(bool animated) {
    const auto target = tg::highlight(m_model, m_activeID, canvasHeight(), trackX());
    if (!target) {
        m_highlightMove->stop();
        m_drawnHighlight.reset();
        m_drawnHighlightID.reset();
        update();
        return;
    }
    // A highlight that appears, or a new layout, is placed at once; a move
    // between slots slides (at once with reduced motion).
    if (animated && m_drawnHighlight && m_drawnHighlightID) {
        m_highlightMove->start(*m_drawnHighlight, target->rect, QEasingCurve(QEasingCurve::InOutQuad),
                               highlightMoveDurationMs);
        // It slides from where it is drawn; its glow takes the new slot's colour there.
        m_drawnHighlight = m_highlightMove->value().toRectF();
        m_drawnHighlightID = m_activeID;
        update(highlightArea(m_drawnHighlight));
        return;
    }
    m_highlightMove->jumpTo(target->rect);
    m_drawnHighlight = m_highlightMove->value().toRectF();
    m_drawnHighlightID = m_activeID;
    update();
}

QRect TimelineStrip::highlightArea(const std::optional<QRectF> &highlight) {
    // The glow reaches four points out, antialiased.
    return highlight ? highlight->adjusted(-6, -6, 6, 6).toAlignedRect() : QRect();
}

void TimelineStrip::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_wantedLook.reset();
    m_texts.reset();
    placeHighlight(false);
}

namespace {
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}
} // namespace

void TimelineStrip::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_wantedLook.reset();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_texts.reset();
}

TimelineStrip::StillPartsLook TimelineStrip::stillPartsLook() const {
    const double ch = canvasHeight();
    const double x = trackX();
    const double left = x - 0.5 * tg::trackWidth;
    StillPartsLook look;
    look.day = startOfDay(m_model.dayStart);
    look.size = size();
    look.ratio = devicePixelRatioF();
    look.primary = palette().color(QPalette::WindowText);
    look.secondary = palette().color(QPalette::PlaceholderText);
    look.track = QRectF(left, 0, tg::trackWidth, ch);
    for (const tg::HourMark &mark : tg::hourMarks(m_model, ch))
        look.hourLines.append(QLineF(QPointF(2, mark.y), QPointF(left - 2, mark.y)));
    look.breakLines = tg::breakLines(m_model, ch, x);
    for (const tg::SpanBar &bar : tg::spanBars(m_model, ch, x))
        look.bars.append({bar.rect, bar.span->gradient.linearGradient(QPointF(x, bar.rect.top()),
                                                                       QPointF(x, bar.rect.bottom()))});
    return look;
}

const QImage &TimelineStrip::stillParts() {
    // Laid out again only after a change of what it is made of.
    if (!m_wantedLook || m_wantedLook->ratio != devicePixelRatioF())
        m_wantedLook = stillPartsLook();
    StillPartsLook look = *m_wantedLook;
    if (m_stillLook && *m_stillLook == look)
        return m_still;
    const bool sameDay = m_stillLook && m_stillLook->day == look.day && m_stillLook->size == look.size &&
                         m_stillLook->ratio == look.ratio;
    if (sameDay && m_executor) {
        if (!(m_drawingLook && *m_drawingLook == look))
            drawStillPartsAside(std::move(look));
        return m_still;
    }
    ++m_stillGeneration;
    m_drawingLook.reset();
    m_nextLook.reset();
    m_still = drawStillParts(look);
    m_stillLook = std::move(look);
    return m_still;
}

void TimelineStrip::drawStillPartsAside(StillPartsLook look) {
    // One at a time; the latest look asked for meanwhile follows.
    if (m_drawingLook) {
        m_nextLook = std::move(look);
        return;
    }
    m_drawingLook = look;
    const int generation = m_stillGeneration;
    runInBackground<QImage>(
        *m_executor, this, [look] { return drawStillParts(look); },
        [this, generation](QImage picture) {
            if (generation != m_stillGeneration || !m_drawingLook)
                return; // drawn at once meanwhile
            m_still = std::move(picture);
            m_stillLook = std::exchange(m_drawingLook, std::nullopt);
            update();
            if (m_nextLook && !(*m_nextLook == *m_stillLook))
                drawStillPartsAside(*std::exchange(m_nextLook, std::nullopt));
            m_nextLook.reset();
        });
}

QImage TimelineStrip::drawStillParts(const StillPartsLook &look) {
    QImage picture((QSizeF(look.size) * look.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(look.ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(look.primary, 0.08));
    p.drawRoundedRect(look.track, 4, 4);

    // Hour lines (their texts are drawn over the copy).
    p.setPen(QPen(withAlpha(look.primary, 0.2), 1));
    p.drawLines(look.hourLines);

    // Breaks.
    QPen dash(withAlpha(look.secondary, 0.55), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dash.setDashPattern({1.5, 1.5}); // 3 on, 3 off at width 2
    dash.setMiterLimit(10);
    p.setPen(dash);
    for (const QLineF &line : look.breakLines)
        p.drawLine(line);

    // Spans.
    p.setPen(Qt::NoPen);
    for (const auto &[rect, gradient] : look.bars) {
        p.setBrush(gradient);
        p.drawRoundedRect(rect, 4, 4);
    }
    return picture;
}

const TimelineStrip::Texts &TimelineStrip::texts() {
    if (m_texts)
        return *m_texts;
    const double ch = canvasHeight();
    Texts texts;
    // A break's label takes the place of an hour's text it would cover.
    QFont small = font();
    small.setPixelSize(9);
    QFont labelFont = small;
    labelFont.setWeight(QFont::Medium);
    for (const tg::BreakLabel &label : tg::breakLabels(m_model, width(), ch)) {
        tg::BreakLabelText text = tg::fitBreakLabel(labelFont, label.text, width());
        texts.breaks.append({tg::breakLabelRect(label, text.capsule, width()), std::move(text)});
    }
    texts.hourFont = small;
    const QFontMetricsF metrics(small);
    for (const tg::HourMark &mark : tg::hourMarks(m_model, ch)) {
        const QRectF text = tg::hourLabelRect(mark, QSizeF(metrics.horizontalAdvance(mark.label), metrics.height()), ch);
        const bool covered = std::any_of(texts.breaks.cbegin(), texts.breaks.cend(),
                                         [&text](const BreakBox &b) { return b.box.intersects(text); });
        if (!covered)
            texts.hours.append({text, text.topLeft() + QPointF(0, metrics.ascent()), mark.label});
    }
    m_texts = std::move(texts);
    return *m_texts;
}

void TimelineStrip::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.drawImage(QPointF(0, 0), stillParts());
    p.setRenderHint(QPainter::Antialiasing);
    const double ch = canvasHeight();
    const double x = trackX();
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Texts are laid out once; a frame draws those it repaints (with room
    // for what antialiasing draws past their boxes).
    const Texts &laid = texts();
    const QRectF area = QRectF(event->region().boundingRect()).adjusted(-2, -2, 2, 2);

    // Hour texts.
    p.setFont(laid.hourFont);
    p.setPen(secondary);
    for (const HourText &hour : laid.hours)
        if (hour.rect.intersects(area))
            p.drawText(hour.baseline, hour.label);

    // Highlight of the slot in view, with a glow in its main kind's colour.
    p.setPen(Qt::NoPen);
    if (m_drawnHighlight) {
        const auto target = tg::highlight(m_model, m_activeID, ch, x);
        const QRectF r = *m_drawnHighlight;
        // Drawn on every frame of its slide: in bands, so that no fill
        // waits on worker threads.
        paintInRowBands(p, r.adjusted(-5, -5, 5, 5), [&] {
            p.setPen(Qt::NoPen);
            if (target) {
                const QColor glow = kindColor(target->active->dominant);
                for (int i = 4; i >= 1; --i) {
                    p.setBrush(withAlpha(glow, 0.55 / 4));
                    p.drawRoundedRect(r.adjusted(-i, -i, i, i), 4 + i, 4 + i);
                }
                p.setBrush(target->active->gradient.linearGradient(r.topLeft(), r.bottomLeft()));
            } else {
                p.setBrush(Qt::NoBrush);
            }
            p.setPen(QPen(withAlpha(primary, 0.35), 1));
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        });
    }

    // Break labels, within the strip.
    for (const auto &[box, text] : laid.breaks) {
        if (!box.intersects(area))
            continue;
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(palette().color(QPalette::Window), 0.85));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(secondary);
        p.setFont(text.font);
        p.drawText(box, Qt::AlignCenter, text.text);
    }

    if (hasFocus())
        paintFocusRing(p, QRectF(rect()), focusRingRadius, palette());
}

void TimelineStrip::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void TimelineStrip::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (const auto id = tg::slotAt(m_model, event->position().y(), canvasHeight()))
        Q_EMIT selectRequested(*id);
}

DayActiveTimeline::DayActiveTimeline(AppModel &model, Clock &clock, Scheduler &scheduler, const DesktopPrefs *prefs,
                                     QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_strip = new TimelineStrip(clock, scheduler, prefs, &model.backgroundExecutor(), this);
    m_legend = new KindLegend(model, this);
    m_legend->hide();
    column->addWidget(m_strip, 1);
    column->addWidget(m_legend);
    connect(m_strip, &TimelineStrip::adjustRequested, this, &DayActiveTimeline::adjustRequested);
    connect(m_strip, &TimelineStrip::selectRequested, this, &DayActiveTimeline::selectRequested);
}

void DayActiveTimeline::setModel(const DayTimelineModel &model) {
    m_strip->setModel(model);
    m_legend->setMix(model.dayMix);
    m_legend->setVisible(!model.dayMix.isEmpty());
}

} // namespace velmora
