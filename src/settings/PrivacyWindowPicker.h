#pragma once

#include "capture/OnScreenWindow.h"

#include <QList>
#include <QWidget>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace velmora {

struct Platform;

// The list of on-screen windows the settings show in place of their form
// while the user picks one to exclude. The windows are read each time the
// picker comes on screen. Escape is the Cancel button's key, so it leaves the
// picker without closing the settings around it.
class PrivacyWindowPicker : public QWidget {
    Q_OBJECT
public:
    PrivacyWindowPicker(const Platform &platform, std::function<void(const OnScreenWindow &)> onPick,
                        std::function<void()> onCancel, QWidget *parent = nullptr);

    const QList<OnScreenWindow> &windows() const { return m_windows; }
    QListWidget *list() const { return m_list; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Reads the on-screen windows into the list.
    void loadWindows();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pick(QListWidgetItem *item);

    const Platform &m_platform;
    bool m_picked = false;
    std::function<void(const OnScreenWindow &)> m_onPick;
    std::function<void()> m_onCancel;
    QList<OnScreenWindow> m_windows;
    QListWidget *m_list = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace velmora
