#include "replay/window/DayReplayView.h"

#include "core/DayCalendar.h"
#include "model/AppModel.h"
#include "platform/Clock.h"
#include "platform/DesktopPrefs.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "replay/common/OnScreen.h"
#include "replay/common/ReplayMotion.h"
#include "replay/window/CheckInSaveBanner.h"
#include "replay/timeline/DayActiveTimeline.h"
#include "replay/session/DayReplaySession.h"
#include "replay/window/DayReplayToolbar.h"
#include "replay/common/HoverCursorModifier.h"
#include "replay/window/ReplayKeyView.h"
#include "replay/session/ReplayLibraryWatcher.h"
#include "replay/window/ReplayWindowChrome.h"
#include "replay/slotlist/SlotListController.h"
#include "replay/slotlist/SlotListView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLabel *label(const QString &name, const QString &text, QFont::Weight weight, double scale) {
    auto *l = new QLabel(text);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setWeight(weight);
    if (scale != 1)
        f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    return l;
}

QWidget *centredColumn(const QString &name, std::initializer_list<QWidget *> children, int spacing) {
    auto *column = new QWidget;
    column->setObjectName(name);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (QWidget *child : children) {
        auto *text = qobject_cast<QLabel *>(child);
        if (!text || !text->wordWrap()) {
            layout->addWidget(child, 0, Qt::AlignHCenter);
            continue;
        }
        // Wrapped text is centred by stretches, not by an alignment: a layout
        // gives an aligned label the height of its preferred width, which
        // cuts its lines.
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(child, 100);
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addStretch(1);
    return column;
}

// Until the settings build the explainer with its grant button.
QWidget *plainPermissionExplainer() {
    auto *text = label(QStringLiteral("replay.permissionExplainer.text"),
                       QStringLiteral("Allow Screen Recording, then quit and reopen Velmora to enable capture."),
                       QFont::Normal, 1);
    text->setMaximumWidth(380);
    text->setForegroundRole(QPalette::PlaceholderText);
    auto *title = label(QStringLiteral("replay.permissionExplainer.title"), QStringLiteral("Screen Recording Required"),
                        QFont::DemiBold, 1.4);
    QWidget *column = centredColumn(QStringLiteral("replay.permissionExplainer"), {title, text}, 14);
    column->setAccessibleName(QStringLiteral("Screen Recording Required"));
    return column;
}

QWidget *emptyDayNotice(QStyle *style) {
    auto *icon = new QLabel;
    icon->setPixmap(QIcon::fromTheme(QStringLiteral("view-list-details"), style->standardIcon(QStyle::SP_FileDialogListView))
                        .pixmap(36, 36));
    icon->setAccessibleName(QString());
    auto *title = label(QStringLiteral("replay.emptyState.title"), QStringLiteral("No slots for this day"),
                        QFont::DemiBold, 1.4);
    auto *text = label(QStringLiteral("replay.emptyState.text"),
                       QStringLiteral("Stills are kept for the retention in Settings. This day has none left."),
                       QFont::Normal, 1);
    text->setForegroundRole(QPalette::PlaceholderText);
    QWidget *column = centredColumn(QStringLiteral("replay.emptyState.notice"), {icon, title, text}, 8);
    column->setAccessibleName(QStringLiteral("No slots for this day"));
    return column;
}

} // namespace

DayReplayView::DayReplayView(AppModel &model, QMainWindow *window, QWidget *parent)
    : QWidget(parent), m_model(&model), m_window(window) {
    setObjectName(QStringLiteral("replay"));
    setAccessibleName(QStringLiteral("Replay"));
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    m_session = new DayReplaySession(model.platform().clock->now(), this);
    if (const std::optional<bool> shown = model.platform().defaults->boolValue(showNotesPaneKey))
        m_showNotesPane = *shown;
    // The notes pane slides in and out in the replay spring as it fades;
    // under reduced motion it only fades. The settings gear moves along with
    // the slide.
    m_notesTransition = new ScheduledAnimation(*model.platform().clock, *model.platform().scheduler, nullptr, this);
    m_notesTransition->jumpTo(m_showNotesPane ? 1.0 : 0.0);
    connect(m_notesTransition, &ScheduledAnimation::valueChanged, this, [this] {
        updateRegions();
        updateGearPadding();
    });

    buildContent();
    buildSlotParts();
    m_banner = new CheckInSaveBanner(model, this);
    connect(m_banner, &CheckInSaveBanner::bannerShownChanged, this, &DayReplayView::placeBanner);
    m_watcher = new ReplayLibraryWatcher(model, *m_session, this);
    m_chrome = new ReplayWindowChrome(this);

    if (window) {
        m_toolbar = new DayReplayToolbar(model, window);
        window->addToolBar(Qt::TopToolBarArea, m_toolbar);
        m_toolbar->setNotesShown(m_showNotesPane);
        connect(m_toolbar, &DayReplayToolbar::stepDayRequested, this, &DayReplayView::stepDay);
        connect(m_toolbar, &DayReplayToolbar::todayRequested, this, &DayReplayView::goToToday);
        connect(m_toolbar, &DayReplayToolbar::notesToggleRequested, this, &DayReplayView::toggleNotesPane);
    }

    connect(m_session, &DayReplaySession::slotJumpChanged, this, [this] {
        if (const auto jump = m_session->slotJump())
            followSlotJump(jump->id);
    });
    connect(m_session, &DayReplaySession::segmentsChanged, this, &DayReplayView::updateContent);
    connect(&model, &AppModel::showsSettingsChanged, this, [this] {
        if (m_model)
            handleSettingsChange(m_model->showsSettings());
    });
    connect(&model, &AppModel::selectedDateChanged, this, [this] {
        if (m_model)
            handleSelectedDateChange(m_model->selectedDate());
    });
    connect(&model, &AppModel::slotGrainChanged, this, &DayReplayView::handleGrainChange);
    connect(&model, &AppModel::statusChanged, this, &DayReplayView::updateContent);

    plugSlotParts();
    updateKeyMonitor();
    setFocusPolicy(model.showsSettings() ? Qt::NoFocus : Qt::StrongFocus);
    updateContent();
}

DayReplayView::~DayReplayView() {
    if (m_appeared)
        handleDisappear();
    if (m_confirmation)
        delete m_confirmation.data();
    delete m_toolbar.data();
}

DayReplayToolbar *DayReplayView::toolbar() const { return m_toolbar; }

void DayReplayView::buildContent() {
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_emptyState = new QWidget;
    m_emptyState->setObjectName(QStringLiteral("replay.emptyState"));
    auto *emptyLayout = new QVBoxLayout(m_emptyState);
    m_explainer = plainPermissionExplainer();
    m_emptyNotice = emptyDayNotice(style());
    emptyLayout->addWidget(m_explainer);
    emptyLayout->addWidget(m_emptyNotice);
    m_pages->addWidget(m_emptyState);

    m_replayPage = new QWidget;
    m_replayPage->setObjectName(QStringLiteral("replay.layout"));
    auto *row = new QHBoxLayout(m_replayPage);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto addRegion = [&](Region region, const QString &name, int stretch) {
        auto *container = new QWidget;
        container->setObjectName(name);
        auto *layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        container->hide();
        m_containers.insert(region, container);
        row->addWidget(container, stretch);
        return layout;
    };
    addRegion(Region::timelineStrip, QStringLiteral("replay.region.timeline"), 0)->setContentsMargins(8, 8, 0, 8);
    m_containers.value(Region::timelineStrip)->setFixedWidth(72 + 8);
    addRegion(Region::slotList, QStringLiteral("replay.region.slotList"), 1);
    addRegion(Region::notesPane, QStringLiteral("replay.region.notesPane"), 0)->setContentsMargins(10, 10, 10, 10);
    m_containers.value(Region::notesPane)->setFixedWidth(notesPaneRegionWidth);
    row->addStretch(0);
    m_pages->addWidget(m_replayPage);
}

void DayReplayView::setRegionWidget(Region region, QWidget *widget) {
    QWidget *container = m_containers.value(region);
    if (QWidget *old = regionWidget(region)) {
        container->layout()->removeWidget(old);
        delete old;
    }
    if (widget) {
        const bool explicitlyHidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
        container->layout()->addWidget(widget);
        // A layout shows a new child of a visible container only later; the
        // part must be there (and able to take the focus) at once.
        if (!explicitlyHidden)
            widget->show();
    }
    updateRegions();
}

QWidget *DayReplayView::regionWidget(Region region) const {
    QWidget *container = m_containers.value(region);
    QLayoutItem *item = container && container->layout()->count() ? container->layout()->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

QWidget *DayReplayView::regionContainer(Region region) const { return m_containers.value(region); }

void DayReplayView::setPermissionExplainer(QWidget *explainer) {
    if (!explainer)
        return;
    auto *layout = static_cast<QVBoxLayout *>(m_emptyState->layout());
    // The layout hands back the old widget's item, which is ours to delete.
    delete layout->replaceWidget(m_explainer, explainer);
    delete m_explainer;
    m_explainer = explainer;
    updateContent();
}

bool DayReplayView::showsSlots() const { return !m_session->segments().isEmpty(); }

void DayReplayView::updateContent() {
    const bool slots = showsSlots();
    // A day with slots shows them even while the permission is missing.
    const bool needsPermission = m_model && m_model->status() == WatcherStatus::needsScreenRecording;
    m_explainer->setVisible(needsPermission);
    m_emptyNotice->setVisible(!needsPermission);
    m_pages->setCurrentWidget(slots ? m_replayPage : m_emptyState);
    updateRegions();
    updateGearPadding();
}

double DayReplayView::notesPaneOpacity() const {
    return std::clamp(m_notesTransition->value().toDouble(), 0.0, 1.0);
}

double DayReplayView::notesPaneReveal() const {
    const DesktopPrefs *prefs = m_model ? m_model->platform().desktopPrefs : nullptr;
    if (prefs && prefs->reduceMotion())
        return m_showNotesPane || notesPaneOpacity() > 0 ? 1 : 0; // out while it fades, no slide
    return notesPaneOpacity();
}

int DayReplayView::notesRegionWidth() const { return int(std::lround(notesPaneRegionWidth * notesPaneReveal())); }

int DayReplayView::listScrollBarWidth() const {
    return m_slotListView ? m_slotListView->verticalScrollBar()->sizeHint().width() : 0;
}

void DayReplayView::updateGearPadding() {
    // Over a day of slots, 16 in from the list's trailing edge (the window's,
    // or the notes panel's as it slides) but never over the list's scroll
    // bar, which lies along that edge; in the corner (16) otherwise.
    const double padding = showsSlots() ? notesRegionWidth() + std::max(16, listScrollBarWidth()) : 16;
    if (padding != m_gearPadding) {
        m_gearPadding = padding;
        Q_EMIT settingsGearPlacementChanged();
    }
}

void DayReplayView::updateRegions() {
    for (auto it = m_containers.cbegin(); it != m_containers.cend(); ++it) {
        bool visible = regionWidget(it.key()) != nullptr;
        if (it.key() == Region::notesPane) {
            const int width = notesRegionWidth();
            visible = visible && width > 0;
            it.value()->setFixedWidth(std::max(width, 1));
            fadeNotesRegion(it.value());
        }
        it.value()->setVisible(visible);
    }
}

void DayReplayView::fadeNotesRegion(QWidget *region) {
    // Drawn through an opacity effect only while it fades: the effect draws
    // the pane off screen on every repaint.
    const double opacity = notesPaneOpacity();
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(region->graphicsEffect());
    if (opacity >= 1) {
        if (effect)
            region->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(region);
        region->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

double DayReplayView::settingsGearTrailingPadding() const { return m_gearPadding; }

int DayReplayView::gearInsetInList() const {
    // How far in from the rows' trailing edge the gear ends: its padding
    // less the notes panel and the scroll bar it lies beside.
    return std::max(0, int(std::lround(m_gearPadding)) - notesRegionWidth() - listScrollBarWidth());
}

void DayReplayView::setSettingsGearSize(QSize size) {
    // The gear lies over the list's trailing edge, just left of its scroll
    // bar, as the list scrolls: no row reaches under it.
    if (m_slotListView)
        m_slotListView->setTrailingMargin(size.isEmpty() ? 0 : gearInsetInList() + size.width() + gearClearance);
}

void DayReplayView::stepDay(int by) {
    if (m_model)
        m_model->selectDay(dayByAdding(by, m_model->selectedDate()));
}

void DayReplayView::goToToday() {
    if (!m_model)
        return;
    // Today is recomputed first, so a missed change of day still lands on it.
    m_model->refreshToday();
    m_model->selectDay(m_model->today());
}

void DayReplayView::toggleNotesPane() { setShowNotesPane(!m_showNotesPane); }

void DayReplayView::setShowNotesPane(bool shown) {
    if (m_model)
        m_model->platform().defaults->set(showNotesPaneKey, shown);
    if (m_toolbar)
        m_toolbar->setNotesShown(shown);
    if (shown == m_showNotesPane)
        return;
    m_showNotesPane = shown;
    m_notesTransition->start(notesPaneOpacity(), shown ? 1.0 : 0.0, replaySpringCurve(), replaySpringDurationMs());
    updateContent();
    Q_EMIT showNotesPaneChanged(shown);
}

void DayReplayView::handleAppear() {
    m_appeared = true;
    if (m_model)
        m_session->reload(*m_model, true);
    scriptingSession() = m_session;
    m_chrome->update();
}

void DayReplayView::handleDisappear() {
    m_appeared = false;
    if (scriptingSession() == m_session)
        scriptingSession().clear();
    // The banner's wait ends with the window, which clears its text.
    m_banner->cancel();
}

void DayReplayView::handleSettingsChange(bool showsSettings) {
    if (showsSettings)
        restoreArrowCursor();
    setFocusPolicy(showsSettings ? Qt::NoFocus : Qt::StrongFocus);
    updateKeyMonitor();
}

void DayReplayView::handleSelectedDateChange(Date date) {
    if (m_model)
        m_session->reload(*m_model, startOfDay(date) != m_session->day());
}

void DayReplayView::handleGrainChange() {
    if (m_model)
        m_session->reload(*m_model, false);
}

void DayReplayView::updateKeyMonitor() {
    const bool wanted = m_model && !m_model->showsSettings();
    if (wanted && !m_keyMonitor) {
        m_keyMonitor = new ReplayKeyView(this, *m_model->platform().clock,
                                         [this](const QKeyEvent &event, bool editing) { return handleKey(event, editing); });
    } else if (!wanted && m_keyMonitor) {
        delete m_keyMonitor;
        m_keyMonitor = nullptr;
    }
}

void DayReplayView::buildSlotParts() {
    const Platform &platform = m_model->platform();
    m_slotList = new SlotListController(*m_session, *platform.clock, *platform.scheduler, this);
    connect(m_slotList, &SlotListController::mostVisibleSegmentIDChanged, this,
            &DayReplayView::mostVisibleSegmentIDChanged);
    connect(m_slotList, &SlotListController::slotScrollRequestChanged, this,
            &DayReplayView::slotScrollRequestChanged);

    m_timeline = new DayActiveTimeline(*m_model, *platform.clock, *platform.scheduler, platform.desktopPrefs);
    m_putAway = new PutAwayWindowWatch(*this);
    // Nothing draws the session's timeline while the window is put away: it
    // is built when read, or when the window is back.
    m_session->setTimelineFollowed([this] { return !m_putAway->putOff(); });
    connect(m_putAway, &PutAwayWindowWatch::cameBack, this, [this] {
        m_session->catchUpTimeline();
        if (std::exchange(m_timelinePutOff, false))
            updateTimeline();
    });
    setRegionWidget(Region::timelineStrip, m_timeline);
    m_slotListView = new SlotListView(*m_session, *m_model, *m_slotList, *platform.clock, *platform.scheduler,
                                      platform.desktopPrefs);
    setRegionWidget(Region::slotList, m_slotListView);

    connect(m_timeline, &DayActiveTimeline::adjustRequested, this, [this](int step) { m_slotList->moveSlot(step); });
    connect(m_timeline, &DayActiveTimeline::selectRequested, m_slotList, &SlotListController::selectFromTimeline);
    connect(m_session, &DayReplaySession::timelineChanged, this, &DayReplayView::updateTimeline);
    connect(m_session, &DayReplaySession::segmentsChanged, this, &DayReplayView::updateTimeline);
    connect(m_session, &DayReplaySession::slotIndexChanged, this, &DayReplayView::updateTimeline);
    connect(m_slotList, &SlotListController::mostVisibleSegmentIDChanged, this, &DayReplayView::updateTimeline);
    updateTimeline();
}

void DayReplayView::updateTimeline() {
    if (!m_timeline)
        return;
    if (m_putAway->putOff()) {
        m_timelinePutOff = true;
        return;
    }
    m_timelinePutOff = false;
    m_timeline->setModel(m_session->timeline());
    m_timeline->setActiveSegmentID(m_slotList->mostVisibleSegmentID());
    m_timeline->setActiveDescription(m_slotList->timelineAccessibilityValue());
}

void DayReplayView::followSlotJump(const QUuid &id) { m_slotList->reveal(id); }

std::optional<QUuid> DayReplayView::mostVisibleSegmentID() const { return m_slotList->mostVisibleSegmentID(); }

void DayReplayView::setMostVisibleSegmentID(std::optional<QUuid> id) { m_slotList->setMostVisibleSegmentID(id); }

std::optional<QUuid> DayReplayView::slotScrollRequest() const { return m_slotList->slotScrollRequest(); }

std::optional<Date> DayReplayView::suppressMostVisibleUntil() const { return m_slotList->suppressMostVisibleUntil(); }

void DayReplayView::setSuppressMostVisibleUntil(std::optional<Date> until) {
    m_slotList->setSuppressMostVisibleUntil(until);
}

bool DayReplayView::isSuppressingMostVisible() const { return m_slotList->isSuppressingMostVisible(); }

bool DayReplayView::moveSlot(int by) { return m_slotList->moveSlot(by); }

void DayReplayView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_toolbar)
        m_toolbar->show();
    if (!event->spontaneous() && !m_appeared)
        handleAppear();
    placeBanner();
}

void DayReplayView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Minimising hides spontaneously; closing or replacing the view does not.
    if (!event->spontaneous() && m_appeared) {
        handleDisappear();
        // The toolbar goes with a view taken out of its window; a hidden
        // window keeps it, so that it shows again as it was, at its size.
        if (m_toolbar && !window()->isHidden())
            m_toolbar->hide();
    }
}

void DayReplayView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeBanner();
}

void DayReplayView::placeBanner() {
    if (!m_banner || !m_banner->isVisible())
        return;
    m_banner->adjustSize();
    const int w = std::min(m_banner->width(), width() - 20);
    m_banner->setGeometry((width() - w) / 2, 10, w, m_banner->height());
    m_banner->raise();
}

void DayReplayView::keyPressEvent(QKeyEvent *event) {
    // Keys that reach the view through the focus travel on; the key monitor
    // handles the window's keys.
    event->ignore();
}

} // namespace velmora
