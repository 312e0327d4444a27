#pragma once

#include "checkin/FocusCheckInSignal.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// The meeting and screen-sharing signals read from one snapshot of the window
// list: which apps own windows and what the windows' titles say.
namespace FocusCheckInWindowRules {

struct Window {
    QString bundleID;             // owning app's ID; "" when none is known
    QString owner;                // owning app's name; "" when none is reported
    std::optional<QString> title; // absent when the window has none

    friend bool operator==(const Window &, const Window &) = default;
};

// Meeting and screen sharing of the snapshot, in its order; microphone and
// camera are always clear. Once a window has set a value it never returns to
// clear within the call, and the last window that sets one decides.
FocusCheckInSignals signals(const QList<Window> &windows);

} // namespace FocusCheckInWindowRules

} // namespace velmora
