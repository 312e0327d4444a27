#pragma once

#include <QObject>
#include <QString>

class QWindow;

namespace velmora {

// Names our desktop-file ID on every top-level window we make
// (_GTK_APPLICATION_ID and _KDE_NET_WM_DESKTOP_FILE, which Qt does not write
// on X11), so that the desktop, and another Velmora's capture, tie our windows
// to us without relying on the process id. Installed once on the application;
// does nothing off X11.
class X11OwnWindowHints final : public QObject {
public:
    explicit X11OwnWindowHints(QString desktopFileId, QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mark(QWindow *window) const;
    QString m_desktopFileId;
};

} // namespace velmora
