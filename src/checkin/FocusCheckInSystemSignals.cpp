#include "checkin/FocusCheckInSystemSignals.h"

#include "platform/Displays.h"
#include "platform/MediaDevices.h"
#include "platform/WindowServer.h"

#include <limits>

namespace velmora::FocusCheckInSystemSignals {

using S = FocusCheckInSignal;

std::optional<FocusCheckInWindowRules::Window> windowFromInfo(const WindowLabel &info, qint64 ownPid) {
    if (!info.ownerPid || *info.ownerPid < std::numeric_limits<qint32>::min()
        || *info.ownerPid > std::numeric_limits<qint32>::max())
        return std::nullopt;
    // Our own windows (the check-in panel among them) never count.
    if (*info.ownerPid == ownPid)
        return std::nullopt;
    return FocusCheckInWindowRules::Window{info.bundleID, info.ownerName.value_or(QString()), info.title};
}

std::optional<QList<FocusCheckInWindowRules::Window>> windowSnapshot(const WindowServer &windows, qint64 ownPid) {
    // Every window, not only visible ones: a call minimised or on another
    // desktop is still a call. Only owners and titles are read.
    const std::optional<QList<WindowLabel>> list = windows.windowLabels();
    if (!list)
        return std::nullopt;
    QList<FocusCheckInWindowRules::Window> snapshot;
    snapshot.reserve(list->size());
    for (const WindowLabel &info : *list)
        if (std::optional<FocusCheckInWindowRules::Window> window = windowFromInfo(info, ownPid))
            snapshot.append(std::move(*window));
    return snapshot;
}

namespace {

// Active as soon as one device runs; uncertain when the list, or any device
// that could have decided, cannot be read; clear otherwise.
template <class IsRunning>
FocusCheckInSignal anyDeviceRunning(const std::optional<QList<QString>> &devices, IsRunning isRunning) {
    if (!devices)
        return S::uncertain;
    bool queryFailed = false;
    for (const QString &device : *devices) {
        const std::optional<bool> running = isRunning(device);
        if (!running) {
            queryFailed = true;
            continue;
        }
        if (*running)
            return S::active;
    }
    return queryFailed ? S::uncertain : S::clear;
}

} // namespace

FocusCheckInSignal microphoneSignal(const MediaDevices &media) {
    return anyDeviceRunning(media.audioDevices(), [&media](const QString &device) -> std::optional<bool> {
        const std::optional<int> inputs = media.audioInputStreamCount(device);
        if (!inputs)
            return std::nullopt;
        if (*inputs <= 0)
            return false; // output only
        return media.audioDeviceIsRunning(device);
    });
}

FocusCheckInSignal cameraSignal(const MediaDevices &media) {
    return anyDeviceRunning(media.videoDevices(),
                            [&media](const QString &device) { return media.videoDeviceIsRunning(device); });
}

FocusCheckInSignal displayMirroringSignal(const Displays &displays) {
    const std::optional<QList<OnlineDisplay>> online = displays.onlineDisplays();
    if (!online)
        return S::uncertain;
    for (const OnlineDisplay &display : *online)
        if (display.isInMirrorSet)
            return S::active;
    return S::clear;
}

FocusCheckInSignals currentSignals(const WindowServer &windows, const MediaDevices &media,
                                   const Displays &displays, qint64 ownPid) {
    FocusCheckInSignals result;
    if (const auto snapshot = windowSnapshot(windows, ownPid)) {
        const FocusCheckInSignals fromWindows = FocusCheckInWindowRules::signals(*snapshot);
        result.meeting = fromWindows.meeting;
        result.screenSharing = fromWindows.screenSharing;
    } else {
        result.meeting = S::uncertain;
        result.screenSharing = S::uncertain;
    }
    result.microphone = microphoneSignal(media);
    result.camera = cameraSignal(media);
    const S mirroring = displayMirroringSignal(displays);
    if (mirroring != S::clear)
        result.screenSharing = mirroring;
    return result;
}

bool anyNotClear(const WindowServer &windows, const MediaDevices &media, const Displays &displays, qint64 ownPid) {
    if (displayMirroringSignal(displays) != S::clear)
        return true;
    if (microphoneSignal(media) != S::clear)
        return true;
    if (cameraSignal(media) != S::clear)
        return true;
    const auto snapshot = windowSnapshot(windows, ownPid);
    if (!snapshot)
        return true;
    const FocusCheckInSignals fromWindows = FocusCheckInWindowRules::signals(*snapshot);
    return fromWindows.meeting != S::clear || fromWindows.screenSharing != S::clear;
}

} // namespace velmora::FocusCheckInSystemSignals
