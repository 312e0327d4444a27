#pragma once

#include "capture/AccessibilityPayload.h"
#include "capture/CaptureModelAccess.h"
#include "core/TapeEvent.h"
#include "core/FrontmostInfo.h"
#include "platform/AccessibilityBackend.h"
#include "platform/Workspace.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

struct Platform;

// Focus changes closer together than this are recorded as one, the last.
inline constexpr double focusDebounce = 0.28;

// The notifications the tape asks of an observed application, in order.
inline constexpr AccessibilityNotification tapeNotifications[] = {
    AccessibilityNotification::focusedElementChanged,
    AccessibilityNotification::applicationActivated,
    AccessibilityNotification::menuItemSelected,
};

// Notes which app comes to the front, which control gets the keyboard focus
// and which menu item is chosen, while capture runs and the desktop's
// accessibility is on. Never keys or contents; nothing while secure input is
// on (app switches excepted), nothing of a secure field but its role, nothing
// of excluded apps and windows. Consecutive equal events are recorded once;
// an excluded app or window in between makes them unequal.
// Main thread.
class AccessibilityTape : public QObject {
    Q_OBJECT
public:
    explicit AccessibilityTape(Platform &platform, QObject *parent = nullptr);
    ~AccessibilityTape() override;

    // Attaches the model that stores the events and starts listening for app
    // switches. Events made before this are dropped.
    void start(TapeModelAccess *model);
    // Written by the model only: false while capture is paused.
    bool isRecording = false;
    // Stops observing any application. A waiting focus event still fires.
    void stopObserving();
    // Records `app` as the app in front (unless excluded or the same as the
    // last event), then observes it and records its focused control at once.
    void recordFrontmost(const std::optional<FrontApplication> &app);
    // Copies the trust into the model; a recording tape that observes nothing
    // (an excluded app was in front, or observing failed), or not the app in
    // front (its switch went untaped), records the app in front.
    void refresh();

    bool isObserving() const { return m_observer != nullptr; }
    qint64 observedPID() const { return m_observedPID; }
    const QString &lastKey() const { return m_lastKey; }
    // Notifications handed over and not yet recorded or dropped (a focus
    // change waits out the debounce).
    bool hasPendingEvents() const {
        return !m_inbox.empty() || (m_pendingFocus && m_pendingFocus->isActive());
    }

private:
    // A notification handed over from the observer, with what it was charged to.
    struct Delivery {
        AccessibilityNotification notification;
        AXPayload payload;
        std::optional<FrontmostInfo> front;
    };

    bool isTrusted() const;
    bool secureEventInput() const;
    bool shouldSkip(const QString &role, const QString &subrole) const;
    std::optional<FrontmostInfo> frontNow() const;

    void workspaceDidActivate(const FrontApplication &app);
    void observe(const FrontApplication &app);
    void readFocusedElement(const FrontApplication &app, const FrontmostInfo &charged);
    void observerCallback(AccessibilityNotification notification, const AccessibilityElementRef &element);
    void deliverInbox();
    void handle(const Delivery &delivery);
    void recordFocus(const AXPayload &payload, const std::optional<FrontmostInfo> &front);
    void recordMenu(const AXPayload &payload, const std::optional<FrontmostInfo> &front);
    void recordElementEvent(TapeEventKind kind, const QString &role, const QString &title,
                            const std::optional<FrontmostInfo> &front);
    void forgetLastEvent();
    void append(TapeEventKind kind, const QString &key, const QString &appName, const QString &bundleID,
                const QString &role, const QString &title);

    Platform &m_platform;
    WeakModel<TapeModelAccess> m_model;
    std::unique_ptr<AccessibilityObserver> m_observer;
    qint64 m_observedPID = 0;
    QMetaObject::Connection m_workspaceObserver;
    QString m_lastKey;
    std::unique_ptr<TimerHandle> m_pendingFocus;
    std::vector<Delivery> m_inbox;
    std::unique_ptr<TimerHandle> m_inboxTask;
};

} // namespace velmora
