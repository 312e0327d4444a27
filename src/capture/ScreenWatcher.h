#pragma once

#include <QObject>
#include <QPointer>

namespace velmora {

class AppModel;

// The capture loop. The model owns it; it holds the model weakly.
class ScreenWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QPointer<AppModel> model;

    // Starts the loop; the first tick runs soon after.
    virtual void start();
    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};

} // namespace velmora
