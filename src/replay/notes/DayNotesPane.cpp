#include "replay/notes/DayNotesPane.h"

#include "core/DayCalendar.h"
#include "core/TextContrast.h"
#include "model/AppModel.h"
#include "platform/AccessibleElement.h"
#include "platform/FocusRing.h"
#include "platform/Scheduler.h"
#include "replay/session/DayReplaySession.h"
#include "replay/common/HoverCursorModifier.h"
#include "replay/notes/UnderlinedText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

QColor secondary(const QPalette &palette) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.6f);
    return c;
}

// A colour as text on the window, as little changed as it takes to read at 4.5:1.
QColor asText(const QColor &colour, const QPalette &palette) {
    return readableOn(colour, palette.color(QPalette::Window), palette.color(QPalette::WindowText));
}

QString rgba(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace

// ------------------------------------------------------------------ entries

QList<DayNotesPane::Entry> DayNotesPane::entries(const DayReplaySession &session) {
    if (!m_model)
        return {};
    const AppModel &model = *m_model;
    const QTimeZone zone = appTimeZone();
    if (!m_lookups || m_lookups->notes != model.slotNotes() || m_lookups->grain != model.slotGrain() ||
        m_lookups->zone != zone)
        m_lookups = NoteLookups{model.slotNotes(), model.slotGrain(), zone, {}};
    QList<Entry> out;
    for (const ReplaySegment &segment : session.segments()) {
        auto note = m_lookups->noteOfStart.constFind(segment.start.secondsSince1970);
        if (note == m_lookups->noteOfStart.cend())
            note = m_lookups->noteOfStart.insert(segment.start.secondsSince1970,
                                                 model.slotNote(segment.start, segment.start).trimmed());
        if (!note->isEmpty())
            out.append(Entry{segment.id, segment.start, segment.timeLabel, *note});
    }
    return out;
}

// ------------------------------------------------------------------ row

DayNotesPane::NoteRow::NoteRow(const Entry &entry, bool active, std::function<void()> action, AppModel *model,
                               QWidget *parent)
    : QWidget(parent), m_entry(entry), m_active(active), m_action(std::move(action)) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);

    auto *link = new UnderlinedButton(entry.time, this);
    // Marked before anything names it: naming can make its interface, which is then kept.
    markLinkAccessibleElement(link);
    link->setObjectName(QStringLiteral("notes.slotLink"));
    link->setFlat(true);
    link->setToolTip(QStringLiteral("Go to this slot"));
    link->setFocusPolicy(Qt::TabFocus);
    markKeyboardFocus(link);
    connect(link, &QPushButton::clicked, this, [this] { goToSlot(); });
    m_link = link;

    m_note = new UnderlinedLabel(this);
    m_note->setObjectName(QStringLiteral("notes.noteText"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_note->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_note->setMaximumHeight(5 * m_note->fontMetrics().lineSpacing()); // at most five lines
    m_note->installEventFilter(this);
    m_note->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copy = new QAction(QStringLiteral("&Copy Note"), this);
    connect(copy, &QAction::triggered, this, &NoteRow::copyNote);
    auto *go = new QAction(QStringLiteral("&Go to Slot"), this);
    connect(go, &QAction::triggered, this, &NoteRow::goToSlot);
    m_actions = {copy, go};
    m_note->addActions(m_actions);
    // The same menu on the time link, which takes the keyboard (the menu key,
    // Shift+F10), so copying a note needs no mouse.
    link->setContextMenuPolicy(Qt::ActionsContextMenu);
    link->addActions(m_actions);

    layout->addWidget(link, 0, Qt::AlignTop);
    layout->addWidget(m_note, 1);
    if (model) {
        new HoverCursorModifier(link, Qt::PointingHandCursor, *model);
        new HoverCursorModifier(m_note, Qt::IBeamCursor, *model);
    }
    setEntry(entry);
}

void DayNotesPane::NoteRow::setEntry(const Entry &entry) {
    m_entry = entry;
    static_cast<QPushButton *>(m_link)->setText(entry.time);
    m_link->setAccessibleName(QStringLiteral("Go to ") + entry.time);
    m_note->setText(entry.text);
    restyle();
}

void DayNotesPane::NoteRow::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    restyle();
}

QColor DayNotesPane::NoteRow::underlineColor() const {
    // The accent while active, else the secondary colour; stronger while the
    // pointer is over the row.
    QColor underline = m_active ? palette().color(QPalette::Highlight) : secondary(palette());
    underline.setAlphaF(underline.alphaF() * (m_hovering ? 0.9 : 0.45));
    return underline;
}

void DayNotesPane::NoteRow::restyle() {
    const QColor text = m_active ? asText(palette().color(QPalette::Highlight), palette())
                                 : palette().color(QPalette::WindowText);
    m_link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; font-family: monospace; }")
                              .arg(rgba(asText(secondary(palette()), palette()))));
    m_note->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(rgba(text)));
    static_cast<UnderlinedButton *>(m_link)->setUnderlineColor(underlineColor());
    static_cast<UnderlinedLabel *>(m_note)->setUnderlineColor(underlineColor());
    setAccessibleSelected(m_link, m_active);
}

void DayNotesPane::NoteRow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void DayNotesPane::NoteRow::copyNote() {
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_entry.text);
}

void DayNotesPane::NoteRow::goToSlot() {
    if (m_action)
        m_action();
}

void DayNotesPane::NoteRow::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    m_hovering = true;
    restyle();
}

void DayNotesPane::NoteRow::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    m_hovering = false;
    restyle();
}

bool DayNotesPane::NoteRow::eventFilter(QObject *watched, QEvent *event) {
    // A click on the note goes to its slot, while still starting a selection.
    if (watched == m_note && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_note->hasSelectedText())
        goToSlot();
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ pane

DayNotesPane::DayNotesPane(AppModel &model, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_model(&model), m_scheduler(scheduler) {
    setObjectName(QStringLiteral("notes.pane"));
    setAccessibleName(QStringLiteral("Notes"));
    setFixedWidth(static_cast<int>(paneWidth));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 8);
    auto *title = new QLabel(QStringLiteral("Notes"), this);
    markSingleAccessibleElement(title, QAccessible::Heading);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    title->setAccessibleName(QStringLiteral("Notes"));
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("notes.close"));
    m_close->setIcon(QIcon::fromTheme(QStringLiteral("window-close"),
                                      style()->standardIcon(QStyle::SP_TitleBarCloseButton)));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(20, 20);
    m_close->setIconSize(QSize(12, 12));
    m_close->setToolTip(QStringLiteral("Hide notes (Ctrl+Alt+0)"));
    m_close->setAccessibleName(QStringLiteral("Hide notes"));
    markKeyboardFocus(m_close);
    new HoverCursorModifier(m_close, Qt::PointingHandCursor, model);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_close);
    outer->addLayout(header);

    auto *body = new QWidget(this);
    m_body = new QStackedLayout(body);
    auto *emptyPage = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(14, 0, 14, 0);
    m_empty = new QLabel(emptyText);
    m_empty->setWordWrap(true);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(m_empty);
    emptyLayout->addStretch(1);
    m_body->addWidget(emptyPage);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Notes"));
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 0, 6, 8);
    m_listLayout->setSpacing(2);
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    m_body->addWidget(m_scroll);
    outer->addWidget(body, 1);
    rebuildRows();
}

DayNotesPane::~DayNotesPane() = default;

QList<DayNotesPane::NoteRow *> DayNotesPane::rows() const {
    QList<NoteRow *> out;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *row = qobject_cast<NoteRow *>(m_listLayout->itemAt(i)->widget()))
            out.append(row);
    return out;
}

DayNotesPane::NoteRow *DayNotesPane::row(const QUuid &id) const {
    for (NoteRow *r : rows())
        if (r->entry().id == id)
            return r;
    return nullptr;
}

void DayNotesPane::setNotes(const QList<Entry> &notes) {
    if (notes == m_notes)
        return;
    m_notes = notes;
    rebuildRows();
}

void DayNotesPane::rebuildRows() {
    // Rows keep their identity by entry id, so a row survives a change of its text.
    QHash<QUuid, NoteRow *> old;
    for (NoteRow *r : rows()) {
        m_listLayout->removeWidget(r);
        old.insert(r->entry().id, r);
    }
    int at = 0;
    for (const Entry &entry : std::as_const(m_notes)) {
        const bool active = m_active && *m_active == entry.id;
        NoteRow *r = old.take(entry.id);
        if (r) {
            r->setEntry(entry);
            r->setActive(active);
        } else {
            const QUuid id = entry.id;
            r = new NoteRow(entry, active, [this, id] { select(id); }, m_model.data(), m_list);
        }
        m_listLayout->insertWidget(at++, r);
    }
    qDeleteAll(old);
    m_body->setCurrentIndex(m_notes.isEmpty() ? 0 : 1);
}

void DayNotesPane::setActiveSegmentID(std::optional<QUuid> id) {
    if (id == m_active)
        return;
    m_active = id;
    for (NoteRow *r : rows())
        r->setActive(id && r->entry().id == *id);
    // Only a change scrolls, and only to a slot that has a note.
    if (id)
        if (NoteRow *r = row(*id))
            scrollToRow(r);
}

void DayNotesPane::select(const QUuid &id) {
    if (m_onSelect)
        m_onSelect(id);
}

void DayNotesPane::scrollToRow(NoteRow *row) {
    QScrollBar *bar = m_scroll->verticalScrollBar();
    m_list->layout()->activate();
    // The least move that brings the row into view.
    const int top = row->y();
    const int bottom = row->y() + row->height();
    const int viewHeight = m_scroll->viewport()->height();
    int target = bar->value();
    if (top < target)
        target = top;
    else if (bottom > target + viewHeight)
        target = bottom - viewHeight;
    target = std::clamp(target, bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    const int from = bar->value();
    const double started = 0;
    auto elapsed = std::make_shared<double>(started);
    const double frame = 1.0 / 60.0;
    m_scrollTimer = m_scheduler.every(frame, this, [this, bar, from, target, elapsed, frame] {
        *elapsed += frame;
        const double t = std::min(1.0, *elapsed / scrollSeconds);
        const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        bar->setValue(from + static_cast<int>(std::lround((target - from) * eased)));
        if (t >= 1)
            m_scrollTimer.reset();
    });
}

} // namespace velmora
