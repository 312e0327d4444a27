#include "settings/SettingsPopover.h"

#include "model/AppModel.h"
#include "platform/FocusRing.h"
#include "settings/GeneralPane.h"
#include "settings/PermissionRequests.h"
#include "settings/PrivacyExclusionRows.h"
#include "settings/PrivacyPane.h"
#include "settings/PrivacyWindowPicker.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

SettingsPopover::SettingsPopover(AppModel &model, SettingsPane pane, QWidget *parent)
    : PopoverWindow(parent), m_model(&model), m_pane(pane) {
    setObjectName(QStringLiteral("settings.popover"));
    setAccessibleName(QStringLiteral("Settings"));
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::ArrowCursor);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 12, 0, 0);
    m_layout->setSpacing(0);

    // The section picker: a segmented pair of buttons.
    auto *picker = new QWidget(this);
    m_sectionPicker = picker;
    picker->setObjectName(QStringLiteral("settings.pane"));
    picker->setAccessibleName(QStringLiteral("Settings section"));
    auto *pickerLayout = new QHBoxLayout(picker);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(0);
    m_paneButtons = new QButtonGroup(this);
    m_paneButtons->setExclusive(true);
    for (SettingsPane p : allSettingsPanes) {
        auto *button = new QPushButton(settingsPaneTitle(p), picker);
        button->setObjectName(QStringLiteral("settings.pane.") + rawValue(p));
        button->setCheckable(true);
        // One of the two: screen readers read them as a pair of radio buttons.
        button->setAutoExclusive(true);
        button->setChecked(p == m_pane);
        button->setMinimumWidth(90);
        markKeyboardFocus(button);
        m_paneButtons->addButton(button, int(p));
        pickerLayout->addWidget(button);
    }
    // Checked by a click, the arrow keys or a screen reader's toggle alike.
    connect(m_paneButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            setPane(SettingsPane(id));
    });
    m_layout->addWidget(picker, 0, Qt::AlignHCenter);
    m_layout->addSpacing(8);

    showForm();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible() && m_model)
            refreshPermissions(*m_model);
    });
}

QAbstractButton *SettingsPopover::paneButton(SettingsPane pane) const { return m_paneButtons->button(int(pane)); }

void SettingsPopover::setPane(SettingsPane pane) {
    if (pane == m_pane)
        return;
    m_pane = pane;
    m_paneButtons->button(int(pane))->setChecked(true);
    showForm();
    Q_EMIT paneChanged(pane);
}

void SettingsPopover::showForm() {
    if (m_pickingWindow)
        return;
    if (m_form) {
        // Hidden first, so the outgoing section stores what was typed in it.
        m_form->hide();
        m_layout->removeWidget(m_form);
        m_form->deleteLater();
    }
    m_form = new QScrollArea(this);
    m_form->setObjectName(QStringLiteral("settings.form.") + rawValue(m_pane));
    m_form->setWidgetResizable(true);
    m_form->setFrameShape(QFrame::NoFrame);
    m_form->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop of its own, where it would show no mark: Tab goes from
    // the section picker to the form's first control, and the form scrolls
    // to whichever control Tab brings up.
    m_form->setFocusPolicy(Qt::NoFocus);
    m_form->verticalScrollBar()->setAccessibleName(settingsPaneTitle(m_pane));
    if (m_model) {
        if (m_pane == SettingsPane::general)
            m_form->setWidget(new GeneralPane(*m_model));
        else {
            auto *privacy = new PrivacyPane(*m_model);
            connect(privacy, &PrivacyPane::addWindowRequested, this, [this] { setPickingWindow(true); });
            m_form->setWidget(privacy);
        }
    }
    m_layout->addWidget(m_form, 1);
}

void SettingsPopover::setPickingWindow(bool picking) {
    if (picking == m_pickingWindow || !m_model)
        return;
    m_pickingWindow = picking;
    if (picking) {
        // Neither the section picker nor the form is there meanwhile.
        m_sectionPicker->hide();
        m_form->hide();
        m_layout->removeWidget(m_form);
        m_form->deleteLater();
        m_form = nullptr;
        m_windowPicker = new PrivacyWindowPicker(
            m_model->platform(),
            [this](const OnScreenWindow &window) {
                if (m_model)
                    excludePickedWindow(*m_model, window);
                setPickingWindow(false);
            },
            [this] { setPickingWindow(false); }, this);
        m_layout->addWidget(m_windowPicker, 1);
        m_windowPicker->show();
        // The keyboard in the picker, so Escape reaches its Cancel.
        m_windowPicker->list()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Called from the picker's own handlers: it goes once they return.
    m_windowPicker->hide();
    m_layout->removeWidget(m_windowPicker);
    m_windowPicker->deleteLater();
    m_windowPicker = nullptr;
    m_sectionPicker->show();
    showForm();
    if (QAbstractButton *add = m_form->findChild<QAbstractButton *>(QStringLiteral("settings.addWindow")))
        add->setFocus(Qt::OtherFocusReason);
}

void SettingsPopover::showEvent(QShowEvent *event) {
    PopoverWindow::showEvent(event);
    // The keyboard starts on the section picker, so a screen reader announces
    // where it is.
    if (QAbstractButton *selected = paneButton(m_pane))
        selected->setFocus(Qt::PopupFocusReason);
    if (m_model)
        refreshPermissions(*m_model);
}

void SettingsPopover::hideEvent(QHideEvent *event) {
    PopoverWindow::hideEvent(event);
    if (!m_toldClosed) {
        m_toldClosed = true;
        Q_EMIT closed();
    }
}

} // namespace velmora
