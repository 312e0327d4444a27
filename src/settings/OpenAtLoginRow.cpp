#include "settings/OpenAtLoginRow.h"

#include "settings/ElidedLabel.h"
#include "settings/OpenAtLoginSetting.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmora {

OpenAtLoginRow::OpenAtLoginRow(LoginItem &item, QWidget *parent)
    : QWidget(parent), m_setting(new OpenAtLoginSetting(item, this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_toggle = new QCheckBox(OpenAtLoginSetting::title(), this);
    m_toggle->setObjectName(QStringLiteral("settings.openAtLogin"));
    m_toggle->setAccessibleName(OpenAtLoginSetting::title());
    m_toggle->setAccessibleDescription(QStringLiteral("Automatically opens Velmora when you log in to this computer."));
    layout->addWidget(m_toggle);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("settings.openAtLogin.status"));
    m_subtitle->setWordWrap(true);
    makeSecondaryCaption(m_subtitle);
    layout->addWidget(m_subtitle);

    auto *buttons = new QHBoxLayout;
    m_approve = new QPushButton(QStringLiteral("Open Login Items Settings…"), this);
    m_approve->setObjectName(QStringLiteral("settings.openAtLogin.approve"));
    m_approve->setAccessibleDescription(QStringLiteral("Opens System Settings to approve Velmora opening at login."));
    m_cancelRequest = new QPushButton(QStringLiteral("Cancel login request"), this);
    m_cancelRequest->setObjectName(QStringLiteral("settings.openAtLogin.cancel"));
    m_cancelRequest->setAccessibleDescription(QStringLiteral("Unregisters Velmora so it will not open at login."));
    buttons->addWidget(m_approve);
    buttons->addWidget(m_cancelRequest);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("settings.openAtLogin.error"));
    m_error->setWordWrap(true);
    makeSecondaryCaption(m_error);
    layout->addWidget(m_error);

    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        m_setting->setOpenAtLogin(on);
        // The click moved the toggle; a change that leaves the status as it
        // was signals nothing, and the toggle must still go back to it.
        sync();
    });
    connect(m_approve, &QPushButton::clicked, this, [this] { m_setting->openLoginItemsSettings(); });
    connect(m_cancelRequest, &QPushButton::clicked, this, [this] { m_setting->setOpenAtLogin(false); });
    connect(m_setting, &OpenAtLoginSetting::changed, this, &OpenAtLoginRow::sync);
    // Coming back from the desktop's settings shows what the system now holds.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_setting->refreshStatus();
    });
    sync();
}

void OpenAtLoginRow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_setting->refreshStatus();
}

void OpenAtLoginRow::sync() {
    {
        // The toggle shows the system's answer, which is no new choice.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(m_setting->isOn());
    }
    const QString subtitle = m_setting->subtitle();
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_approve->setVisible(m_setting->showsApprovalButtons());
    m_cancelRequest->setVisible(m_setting->showsApprovalButtons());
    const auto &error = m_setting->errorMessage();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

} // namespace velmora
