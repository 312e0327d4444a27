#pragma once

#include "checkin/FocusCheckInSignal.h"
#include "checkin/FocusCheckInWindowRules.h"

#include <QtGlobal>
#include <optional>

namespace velmora {

class Displays;
class MediaDevices;
class WindowServer;
struct WindowLabel;

// Probes of the conditions that make a check-in unwelcome. Each reads the
// system afresh; a probe that cannot read what it needs answers uncertain,
// never clear.
namespace FocusCheckInSystemSignals {

// Every window of every desktop, hidden and minimised ones included, in the
// window manager's order, without our own windows (ownPid) and without
// windows that have no owner process. Absent when there is no window list.
std::optional<QList<FocusCheckInWindowRules::Window>> windowSnapshot(const WindowServer &windows, qint64 ownPid);
// Absent for a window to leave out of the snapshot.
std::optional<FocusCheckInWindowRules::Window> windowFromInfo(const WindowLabel &info, qint64 ownPid);

// Active as soon as one input device is running anywhere (the remaining
// devices are not asked); uncertain when a query failed and none was found
// running.
FocusCheckInSignal microphoneSignal(const MediaDevices &media);
// As the microphone, over the video capture devices.
FocusCheckInSignal cameraSignal(const MediaDevices &media);
// Active when some display is in a mirror set.
FocusCheckInSignal displayMirroringSignal(const Displays &displays);

// The four signals of this moment, read in the order window snapshot,
// microphone, camera, display mirroring. Without a snapshot meeting and
// screen sharing are uncertain; a mirroring signal that is not clear
// replaces the screen-sharing value.
FocusCheckInSignals currentSignals(const WindowServer &windows, const MediaDevices &media,
                                   const Displays &displays, qint64 ownPid);

// Whether currentSignals would not be all clear, reading the cheapest first
// (display mirroring, microphone, camera, then the window snapshot) and
// stopping at the first that is not clear.
bool anyNotClear(const WindowServer &windows, const MediaDevices &media, const Displays &displays, qint64 ownPid);

} // namespace FocusCheckInSystemSignals

} // namespace velmora
