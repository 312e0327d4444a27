#include "settings/OpenAtLoginSetting.h"

namespace velmora {

OpenAtLoginSetting::OpenAtLoginSetting(LoginItem &item, QObject *parent)
    : QObject(parent), m_item(item), m_status(item.status()) {}

QString OpenAtLoginSetting::subtitle() const {
    switch (m_status) {
    case LoginItemStatus::notRegistered:
    case LoginItemStatus::enabled:
        return {};
    case LoginItemStatus::requiresApproval:
        return QStringLiteral("Off until you allow Velmora in Login Items settings.");
    case LoginItemStatus::notFound:
        return QStringLiteral("Your desktop couldn’t find a login item for Velmora. Turn this on to register it.");
    }
    return QStringLiteral("Login status is unavailable.");
}

void OpenAtLoginSetting::setOpenAtLogin(bool on) {
    setState(m_status, std::nullopt);
    const LoginItemStatus now = m_item.status();
    std::optional<QString> failure;
    if (on) {
        if (now == LoginItemStatus::requiresApproval)
            m_item.openLoginItemsSettings();
        else if (now != LoginItemStatus::enabled)
            failure = m_item.registerItem();
    } else if (now == LoginItemStatus::enabled || now == LoginItemStatus::requiresApproval) {
        failure = m_item.unregisterItem();
    }
    std::optional<QString> error;
    if (failure)
        error = QStringLiteral("Couldn’t update Open at login: ") + *failure;
    setState(m_item.status(), error);
}

void OpenAtLoginSetting::refreshStatus() { setState(m_item.status(), m_errorMessage); }

void OpenAtLoginSetting::setState(LoginItemStatus status, std::optional<QString> error) {
    if (status == m_status && error == m_errorMessage)
        return;
    m_status = status;
    m_errorMessage = std::move(error);
    Q_EMIT changed();
}

} // namespace velmora
