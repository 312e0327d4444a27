#include "replay/SlotListView.h"

#include "core/TimeTexts.h"
#include "model/AppModel.h"
#include "replay/DayReplaySession.h"
#include "replay/ReplayAccessibility.h"
#include "replay/ReplayMotion.h"
#include "replay/SlotListController.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace velmora {

namespace {

constexpr double scrollAnchorY = 0.08;

QFrame *rule(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.12f);
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

} // namespace

BreakSeparatorRow::BreakSeparatorRow(Date start, Date end, QWidget *parent)
    : QWidget(parent), m_start(start), m_end(end) {
    // Before anything names it: naming can make the accessible interface.
    markSingleAccessibleElement(this, QAccessible::StaticText);
    setObjectName(QStringLiteral("replay.breakRow"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 10, 8, 10);
    layout->setSpacing(8);
    auto *label = new QLabel(caption(), this);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(rule(this), 1);
    layout->addWidget(label);
    layout->addWidget(rule(this), 1);
    setAccessibleName(breakRowAccessibleLabel(start, end));
}

QString BreakSeparatorRow::caption() const { return breakRowCaption(m_start, m_end); }

SlotListView::SlotListView(DayReplaySession &session, AppModel &model, SlotListController &controller, Clock &clock,
                           Scheduler &scheduler, const DesktopPrefs *prefs, SlotCarouselFactory carouselFactory,
                           QWidget *parent)
    : QScrollArea(parent), m_session(session), m_model(&model), m_controller(controller),
      m_carouselFactory(std::move(carouselFactory)), m_scroll(new ReplayAnimation(clock, scheduler, prefs, this)) {
    installReplayAccessibility();
    setObjectName(QStringLiteral("replay.slotList"));
    setAccessibleName(QStringLiteral("Slots"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("replay.slotListContent"));
    m_layout = new QVBoxLayout(m_content);
    // 8 above and below, and a margin of 44 under the last row.
    m_layout->setContentsMargins(12, 8, 12, 8 + 44);
    m_layout->setSpacing(0);
    setWidget(m_content);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SlotListView::measureRows);
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, m_scroll, &ReplayAnimation::stop);
    connect(m_scroll, &ReplayAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
    connect(&session, &DayReplaySession::segmentsChanged, this, &SlotListView::rebuild);
    connect(&session, &DayReplaySession::slotIndexChanged, this, &SlotListView::refreshInputs);
    connect(&session, &DayReplaySession::stillIndexChanged, this, &SlotListView::refreshInputs);
    connect(&model, &AppModel::showsSettingsChanged, this, &SlotListView::refreshInputs);
    connect(&controller, &SlotListController::scrollToSlotRequested, this, &SlotListView::scrollToSlot);
    connect(&controller, &SlotListController::scrollToLastSlotRequested, this, &SlotListView::scrollToLastSlot);
    rebuild();
}

SlotListView::~SlotListView() = default;

QList<BreakSeparatorRow *> SlotListView::breakRows() const {
    QList<BreakSeparatorRow *> rows;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *row = qobject_cast<BreakSeparatorRow *>(m_layout->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

RecapSlotRowInput SlotListView::inputFor(qsizetype index, const std::optional<QUuid> &currentID) const {
    const ReplaySegment &segment = m_session.segments()[index];
    RecapSlotRowInput input;
    input.segment = segment;
    input.selected = currentID && segment.id == *currentID;
    input.stillIndex = input.selected ? m_session.stillIndex() : 0;
    input.interactionsEnabled = !(m_model && m_model->showsSettings());
    return input;
}

void SlotListView::rebuild() {
    const QList<ReplaySegment> &segments = m_session.segments();
    // The current slot is read once per build, not per row.
    const auto current = m_session.currentSegment();
    const std::optional<QUuid> currentID = current ? std::optional<QUuid>(current->id) : std::nullopt;

    m_content->setUpdatesEnabled(false);
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);

    QHash<QUuid, RecapSlotRow *> rows;
    QHash<double, BreakSeparatorRow *> breaks;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (const auto gap = SlotListController::breakBefore(segments, i)) {
            BreakSeparatorRow *breakRow = m_breaks.take(gap->start.secondsSince1970);
            if (breakRow && breakRow->end() != gap->end) {
                delete breakRow;
                breakRow = nullptr;
            }
            if (!breakRow)
                breakRow = new BreakSeparatorRow(gap->start, gap->end, m_content);
            breaks.insert(gap->start.secondsSince1970, breakRow);
            m_layout->addWidget(breakRow);
        }
        const QUuid id = segments[i].id;
        RecapSlotRow *row = m_rows.take(id);
        if (!row) {
            row = new RecapSlotRow(m_carouselFactory, m_content);
            connect(row, &RecapSlotRow::tapped, this, [this, row] { m_session.select(row->segmentID()); });
            connect(row, &RecapSlotRow::selectRequested, this,
                    [this, row] { m_controller.reveal(row->segmentID()); });
            connect(row, &RecapSlotRow::stepRequested, this,
                    [this, row](qsizetype index) { m_controller.selectStill(index, row->segmentID()); });
        }
        row->setInput(inputFor(i, currentID));
        rows.insert(id, row);
        m_layout->addWidget(row);
    }
    // Rows of slots that are gone leave the list and its measurements.
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        m_measured.remove(it.key());
        m_controller.forgetVisibility(it.key());
        delete it.value();
    }
    qDeleteAll(m_breaks);
    m_rows = rows;
    m_breaks = breaks;
    m_layout->addStretch(1);
    for (RecapSlotRow *row : std::as_const(m_rows))
        row->show();
    for (BreakSeparatorRow *row : std::as_const(m_breaks))
        row->show();
    m_content->setUpdatesEnabled(true);
    m_layout->activate();
    measureRows();
}

void SlotListView::refreshInputs() {
    const QList<ReplaySegment> &segments = m_session.segments();
    const auto current = m_session.currentSegment();
    const std::optional<QUuid> currentID = current ? std::optional<QUuid>(current->id) : std::nullopt;
    for (qsizetype i = 0; i < segments.size(); ++i)
        if (RecapSlotRow *row = m_rows.value(segments[i].id))
            row->setInput(inputFor(i, currentID));
}

void SlotListView::measureRows() {
    const QSizeF viewportSize = viewport()->size();
    const int offset = verticalScrollBar()->value();
    // Rows within one viewport above and below count as laid out, like a lazily built list.
    const double keepFrom = -viewportSize.height();
    const double keepTo = 2 * viewportSize.height();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const QRect geometry = it.value()->geometry();
        const QRectF frame(geometry.x(), geometry.y() - offset, geometry.width(), geometry.height());
        if (frame.bottom() < keepFrom || frame.top() > keepTo) {
            if (m_measured.remove(it.key()))
                m_controller.forgetVisibility(it.key());
            continue;
        }
        m_measured.insert(it.key());
        m_controller.recordVisibility(SlotListController::measureVisibility(it.key(), frame, viewportSize));
    }
}

int SlotListView::targetScrollOffset() const {
    return m_scroll->isRunning() ? m_scroll->endValue().toInt() : verticalScrollBar()->value();
}

void SlotListView::scrollToSlot(const QUuid &segmentID) {
    RecapSlotRow *row = m_rows.value(segmentID);
    if (!row)
        return;
    m_layout->activate();
    const double rowHeight = row->height();
    const double target = row->y() + scrollAnchorY * rowHeight - scrollAnchorY * viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    const int clamped = std::clamp(int(std::lround(target)), bar->minimum(), bar->maximum());
    m_scroll->start(bar->value(), clamped, replaySpringCurve(), replaySpringDurationMs());
}

void SlotListView::scrollToLastSlot() {
    const QList<ReplaySegment> &segments = m_session.segments();
    if (segments.isEmpty())
        return;
    RecapSlotRow *row = m_rows.value(segments.last().id);
    if (!row)
        return;
    m_layout->activate();
    m_content->adjustSize();
    QScrollBar *bar = verticalScrollBar();
    const int target = row->geometry().bottom() + 1 - viewport()->height();
    m_scroll->jumpTo(std::clamp(target, bar->minimum(), bar->maximum()));
    bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
}

void SlotListView::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    measureRows();
}

void SlotListView::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    // The list starts at its end.
    if (m_scrollToEndPending) {
        m_scrollToEndPending = false;
        scrollToLastSlot();
    }
    measureRows();
}

} // namespace velmora
