#include "replay/slotlist/SlotListView.h"

#include "core/TimeTexts.h"
#include "model/AppModel.h"
#include "replay/session/DayReplaySession.h"
#include "replay/common/HandleRepaintScrollBar.h"
#include "replay/common/OnScreen.h"
#include "replay/common/ReplayAccessibility.h"
#include "replay/common/ReplayMotion.h"
#include "replay/slotlist/SlotListController.h"

#include <QApplication>
#include <QFrame>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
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
      m_carouselFactory(std::move(carouselFactory)), m_scroll(new ReplayAnimation(clock, scheduler, prefs, this)),
      m_putAway(new PutAwayWindowWatch(*this)) {
    installReplayAccessibility();
    setObjectName(QStringLiteral("replay.slotList"));
    setAccessibleName(QStringLiteral("Slots"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new HandleRepaintScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Slots"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("replay.slotListContent"));
    orderAccessibleChildrenByPlace(m_content);
    setWidget(m_content);
    // Qt moves the drawn pixels on a scroll step only when nothing lies over
    // the viewport: the trailing column (where the settings gear lies) is a
    // margin beside it, painted as the content and viewport would be there.
    setViewportMargins(0, 0, m_trailingMargin, 0);

    // The fixed parts of an entry's height, from the fonts in use.
    {
        ReplaySegment sample;
        sample.timeLabel = QStringLiteral("00:00 – 00:00");
        sample.detail = QStringLiteral("0m");
        sample.apps = {ReplayApp{QStringLiteral("app"), QStringLiteral("App"), QString()}};
        RecapSlotRow probe(placeholderCarouselFactory());
        probe.setInput({sample, false, 0, true});
        m_headerHeight = probe.header()->sizeHint().height();
        BreakSeparatorRow breakProbe(Date(0), Date(600));
        m_breakHeight = breakProbe.sizeHint().height();
    }

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SlotListView::placeRows);
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, m_scroll, &ReplayAnimation::stop);
    connect(m_scroll, &ReplayAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
    connect(&session, &DayReplaySession::segmentsChanged, this, &SlotListView::relayout);
    connect(&session, &DayReplaySession::slotIndexChanged, this, &SlotListView::refreshInputs);
    connect(&session, &DayReplaySession::stillIndexChanged, this, &SlotListView::refreshInputs);
    connect(&model, &AppModel::showsSettingsChanged, this, &SlotListView::refreshInputs);
    connect(&controller, &SlotListController::scrollToSlotRequested, this, &SlotListView::scrollToSlot);
    connect(&controller, &SlotListController::scrollToLastSlotRequested, this, &SlotListView::scrollToLastSlot);
    connect(m_putAway, &PutAwayWindowWatch::cameBack, this, &SlotListView::catchUp);
    relayout();
}

SlotListView::~SlotListView() { delete m_carouselProbe.data(); }

QList<BreakSeparatorRow *> SlotListView::breakRows() const {
    QList<BreakSeparatorRow *> rows = m_breaks.values();
    std::sort(rows.begin(), rows.end(), [](auto *a, auto *b) { return a->start() < b->start(); });
    return rows;
}

QRect SlotListView::rowRect(const QUuid &segmentID) const {
    const auto found = m_rowEntry.constFind(segmentID);
    if (found == m_rowEntry.cend())
        return {};
    const Entry &e = m_entries[*found];
    return QRect(sideMargin, e.y, rowWidth(m_content->width()), e.height);
}

QSize SlotListView::carouselSize(int width) const {
    const int available = std::max(0, rowWidth(width) - 16);
    const int fitting = viewport()->height() - (10 + m_headerHeight + 10 + 8);
    const QSize key(available, fitting);
    if (m_carouselSizeKey == key && m_carouselSize.isValid())
        return m_carouselSize;
    // The carousel says how tall its cards are at a width; the widest whose
    // height fits (at least the smallest cards' height) is found by halving.
    if (!m_carouselProbe)
        m_carouselProbe = m_carouselFactory(nullptr);
    const auto heightAt = [this](int w) { return m_carouselProbe->heightForWidth(w); };
    const int limit = std::max(fitting, heightAt(0));
    int fits = available;
    if (heightAt(available) > limit) {
        int low = 0, high = available; // heightAt(low) fits, heightAt(high) does not
        while (high - low > 1) {
            const int middle = low + (high - low) / 2;
            (heightAt(middle) <= limit ? low : high) = middle;
        }
        fits = low;
    }
    m_carouselSizeKey = key;
    m_carouselSize = QSize(fits, heightAt(fits));
    return m_carouselSize;
}

int SlotListView::rowHeight(const ReplaySegment &segment, int width) const {
    // Padding 10 above and below, and the carousel under the header.
    int height = 10 + m_headerHeight + 10;
    if (!segment.stills.isEmpty())
        height += 8 + carouselSize(width).height();
    return height;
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

RecapSlotRow *SlotListView::makeRow() {
    if (!m_spareRows.isEmpty())
        return m_spareRows.takeLast();
    ++m_rowsMade;
    auto *row = new RecapSlotRow(m_carouselFactory, m_content);
    connect(row, &RecapSlotRow::tapped, this, [this, row] { m_session.select(row->segmentID()); });
    connect(row, &RecapSlotRow::selectRequested, this, [this, row] { m_controller.reveal(row->segmentID()); });
    connect(row, &RecapSlotRow::stepRequested, this,
            [this, row](qsizetype index) { m_controller.selectStill(index, row->segmentID()); });
    return row;
}

std::optional<SlotListView::PlaceInView> SlotListView::placeInView() const {
    const int offset = verticalScrollBar()->value();
    const int viewHeight = viewport()->height();
    const auto inView = [&](const QUuid &id) -> std::optional<PlaceInView> {
        const QRect place = rowRect(id);
        if (place.isNull() || place.bottom() < offset || place.top() >= offset + viewHeight)
            return std::nullopt;
        return PlaceInView{id, place.top() - offset};
    };
    // While the list scrolls to a slot, that slot is where it will be.
    if (m_scroll->isRunning()) {
        if (const auto request = m_controller.slotScrollRequest()) {
            const QRect place = rowRect(*request);
            if (!place.isNull())
                return PlaceInView{*request, place.top() - m_scroll->endValue().toInt()};
        }
    }
    // The selected slot when it shows, else the slot in view.
    if (const auto current = m_session.currentSegment())
        if (auto place = inView(current->id))
            return place;
    if (const auto mostVisible = m_controller.mostVisibleSegmentID())
        if (auto place = inView(*mostVisible))
            return place;
    return std::nullopt;
}

void SlotListView::relayoutKeeping(const std::optional<PlaceInView> &place) {
    if (m_putAway->putOff()) {
        m_layoutPutOff = true;
        return;
    }
    m_scroll->stop();
    relayout();
    if (!place)
        return;
    const QRect row = rowRect(place->segmentID);
    if (row.isNull())
        return;
    QScrollBar *bar = verticalScrollBar();
    const int target = std::clamp(row.top() - place->top, bar->minimum(), bar->maximum());
    m_scroll->jumpTo(target);
    bar->setValue(target);
}

void SlotListView::relayout() {
    if (m_putAway->putOff()) {
        m_layoutPutOff = true;
        return;
    }
    m_layoutPutOff = false;
    const QList<ReplaySegment> &segments = m_session.segments();
    const int width = viewport()->width();
    m_entries.clear();
    m_entries.reserve(size_t(segments.size()) * 2);
    m_rowEntry.clear();
    int y = topMargin;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (SlotListController::breakBefore(segments, i)) {
            m_entries.push_back({i, true, y, m_breakHeight});
            y += m_breakHeight;
        }
        const int height = rowHeight(segments[i], width);
        m_rowEntry.insert(segments[i].id, qsizetype(m_entries.size()));
        m_entries.push_back({i, false, y, height});
        y += height;
    }
    m_laidOutWidth = width;
    const int height = m_content->height();
    m_content->resize(width, y + bottomMargin);
    // The trailing column follows the content's end; the rows repaint
    // themselves where they change.
    if (m_content->height() != height)
        update(trailingColumn());
    // Kept rows of slots the list no longer holds go (see placeRowsOnce).
    for (qsizetype i = m_spareRows.size() - 1; i >= 0; --i) {
        if (!m_rowEntry.contains(m_spareRows[i]->segmentID()))
            delete m_spareRows.takeAt(i);
    }
    placeRows();
}

void SlotListView::placeRows() {
    if (m_putAway->putOff()) {
        m_placingPutOff = true;
        return;
    }
    m_placingPutOff = false;
    // Filling a row can scroll or resize the list, which asks for a placing
    // again: do that once this one is finished, never inside it (the rows
    // and entries are being walked).
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    do {
        m_placeAgain = false;
        placeRowsOnce();
    } while (m_placeAgain);
    m_placing = false;
}

void SlotListView::placeRowsOnce() {
    const QList<ReplaySegment> &segments = m_session.segments();
    const int offset = verticalScrollBar()->value();
    const int viewHeight = viewport()->height();
    // Kept: within one viewport above and below the visible part.
    const int keepFrom = offset - viewHeight;
    const int keepTo = offset + 2 * viewHeight;
    const auto current = m_session.currentSegment();
    const std::optional<QUuid> currentID = current ? std::optional<QUuid>(current->id) : std::nullopt;
    const int placeWidth = rowWidth(m_content->width());
    if (m_scroll->isRunning())
        m_movingDown = m_scroll->endValue().toInt() > offset;
    else if (offset != m_lastOffset)
        m_movingDown = offset > m_lastOffset;
    m_lastOffset = offset;
    const int nearFrom = offset - (m_movingDown ? viewHeight / 4 : viewHeight);
    const int nearTo = offset + viewHeight + (m_movingDown ? viewHeight : viewHeight / 4);
    // A carousel's picture only for what shows and a quarter viewport ahead.
    const int inViewFrom = offset - (m_movingDown ? 0 : viewHeight / 4);
    const int inViewTo = offset + viewHeight + (m_movingDown ? viewHeight / 4 : 0);

    auto first = std::lower_bound(m_entries.begin(), m_entries.end(), keepFrom,
                                  [](const Entry &e, int y) { return e.y + e.height < y; });
    QHash<QUuid, RecapSlotRow *> rows;
    QHash<double, BreakSeparatorRow *> breaks;
    for (auto it = first; it != m_entries.end() && it->y <= keepTo; ++it) {
        const ReplaySegment &segment = segments[it->segment];
        const QRect place(sideMargin, it->y, placeWidth, it->height);
        if (it->isBreak) {
            const DateSpan gap{segments[it->segment - 1].end, segment.start};
            BreakSeparatorRow *breakRow = m_breaks.take(gap.start.secondsSince1970);
            if (breakRow && breakRow->end() != gap.end) {
                delete breakRow;
                breakRow = nullptr;
            }
            if (!breakRow)
                breakRow = new BreakSeparatorRow(gap.start, gap.end, m_content);
            breakRow->setGeometry(place);
            breakRow->show();
            breaks.insert(gap.start.secondsSince1970, breakRow);
            continue;
        }
        RecapSlotRow *row = m_rows.take(segment.id);
        if (!row)
            row = makeRow();
        // Its pictures are made ready before it scrolls in: within a
        // viewport ahead in the direction the list moves (a step of the
        // replay's arrows moves it by about a row), a quarter behind.
        row->setNearView(it->y + it->height > nearFrom && it->y < nearTo);
        row->setInView(it->y + it->height > inViewFrom && it->y < inViewTo);
        row->setCarouselWidth(carouselSize(m_laidOutWidth).width());
        row->setInput(inputFor(it->segment, currentID));
        row->setGeometry(place);
        row->show();
        rows.insert(segment.id, row);
    }
    // Rows leaving the kept range (or whose slot is gone) leave the
    // measurements; a few are kept hidden for the rows that come next. A row
    // whose slot the list no longer holds (another day, a slot gone) is not
    // kept: hidden rows still stand in the accessible tree.
    constexpr qsizetype spareLimit = 8;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        m_controller.forgetVisibility(it.key());
        releaseFocus(it.value());
        if (m_spareRows.size() < spareLimit && m_rowEntry.contains(it.key())) {
            it.value()->hide();
            m_spareRows.append(it.value());
        } else {
            delete it.value();
        }
    }
    qDeleteAll(m_breaks);
    m_rows = rows;
    m_breaks = breaks;
    giveFocusBack();
    measureRows();
    if (!m_resizing)
        m_placeInView = placeInView();
}

void SlotListView::releaseFocus(RecapSlotRow *row) {
    // Hiding a widget that holds the keyboard passes it on along the focus
    // chain, often to another slot's note field; a row is also reused for
    // other slots. So the row gives the keyboard up first (its note field
    // commits its draft to its own slot as it loses it), and nothing takes
    // it until the same slot's row is placed again.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !row->isAncestorOf(focus))
        return;
    m_focusToGiveBack = row->segmentID();
    focus->clearFocus();
}

void SlotListView::giveFocusBack() {
    if (!m_focusToGiveBack)
        return;
    if (QApplication::focusWidget()) {
        m_focusToGiveBack.reset(); // the user went on elsewhere
        return;
    }
    RecapSlotRow *row = m_rows.value(*m_focusToGiveBack);
    if (!row || !row->carousel())
        return;
    m_focusToGiveBack.reset();
    row->carousel()->focusNote();
}

void SlotListView::refreshInputs() {
    // (the rows are given their inputs again when they are placed)
    if (m_putAway->putOff()) {
        m_placingPutOff = true;
        return;
    }
    const auto current = m_session.currentSegment();
    const std::optional<QUuid> currentID = current ? std::optional<QUuid>(current->id) : std::nullopt;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (const auto entry = m_rowEntry.constFind(it.key()); entry != m_rowEntry.cend())
            it.value()->setInput(inputFor(m_entries[*entry].segment, currentID));
}

void SlotListView::measureRows() {
    const QSizeF viewportSize = viewport()->size();
    const int offset = verticalScrollBar()->value();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const QRect geometry = it.value()->geometry();
        const QRectF frame(geometry.x(), geometry.y() - offset, geometry.width(), geometry.height());
        m_controller.recordVisibility(SlotListController::measureVisibility(it.key(), frame, viewportSize));
    }
}

int SlotListView::targetScrollOffset() const {
    return m_scroll->isRunning() ? m_scroll->endValue().toInt() : verticalScrollBar()->value();
}

void SlotListView::setCarouselFactory(SlotCarouselFactory factory) {
    m_carouselFactory = std::move(factory);
    delete m_carouselProbe.data();
    m_carouselSize = QSize();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        m_controller.forgetVisibility(it.key());
        releaseFocus(it.value());
        delete it.value();
    }
    m_rows.clear();
    qDeleteAll(m_spareRows);
    m_spareRows.clear();
    relayout(); // the rows may be of another height
}

void SlotListView::setTrailingMargin(int margin) {
    margin = std::max(int(sideMargin), margin);
    if (margin == m_trailingMargin)
        return;
    m_trailingMargin = margin;
    const std::optional<PlaceInView> place = m_placeInView;
    setViewportMargins(0, 0, m_trailingMargin, 0);
    relayoutKeeping(place);
}

int SlotListView::scrollTarget(const QRect &place) const {
    const int viewHeight = viewport()->height();
    double target = place.y() + scrollAnchorY * place.height() - scrollAnchorY * viewHeight;
    // The whole row shows: its bottom (the note field on its carousel) too,
    // and its top before anything.
    target = std::min(std::max(target, double(place.bottom() + 1 - viewHeight)), double(place.top()));
    const QScrollBar *bar = verticalScrollBar();
    return std::clamp(int(std::lround(target)), bar->minimum(), bar->maximum());
}

void SlotListView::scrollToSlot(const QUuid &segmentID) {
    if (m_putAway->putOff()) {
        m_scrollPutOff = std::optional<QUuid>(segmentID);
        return;
    }
    const QRect place = rowRect(segmentID);
    if (place.isNull())
        return;
    m_scroll->start(verticalScrollBar()->value(), scrollTarget(place), replaySpringCurve(), replaySpringDurationMs());
}

void SlotListView::scrollToLastSlot() {
    if (m_putAway->putOff()) {
        m_scrollPutOff = std::optional<QUuid>();
        return;
    }
    const QList<ReplaySegment> &segments = m_session.segments();
    if (segments.isEmpty())
        return;
    const QRect place = rowRect(segments.last().id);
    QScrollBar *bar = verticalScrollBar();
    const int target = std::clamp(place.bottom() + 1 - viewport()->height(), bar->minimum(), bar->maximum());
    m_scroll->jumpTo(target);
    bar->setValue(target);
}

QRect SlotListView::trailingColumn() const {
    const QRect view = viewport()->geometry();
    return QRect(view.right() + 1, view.top(), m_trailingMargin, view.height());
}

void SlotListView::paintTrailingColumn() {
    const QRect view = viewport()->geometry();
    const QRect column = trailingColumn();
    const int contentBottom = std::clamp(view.top() + m_content->y() + m_content->height(), column.top(),
                                         column.bottom() + 1);
    QPainter p(this);
    p.fillRect(QRect(column.left(), column.top(), column.width(), contentBottom - column.top()),
               m_content->palette().brush(m_content->backgroundRole()));
    p.fillRect(QRect(column.left(), contentBottom, column.width(), column.bottom() + 1 - contentBottom),
               viewport()->palette().brush(viewport()->backgroundRole()));
}

bool SlotListView::event(QEvent *event) {
    if (event->type() == QEvent::Paint)
        paintTrailingColumn();
    // The wheel over the trailing column scrolls the list as over the rows.
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // (one passed on from the viewport or the scroll bar has been offered already)
        if (!childAt(wheel->position().toPoint())) {
            wheelEvent(wheel);
            return wheel->isAccepted();
        }
    }
    return QScrollArea::event(event);
}

void SlotListView::resizeEvent(QResizeEvent *event) {
    // Where the slot in view was, before the new size moves anything.
    const std::optional<PlaceInView> place = m_placeInView;
    m_resizing = true;
    QScrollArea::resizeEvent(event);
    m_resizing = false;
    if (viewport()->width() != m_laidOutWidth || event->size().height() != event->oldSize().height())
        relayoutKeeping(place);
    else
        placeRows();
}

void SlotListView::catchUp() {
    if ((!m_layoutPutOff && !m_placingPutOff && !m_scrollPutOff) || windowPutAway(*this))
        return;
    if (m_layoutPutOff)
        relayout();
    else if (m_placingPutOff)
        placeRows();
    const std::optional<std::optional<QUuid>> scroll = std::exchange(m_scrollPutOff, std::nullopt);
    if (!scroll)
        return;
    if (!*scroll) {
        scrollToLastSlot();
        return;
    }
    // Where a scroll begun meanwhile would have ended by now.
    const QRect place = rowRect(**scroll);
    if (place.isNull())
        return;
    const int target = scrollTarget(place);
    m_scroll->jumpTo(target);
    verticalScrollBar()->setValue(target);
}

void SlotListView::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    catchUp();
    if (viewport()->width() != m_laidOutWidth)
        relayoutKeeping(m_placeInView);
    // The list starts at its end.
    if (m_scrollToEndPending) {
        m_scrollToEndPending = false;
        scrollToLastSlot();
    }
    placeRows();
}

} // namespace velmora
