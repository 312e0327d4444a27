#pragma once

#include "platform/Workspace.h"

#include <QObject>
#include <QtGlobal>

struct xcb_connection_t;
class QSocketNotifier;

namespace velmora {

// Tells when another application comes to the front: the window manager's
// active window (_NET_ACTIVE_WINDOW) changed and now belongs to a process
// other than the last one reported. A window switch within one application,
// or a moment with no active window, reports nothing. Uses an X connection of
// its own, read on the main thread; without an X server it stays silent.
class X11ActivationWatcher final : public QObject {
    Q_OBJECT
public:
    explicit X11ActivationWatcher(const Workspace &workspace, QObject *parent = nullptr);
    ~X11ActivationWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void activated(const velmora::FrontApplication &app);

private:
    void readEvents();

    const Workspace &m_workspace;
    xcb_connection_t *m_connection = nullptr;
    quint32 m_activeWindowAtom = 0;
    QSocketNotifier *m_notifier = nullptr;
    qint64 m_lastPid = 0;
};

} // namespace velmora
