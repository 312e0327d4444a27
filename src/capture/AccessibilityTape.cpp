#include "capture/AccessibilityTape.h"

#include "core/PrivacyExclusions.h"
#include "capture/FrontWindow.h"
#include "platform/Clock.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QUuid>

namespace velmora {

namespace {

QString displayName(const QString &name) { return name.isEmpty() ? QStringLiteral("Unknown") : name; }

} // namespace

AccessibilityTape::AccessibilityTape(Platform &platform, QObject *parent) : QObject(parent), m_platform(platform) {}

AccessibilityTape::~AccessibilityTape() { disconnect(m_workspaceObserver); }

void AccessibilityTape::start(TapeModelAccess *model) {
    m_model = model;
    if (m_platform.accessibilityBackend && !m_workspaceObserver)
        m_workspaceObserver = connect(m_platform.accessibilityBackend, &AccessibilityBackend::applicationActivated,
                                      this, &AccessibilityTape::workspaceDidActivate);
}

bool AccessibilityTape::isTrusted() const {
    return m_platform.accessibility && m_platform.accessibility->isTrusted();
}

bool AccessibilityTape::secureEventInput() const {
    return m_platform.accessibilityBackend && m_platform.accessibilityBackend->isSecureEventInputEnabled();
}

bool AccessibilityTape::shouldSkip(const QString &role, const QString &subrole) const {
    return secureEventInput() || isSecureElement(role, subrole);
}

std::optional<FrontmostInfo> AccessibilityTape::frontNow() const {
    if (!m_platform.workspace)
        return std::nullopt;
    return currentFrontmostInfo(m_platform);
}

void AccessibilityTape::refresh() {
    if (m_model)
        m_model->setAccessibilityTrusted(isTrusted());
    if (!isRecording || !m_platform.workspace || !isTrusted())
        return;
    // A tape that observes nothing tries again. So does one that still
    // observes the app before while another is in front: that switch went
    // untaped (its activation came while the trust could not be read, or was
    // never reported because the active window changed again before it was
    // read), and would stay so until the next switch.
    const std::optional<FrontApplication> front = m_platform.workspace->frontmostApplication();
    if (front && (!m_observer || front->pid != m_observedPID))
        recordFrontmost(front);
}

void AccessibilityTape::workspaceDidActivate(const FrontApplication &app) { recordFrontmost(app); }

void AccessibilityTape::recordFrontmost(const std::optional<FrontApplication> &app) {
    if (!isRecording || !app || !isTrusted())
        return;
    const QString appName = displayName(app->name);
    const QString bundleID = app->bundleID;
    // Judged by this app's own window: the activation may be handled a moment
    // before the window server reads this app in front, or after it has moved
    // on, and another app's window must not decide for it.
    const std::optional<FrontmostInfo> own =
        m_platform.windows ? std::optional(frontmostInfoOf(m_platform, *app)) : std::nullopt;
    const QString windowTitle = own ? own->windowTitle : QString();
    if (isExcluded(appName, bundleID, windowTitle)) {
        stopObserving();
        forgetLastEvent();
        return;
    }
    append(TapeEventKind::frontmost, QStringLiteral("frontmost|") + appName + QStringLiteral("||"), appName,
           bundleID, QString(), QString());
    observe(*app);
    // Its focused control belongs to this app, as judged just now.
    readFocusedElement(*app, FrontmostInfo{appName, bundleID, windowTitle, own ? own->windowID : std::nullopt});
}

void AccessibilityTape::observe(const FrontApplication &app) {
    if (!isTrusted())
        return;
    if (m_observer && m_observedPID == app.pid)
        return;
    stopObserving();
    m_observedPID = app.pid;
    AccessibilityBackend *backend = m_platform.accessibilityBackend;
    if (!backend)
        return;
    // The backend holds the tape only through `this` as context: nothing is
    // delivered once the tape is gone.
    std::unique_ptr<AccessibilityObserver> observer = backend->createObserver(
        app.pid, this, [this](AccessibilityNotification notification, const AccessibilityElementRef &element) {
            observerCallback(notification, element);
        });
    if (!observer)
        return;
    for (AccessibilityNotification notification : tapeNotifications)
        observer->addNotification(notification); // one that cannot be had is simply not delivered
    m_observer = std::move(observer);
}

void AccessibilityTape::stopObserving() {
    m_observer.reset();
    m_observedPID = 0;
}

void AccessibilityTape::readFocusedElement(const FrontApplication &app, const FrontmostInfo &charged) {
    if (!isTrusted() || !m_platform.accessibilityBackend)
        return;
    const AccessibilityElementRef application = m_platform.accessibilityBackend->applicationElement(app.pid);
    if (!application)
        return;
    if (const AccessibilityElementRef focused = application->focusedElement())
        recordFocus(readPayload(*focused), charged);
}

void AccessibilityTape::observerCallback(AccessibilityNotification notification,
                                         const AccessibilityElementRef &element) {
    if (!element || secureEventInput())
        return; // nothing is read while secure input is on
    const AXPayload payload = readPayload(*resolveElement(element, notification));
    // The event belongs to the app and window in front now, not to whatever
    // is in front once the debounce has run out: a switch within the wait
    // must neither charge this control to the next app nor let that app's
    // exclusion decide for it. Not needed for a secure element, which is
    // never recorded.
    std::optional<FrontmostInfo> front;
    if (!isSecureElement(payload.role, payload.subrole))
        front = frontNow();
    m_inbox.push_back(Delivery{notification, payload, std::move(front)});
    if (!m_inboxTask || !m_inboxTask->isActive())
        m_inboxTask = m_platform.scheduler->after(0, this, [this] { deliverInbox(); });
}

void AccessibilityTape::deliverInbox() {
    std::vector<Delivery> deliveries;
    deliveries.swap(m_inbox);
    for (const Delivery &delivery : deliveries)
        handle(delivery);
}

void AccessibilityTape::handle(const Delivery &delivery) {
    if (m_pendingFocus)
        m_pendingFocus->cancel();
    if (delivery.notification == AccessibilityNotification::menuItemSelected) {
        recordMenu(delivery.payload, delivery.front);
        return;
    }
    m_pendingFocus = m_platform.scheduler->after(focusDebounce, this, [this, payload = delivery.payload,
                                                                       front = delivery.front] {
        recordFocus(payload, front);
    });
}

void AccessibilityTape::recordFocus(const AXPayload &payload, const std::optional<FrontmostInfo> &front) {
    if (!isRecording || shouldSkip(payload.role, payload.subrole))
        return;
    recordElementEvent(TapeEventKind::focus, payload.role, payload.title, front);
}

void AccessibilityTape::recordMenu(const AXPayload &payload, const std::optional<FrontmostInfo> &front) {
    if (!isRecording || shouldSkip(payload.role, payload.subrole))
        return;
    const QString role = payload.role.isEmpty() ? QStringLiteral("AXMenuItem") : payload.role;
    recordElementEvent(TapeEventKind::menu, role, payload.title, front);
}

void AccessibilityTape::recordElementEvent(TapeEventKind kind, const QString &role, const QString &title,
                                           const std::optional<FrontmostInfo> &front) {
    if (!front)
        return;
    if (isExcluded(front->appName, front->bundleID, front->windowTitle)) {
        forgetLastEvent();
        return;
    }
    const QChar bar = QLatin1Char('|');
    append(kind, rawValue(kind) + bar + front->appName + bar + role + bar + title, front->appName,
           front->bundleID, role, title);
}

void AccessibilityTape::forgetLastEvent() {
    // Something untaped came in between: whatever follows is taped, even when
    // it equals the event before.
    m_lastKey.clear();
}

void AccessibilityTape::append(TapeEventKind kind, const QString &key, const QString &appName,
                               const QString &bundleID, const QString &role, const QString &title) {
    if (key == m_lastKey)
        return;
    m_lastKey = key;
    // Without a model (at launch, before start) the event is dropped; its
    // key stays, so only a different event follows.
    if (m_model)
        m_model->appendTapeEvent(
            TapeEvent{QUuid::createUuid(), m_platform.clock->now(), kind, appName, bundleID, role, title});
}

} // namespace velmora
