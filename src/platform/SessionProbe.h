#pragma once

#include <optional>

namespace velmora {

// The login session's state as the desktop reports it. Every answer is
// optional: nullopt means the source could not be read (service missing,
// extension absent, call refused), which callers turn into their own safe
// answer. Each call reads the system afresh.
class SessionProbe {
public:
    virtual ~SessionProbe() = default;

    // The session's screen is locked.
    virtual std::optional<bool> screenLocked() const = 0;
    // The session is the active one on its seat (false after a user switch).
    virtual std::optional<bool> sessionOnConsole() const = 0;
    // The main display is powered down (blanked, standby, suspend or off).
    virtual std::optional<bool> mainDisplayAsleep() const = 0;
    // Seconds since the last keyboard or pointer input.
    virtual std::optional<double> inputIdleSeconds() const = 0;
    // How many holds keep the display from sleeping while the user is idle.
    virtual std::optional<int> displaySleepInhibitorCount() const = 0;
};

} // namespace velmora
