#include "settings/SettingsGear.h"

#include "platform/PaletteStyleSheet.h"

#include "core/ElapsedTime.h"
#include "core/PopupPlacement.h"
#include "model/AppModel.h"
#include "platform/Clock.h"
#include "platform/FocusRing.h"
#include "platform/Platform.h"
#include "settings/AccessibleValue.h"
#include "settings/SettingsPopover.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QIcon>
#include <QMetaObject>
#include <QShowEvent>
#include <algorithm>

namespace velmora {

bool gearClickOpensSettings(Date closedAt, Date now) {
    return !happenedWithinOrAt(closedAt, now, gearReopenGuardSeconds);
}

QSizeF settingsPopoverSize(QSizeF container) {
    return {std::min(std::max(0.42 * container.width(), 380.0), 520.0),
            std::min(std::max(0.6 * container.height(), 400.0), 620.0)};
}

namespace {
constexpr int gearDiameter = 36;
// The symbol inside the circle: as large as a system symbol in a large
// round button.
constexpr int gearSymbolSide = 20;
constexpr int popoverGap = 6;
} // namespace

SettingsGear::SettingsGear(AppModel &model, QWidget *parent) : QToolButton(parent), m_model(&model) {
    setObjectName(QStringLiteral("settings.gear"));
    setText(QStringLiteral("Settings"));
    setIcon(QIcon::fromTheme(QStringLiteral("preferences-system"),
                             QIcon::fromTheme(QStringLiteral("emblem-system"))));
    setIconSize(QSize(gearSymbolSide, gearSymbolSide));
    if (icon().isNull()) {
        // A gear sign when the theme has no icon, drawn as large as the icon
        // would be, in the button's own text colour.
        setText(QStringLiteral("\u2699"));
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        QFont glyph = font();
        glyph.setPixelSize(gearSymbolSide);
        setFont(glyph);
    } else {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    setFixedSize(gearDiameter, gearDiameter);
    setPaletteStyleSheet(this, [](const QPalette &palette) {
        return QStringLiteral("QToolButton { border-radius: %1px; border: 1px solid %2; background: %3; }"
                              "QToolButton:hover { background: %4; }")
            .arg(gearDiameter / 2)
            .arg(palette.color(QPalette::Mid).name(), palette.color(QPalette::Button).name(),
                 palette.color(QPalette::Midlight).name());
    });
    setToolTip(QStringLiteral("Settings (Ctrl+,)"));
    setAccessibleName(QStringLiteral("Settings"));
    setFocusPolicy(Qt::TabFocus);
    markKeyboardFocus(this, gearDiameter / 2.0);
    connect(this, &QToolButton::clicked, this, &SettingsGear::toggleSettings);
    connect(&model, &AppModel::showsSettingsChanged, this, &SettingsGear::followSettingsFlag);
    updateAccessibility();
}

SettingsGear::~SettingsGear() {
    if (m_popover) {
        disconnect(m_popover, nullptr, this, nullptr);
        delete m_popover.data();
    }
    if (m_model)
        m_model->closeSettings();
}

void SettingsGear::toggleSettings() {
    if (!m_model)
        return;
    if (m_model->showsSettings()) {
        m_model->closeSettings();
        return;
    }
    if (gearClickOpensSettings(m_model->settingsClosedAt(), m_model->platform().clock->now()))
        m_model->openSettings();
}

void SettingsGear::showEvent(QShowEvent *event) {
    QToolButton::showEvent(event);
    if (event->spontaneous())
        return;
    // One turn of the event loop later, so the window that was opened for a
    // "Settings…" is found by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_model)
                m_model->openSettingsWhenReady(0);
        },
        Qt::QueuedConnection);
    if (m_model && m_model->showsSettings())
        presentPopover();
}

void SettingsGear::hideEvent(QHideEvent *event) {
    QToolButton::hideEvent(event);
    // A minimised window is still there; only a gear that really goes (its
    // window closes, the root swaps its content) closes the settings.
    if (event->spontaneous())
        return;
    dismissPopover();
    if (m_model)
        m_model->closeSettings();
}

void SettingsGear::followSettingsFlag() {
    updateAccessibility();
    if (m_model && m_model->showsSettings()) {
        if (isVisible())
            presentPopover();
    } else {
        dismissPopover();
    }
}

void SettingsGear::presentPopover() {
    if (m_popover || !m_model)
        return;
    // Built afresh for every showing, so its sections start as the model is now.
    auto *popover = new SettingsPopover(*m_model, m_pane);
    popover->setAnchor(this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(popover, &SettingsPopover::paneChanged, this, [this](SettingsPane pane) { m_pane = pane; });
    connect(popover, &SettingsPopover::closed, this, &SettingsGear::popoverClosed);
    m_popover = popover;

    popover->resize(settingsPopoverSize(m_containerSize).toSize());
    placePopover();
    // The window may still be finding its place (just reopened for
    // "Settings…", its frame not yet placed by the window manager, the gear
    // not yet in its corner): the popover follows until it closes.
    window()->installEventFilter(this);
    popover->show();
}

void SettingsGear::placePopover() {
    if (!m_popover)
        return;
    // Above the gear, its trailing edge on the gear's, within the window.
    const QSize size = m_popover->size();
    const QPoint gearTopRight = mapToGlobal(QPoint(width(), 0));
    const QRect wanted(QPoint(gearTopRight.x() - size.width(), gearTopRight.y() - popoverGap - size.height()), size);
    m_popover->move(placedPopup(this, wanted).topLeft());
}

bool SettingsGear::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placePopover();
    return QToolButton::eventFilter(watched, event);
}

void SettingsGear::moveEvent(QMoveEvent *event) {
    QToolButton::moveEvent(event);
    placePopover();
}

void SettingsGear::dismissPopover() {
    window()->removeEventFilter(this);
    if (!m_popover)
        return;
    SettingsPopover *popover = m_popover;
    m_popover = nullptr;
    disconnect(popover, nullptr, this, nullptr);
    popover->close(); // deletes itself
}

void SettingsGear::popoverClosed() {
    // The popover closed itself (a click outside it, Escape): that ends the
    // settings, and stamps the time so the click on the gear that closed it
    // does not reopen them.
    m_popover = nullptr;
    window()->removeEventFilter(this);
    if (m_model)
        m_model->closeSettings();
}

void SettingsGear::updateAccessibility() {
    const bool open = m_model && m_model->showsSettings();
    setAccessibleDescription(open ? QStringLiteral("Closes Settings.") : QStringLiteral("Opens Settings."));
    setAccessibleValue(this, open ? QStringLiteral("Open") : QString());
}

} // namespace velmora
