#pragma once

#include "platform/SessionProbe.h"

#include <QStringList>

namespace velmora {

// Session state set by the test: an unlocked, active session with input just
// now and nothing holding the display awake. nullopt scripts an unreadable
// answer. Every call is recorded by name in `calls`.
class SimSessionProbe final : public SessionProbe {
public:
    std::optional<bool> screenLocked() const override { return note("screenLocked", locked); }
    std::optional<bool> sessionOnConsole() const override { return note("sessionOnConsole", onConsole); }
    std::optional<bool> mainDisplayAsleep() const override { return note("mainDisplayAsleep", displayAsleep); }
    std::optional<double> inputIdleSeconds() const override { return note("inputIdleSeconds", idleSeconds); }
    std::optional<int> displaySleepInhibitorCount() const override {
        return note("displaySleepInhibitorCount", inhibitorCount);
    }

    std::optional<bool> locked = false;
    std::optional<bool> onConsole = true;
    std::optional<bool> displayAsleep = false;
    std::optional<double> idleSeconds = 0.0;
    std::optional<int> inhibitorCount = 0;

    mutable QStringList calls;

private:
    template <typename T>
    T note(const char *name, const T &answer) const {
        calls.append(QString::fromLatin1(name));
        return answer;
    }
};

} // namespace velmora
