#include "capture/ScreenWatcher.h"

#include "core/PrivacyExclusions.h"
#include "capture/FrontWindow.h"
#include "core/SessionChecks.h"
#include "platform/BackgroundExecutor.h"
#include "platform/DayEvents.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/WindowImages.h"
#include "platform/SessionProbe.h"
#include "platform/Workspace.h"

#include <utility>

// The loop's reasons are for debugging only: a skipped tick is silent unless
// QT_LOGGING_RULES="velmora.capture.debug=true" asks for them.
Q_LOGGING_CATEGORY(captureLog, "velmora.capture", QtInfoMsg)

namespace velmora {

namespace {

const char *describe(ScreenWatcher::TickOutcome outcome) {
    using O = ScreenWatcher::TickOutcome;
    switch (outcome) {
    case O::captured: return "capturing stills";
    case O::noModel: return "skipping: no model";
    case O::permissionMissing: return "skipping: screen capture is not permitted";
    case O::noFrontApplication: return "skipping: no application in front";
    case O::noFrontWindow: return "skipping: the front application shows no window";
    case O::paused: return "skipping: paused";
    case O::screenLocked: return "skipping: screen locked or session inactive";
    case O::displayAsleep: return "skipping: display asleep";
    case O::idle: return "skipping: user idle";
    case O::excluded: return "skipping: excluded app or window";
    case O::noWindowNumber: return "skipping: the front window has no number";
    case O::captureFailed: return "skipping: the window could not be captured";
    case O::emptyImage: return "skipping: the capture could not be encoded";
    case O::changedDuringCapture: return "skipping: paused, excluded or not permitted during the capture";
    }
    return "?";
}

} // namespace

ScreenWatcher::~ScreenWatcher() = default;

void ScreenWatcher::start() {
    if (m_started || !model)
        return;
    m_started = true;
    m_platform = &model->platform();
    // The first tick comes at once, but not inside the model's start-up.
    m_loop = m_platform->scheduler->after(0, this, [this] { runPass(); });
    // The pause's timer does not count the time asleep: after a wake the
    // next tick would come up to a whole pause late.
    if (m_platform->dayEvents)
        connect(m_platform->dayEvents, &DayEvents::didWake, this, &ScreenWatcher::tickAfterWake);
}

void ScreenWatcher::tickAfterWake() {
    if (m_tickRunning) {
        m_wokeDuringTick = true; // the pass after it comes at once
        return;
    }
    m_loop = m_platform->scheduler->after(0, this, [this] { runPass(); });
}

BackgroundExecutor &ScreenWatcher::executor() const {
    return m_executor ? *m_executor : sharedBackgroundExecutor();
}

void ScreenWatcher::runPass() {
    m_tickRunning = true;
    tick([this] {
        m_tickRunning = false;
        scheduleNextPass();
    });
}

void ScreenWatcher::scheduleNextPass() {
    const bool waitingForPermission = model && model->status() == WatcherStatus::needsScreenRecording;
    const double pause = std::exchange(m_wokeDuringTick, false) ? 0.0
                         : waitingForPermission                 ? permissionRecheckSeconds
                                                                : captureIntervalSeconds;
    m_loop = m_platform->scheduler->after(pause, this, [this] { runPass(); });
}

void ScreenWatcher::endTick(TickOutcome outcome, const std::function<void()> &done) {
    // A tick that keeps ending the same way says so once, when the reason
    // changes, never on every pass. Nothing about the window is logged.
    if (m_lastOutcome != outcome) {
        qCDebug(captureLog, "Capture loop %s", describe(outcome));
        // Capture stops for as long as the user is away or has paused it:
        // the pixels kept for the next capture need not stay resident.
        if (outcome == TickOutcome::paused || outcome == TickOutcome::screenLocked
            || outcome == TickOutcome::displayAsleep || outcome == TickOutcome::idle) {
            if (m_platform && m_platform->windowImages)
                m_platform->windowImages->releaseHeldBuffers();
        }
    }
    m_lastOutcome = outcome;
    done();
}

void ScreenWatcher::tick(std::function<void()> done) {
    using O = TickOutcome;
    ++m_ticks;
    CaptureModelAccess *m = model.get();
    if (!m)
        return endTick(O::noModel, done);
    const Platform &platform = *m_platform;

    // Refreshed on every tick, paused or not, before any other rule.
    m->updateScreenRecordingStatus(platform.screenCapture->preflight());
    m->refreshAccessibilityTrust();
    if (m->status() == WatcherStatus::needsScreenRecording || !platform.screenCapture->preflight())
        return endTick(O::permissionMissing, done);

    const std::optional<FrontmostInfo> front = currentFrontmostInfo(platform);
    if (!front)
        return endTick(O::noFrontApplication, done);
    const std::optional<FrontApplication> app = platform.workspace->frontmostApplication();
    if (!app)
        return endTick(O::noFrontApplication, done);
    if (!frontWindowInfo(platform, app->pid))
        return endTick(O::noFrontWindow, done);
    if (m->isPaused())
        return endTick(O::paused, done);
    if (isScreenLocked(*platform.session))
        return endTick(O::screenLocked, done);
    if (isMainDisplayAsleep(*platform.session))
        return endTick(O::displayAsleep, done);
    // An unreadable idle time counts as present, like the other probes.
    const double idle = platform.session->inputIdleSeconds().value_or(0.0);
    if (idle >= idleSkipSeconds) {
        if (!isDisplaySleepPrevented(*platform.session) || idle >= assertedIdleSkipSeconds)
            return endTick(O::idle, done);
    }
    if (isExcluded(front->appName, front->bundleID, front->windowTitle))
        return endTick(O::excluded, done);
    if (!front->windowID || *front->windowID == 0)
        return endTick(O::noWindowNumber, done);

    ScreenCaptureClient client(platform, executor(), m_encoder);
    client.captureWindowJPEG(*front->windowID, this, [this, info = *front, done](JPEGCapture result) {
        if (!result.jpeg)
            return endTick(O::captureFailed, done);
        if (result.jpeg->data.isEmpty())
            return endTick(O::emptyImage, done);
        CaptureModelAccess *m = model.get();
        if (!m)
            return endTick(O::noModel, done);
        // The capture took a while: what the user decided meanwhile wins,
        // a revoked permission included.
        if (m->status() == WatcherStatus::needsScreenRecording || m->isPaused()
            || isExcluded(info.appName, info.bundleID, info.windowTitle))
            return endTick(O::changedDuringCapture, done);
        m->recordStillInBackground(*result.jpeg, info, executor());
        endTick(O::captured, done);
    });
}

} // namespace velmora
