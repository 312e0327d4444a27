#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace velmora {

// The identifier (objectName) of the window that shows the Day Replay view;
// the menus, the tray and scripting find the main window by it.
inline const QString replayWindowIdentifier = QStringLiteral("day-replay");

// Names the window that hosts `host` "day-replay" on every update, and the
// first time it finds the window shown, raises it and gives it the keyboard,
// once for the life of this object (a new view in a new window fronts that
// window again). Updates run when the host is shown or moves to another
// parent; the owner may call update() as well.
class ReplayWindowChrome : public QObject {
    Q_OBJECT
public:
    explicit ReplayWindowChrome(QWidget *host);

    void update();
    bool didOrderFront() const { return m_didOrderFront; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_host;
    bool m_didOrderFront = false;
};

} // namespace velmora
