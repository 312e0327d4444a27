#pragma once

#include "core/CapturedJPEG.h"
#include "core/FrontmostInfo.h"
#include "core/TapeEvent.h"
#include "core/WatcherStatus.h"

#include <QObject>
#include <QPointer>

namespace velmora {

class BackgroundExecutor;
struct Platform;

// What the capture loop reads and calls of the application model, and
// nothing more. The implementing object must also be a QObject, so that a
// destroyed model reads as gone.
class CaptureModelAccess {
public:
    virtual ~CaptureModelAccess() = default;
    virtual Platform &platform() const = 0;
    virtual WatcherStatus status() const = 0;
    virtual bool isPaused() const = 0;
    virtual void updateScreenRecordingStatus(bool granted) = 0;
    virtual void refreshAccessibilityTrust() = 0;
    // Stores a captured still of the front window described by `front`. Its
    // files are written on `executor`; the still joins the records once they
    // are (stills keep the order they came in).
    virtual void recordStillInBackground(const CapturedJPEG &still, const FrontmostInfo &front,
                                         BackgroundExecutor &executor) = 0;
};

// What the accessibility tape calls of the application model.
class TapeModelAccess {
public:
    virtual ~TapeModelAccess() = default;
    virtual void setAccessibilityTrusted(bool trusted) = 0;
    virtual void appendTapeEvent(const TapeEvent &event) = 0;
};

// A weak reference to a model seen through one of its narrow interfaces:
// empty once the model (a QObject) is destroyed.
template <class Access> class WeakModel {
public:
    WeakModel() = default;
    WeakModel(Access *model) : m_model(model), m_object(dynamic_cast<QObject *>(model)) {
        Q_ASSERT(!model || m_object);
    }
    Access *get() const { return m_object ? m_model : nullptr; }
    Access *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Access *m_model = nullptr;
    QPointer<QObject> m_object;
};

} // namespace velmora
