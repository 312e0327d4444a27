#pragma once

namespace velmora {

class SessionProbe;

// Session checks shared by the capture loop and the check-in blocking rules.
// An unreadable answer gives false (unlocked, awake, nothing holding the
// display): these never block on their own failure.

// The screen is locked, or the session is not the active one on its seat.
bool isScreenLocked(const SessionProbe &probe);
// Some process keeps the display from sleeping while the user is idle.
bool isDisplaySleepPrevented(const SessionProbe &probe);
bool isMainDisplayAsleep(const SessionProbe &probe);

} // namespace velmora
