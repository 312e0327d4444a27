#pragma once

#include "platform/LoginItem.h"

#include <QObject>
#include <QString>
#include <optional>

namespace velmora {

// What the "Open at login" row shows and does, without widgets: the toggle
// follows the system's login item, never a preference of ours. The status is
// read again after every change, so a registration the system holds for
// approval shows as off with the approval buttons.
class OpenAtLoginSetting : public QObject {
    Q_OBJECT
public:
    explicit OpenAtLoginSetting(LoginItem &item, QObject *parent = nullptr);

    LoginItemStatus status() const { return m_status; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // On exactly while the item is enabled.
    bool isOn() const { return m_status == LoginItemStatus::enabled; }
    // The line under "Open at login"; empty when none.
    QString subtitle() const;
    // "Open Login Items Settings…" and "Cancel login request" show.
    bool showsApprovalButtons() const { return m_status == LoginItemStatus::requiresApproval; }

    // The toggle's change: switch the item on or off.
    void setOpenAtLogin(bool on);
    // Reads the status afresh; the error line stays.
    void refreshStatus();
    // "Open Login Items Settings…".
    void openLoginItemsSettings() { m_item.openLoginItemsSettings(); }

    static QString title() { return QStringLiteral("Open at login"); }

Q_SIGNALS:
    void changed();

private:
    void setState(LoginItemStatus status, std::optional<QString> error);

    LoginItem &m_item;
    LoginItemStatus m_status;
    std::optional<QString> m_errorMessage;
};

} // namespace velmora
