#include "replay/window/DayReplayToolbar.h"

#include "core/DayCalendar.h"
#include "model/AppModel.h"
#include "platform/AccessibleElement.h"
#include "platform/FocusRing.h"
#include "platform/Platform.h"
#include "replay/window/DayTitlePicker.h"
#include "replay/window/TodayButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace velmora {

namespace {

QToolButton *iconButton(const QString &name, const QString &label, const QString &help, const QIcon &icon) {
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAccessibleName(label);
    button->setToolTip(help);
    button->setText(label);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    markKeyboardFocus(button);
    return button;
}

} // namespace

DayReplayToolbar::DayReplayToolbar(AppModel &model, QWidget *parent) : QToolBar(parent), m_model(&model) {
    setObjectName(QStringLiteral("replay.toolbar"));
    setWindowTitle(QStringLiteral("Day"));
    setMovable(false);
    setFloatable(false);
    toggleViewAction()->setVisible(false);

    // The day navigation: its buttons carry no shortcuts of their own; the
    // Day menu owns Ctrl+← and Ctrl+→.
    auto *navigation = new QWidget;
    navigation->setObjectName(QStringLiteral("replay.dayNavigation"));
    auto *row = new QHBoxLayout(navigation);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *group = new QHBoxLayout;
    group->setSpacing(0);
    m_previous = iconButton(QStringLiteral("replay.previousDay"), QStringLiteral("Previous day"),
                            QStringLiteral("Previous day (Ctrl+←)"),
                            QIcon::fromTheme(QStringLiteral("go-previous"), style()->standardIcon(QStyle::SP_ArrowLeft)));
    m_next = iconButton(QStringLiteral("replay.nextDay"), QStringLiteral("Next day"),
                        QStringLiteral("Next day (Ctrl+→)"),
                        QIcon::fromTheme(QStringLiteral("go-next"), style()->standardIcon(QStyle::SP_ArrowRight)));
    group->addWidget(m_previous);
    group->addWidget(m_next);
    row->addLayout(group);
    m_picker = new DayTitlePicker(model);
    markKeyboardFocus(m_picker);
    row->addWidget(m_picker);

    const Platform &platform = model.platform();
    m_today = new TodayButton(*platform.clock, *platform.scheduler, platform.desktopPrefs);
    m_today->setObjectName(QStringLiteral("replay.today"));
    m_today->setAutoRaise(true);
    markKeyboardFocus(m_today);
    QFont f = m_today->font();
    f.setWeight(QFont::Medium);
    m_today->setFont(f);
    m_today->setFixedWidth(m_today->sizeHint().width());
    row->addWidget(m_today);
    row->addSpacing(10);
    addWidget(navigation);

    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    m_notesToggle = new QAction(this);
    m_notesToggle->setObjectName(QStringLiteral("replay.notesToggle"));
    m_notesToggle->setIcon(QIcon::fromTheme(QStringLiteral("view-right-pane"),
                                            style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    // A plain button: its name says what a press does ("Hide notes"), which a
    // checked state beside it would contradict.
    m_notesToggle->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0));
    m_notesToggle->setShortcutContext(Qt::WindowShortcut);
    addAction(m_notesToggle);
    // The toolbar makes its action buttons mouse-only; ours take Tab too.
    if (QWidget *button = widgetForAction(m_notesToggle)) {
        button->setObjectName(QStringLiteral("replay.notesToggle"));
        button->setFocusPolicy(Qt::TabFocus);
        markKeyboardFocus(button);
    }
    // The toolbar's own button for what does not fit (shown only then).
    if (auto *more = findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setAccessibleName(QStringLiteral("More day controls"));
        more->setFocusPolicy(Qt::TabFocus);
        markKeyboardFocus(more);
    }

    connect(m_previous, &QToolButton::clicked, this, [this] { Q_EMIT stepDayRequested(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { Q_EMIT stepDayRequested(+1); });
    connect(m_today, &QToolButton::clicked, this, &DayReplayToolbar::todayRequested);
    connect(m_notesToggle, &QAction::triggered, this, &DayReplayToolbar::notesToggleRequested);
    connect(&model, &AppModel::selectedDateChanged, this, &DayReplayToolbar::updateDayState);
    connect(&model, &AppModel::todayChanged, this, &DayReplayToolbar::updateDayState);
    updateDayState();
    setNotesShown(true);
}

void DayReplayToolbar::setNotesShown(bool shown) {
    const QString label = shown ? QStringLiteral("Hide notes") : QStringLiteral("Show notes");
    m_notesToggle->setText(label);
    m_notesToggle->setToolTip(label + QStringLiteral(" (Ctrl+Alt+0)"));
    if (QWidget *button = widgetForAction(m_notesToggle)) {
        button->setAccessibleName(label);
        setAccessibleValueText(button, shown ? QStringLiteral("Shown") : QStringLiteral("Hidden"));
    }
}

void DayReplayToolbar::updateDayState() {
    if (!m_model)
        return;
    const bool isToday = appCalendar().isDateInSameDay(m_model->selectedDate(), m_model->today());
    m_next->setEnabled(!isToday);
    m_today->setEnabled(!isToday);
    // The first state is drawn at once; a change of day eases.
    m_today->setOnToday(isToday, m_dayStateShown);
    m_dayStateShown = true;
    m_today->setToolTip(isToday ? QStringLiteral("You're on today") : QStringLiteral("Go to today"));
    m_today->setAccessibleName(isToday ? QStringLiteral("Today") : QStringLiteral("Go to today"));
    m_today->setAccessibleDescription(isToday ? QStringLiteral("Already showing today.") : QString());
}

} // namespace velmora
