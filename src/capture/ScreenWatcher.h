#pragma once

#include "capture/CaptureModelAccess.h"
#include "capture/ScreenCaptureClient.h"
#include "platform/Scheduler.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(captureLog)

namespace velmora {

class BackgroundExecutor;

struct Platform;

// The capture loop. The model owns it; it holds the model weakly. It runs
// on the main thread for the life of the process: one tick, then a pause on
// the Scheduler's monotonic time, again and again; also while capture is
// paused or the permission is missing, so the status stays fresh. A wake
// from sleep ends the pause at once (after the tick running, if one is).
class ScreenWatcher : public QObject {
    Q_OBJECT
public:
    // Pause after a tick, and after one while the permission is missing (so
    // a grant shows within moments).
    static constexpr double captureIntervalSeconds = 30.0;
    static constexpr double permissionRecheckSeconds = 1.5;
    // Idle input from which a tick is skipped, and from which it is skipped
    // even while something keeps the display awake (a video playing).
    static constexpr double idleSkipSeconds = 120.0;
    static constexpr double assertedIdleSkipSeconds = 1200.0;

    // How a tick ended: a still handed to the store, or the first rule that
    // stopped it.
    enum class TickOutcome {
        captured,
        noModel,
        permissionMissing,
        noFrontApplication,
        noFrontWindow,
        paused,
        screenLocked,
        displayAsleep,
        idle,
        excluded,
        noWindowNumber,
        captureFailed,
        emptyImage,
        changedDuringCapture, // paused, or the app or window excluded, while the capture ran
    };

    using QObject::QObject;
    ~ScreenWatcher() override;

    // The model that stores the stills, held weakly.
    WeakModel<CaptureModelAccess> model;

    // Starts the loop once; later calls do nothing. The first tick runs as
    // soon as the main loop (or a simulated Scheduler) gets to it.
    virtual void start();
    bool isStarted() const { return m_started; }

    // Where the capture's background work runs (the shared thread pool
    // unless set) and which JPEG encoder makes its first encoding.
    void setExecutor(BackgroundExecutor *executor) { m_executor = executor; }
    void setEncoder(ScreenCaptureClient::Encoder encoder) { m_encoder = std::move(encoder); }

    int tickCount() const { return m_ticks; }
    std::optional<TickOutcome> lastTickOutcome() const { return m_lastOutcome; }

private:
    void runPass();
    void scheduleNextPass();
    void tickAfterWake();
    void tick(std::function<void()> done);
    void endTick(TickOutcome outcome, const std::function<void()> &done);
    BackgroundExecutor &executor() const;

    bool m_started = false;
    Platform *m_platform = nullptr;
    std::unique_ptr<TimerHandle> m_loop;
    BackgroundExecutor *m_executor = nullptr;
    ScreenCaptureClient::Encoder m_encoder;
    int m_ticks = 0;
    bool m_tickRunning = false;
    bool m_wokeDuringTick = false;
    std::optional<TickOutcome> m_lastOutcome;
};

} // namespace velmora
