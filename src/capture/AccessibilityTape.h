#pragma once

#include "platform/Workspace.h"

#include <QObject>
#include <QPointer>

namespace velmora {

class AppModel;

// Records app switches, focus changes and menu choices while allowed.
class AccessibilityTape : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Attaches the tape to the model that stores its events.
    virtual void start(AppModel *model);
    // Whether events may be recorded (false while capture is paused).
    bool isRecording = false;
    // Stops observing any application.
    virtual void stopObserving();
    // Records the application now in front and starts observing it.
    virtual void recordFrontmost(const FrontApplication &app);
    // Re-reads the trust state and the front application.
    virtual void refresh();

    bool isObserving() const { return m_observing; }

protected:
    AppModel *m_model = nullptr; // the owner; the tape never outlives it
    bool m_observing = false;
};

} // namespace velmora
