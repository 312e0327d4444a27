#pragma once

#include "platform/Date.h"

#include <QString>
#include <optional>

namespace velmora {

class UserDefaults;

// Whether the wall clock may be trusted to delete things by their age. A
// wall clock set forward by more than the monotonic clock says has passed
// would make everything old at once; such a time is trusted only once it has
// held for an hour of real time (it was set right, or set back meanwhile).
// A clock set back, a correction within the tolerance and slow drift are
// taken at once: they delete less, never more.
//
// With preferences to keep it in, the hold outlives a restart: the next run
// compares against the time trusted before and goes on waiting where the last
// one stopped. The monotonic clock restarts with the machine, so a hold in
// progress at a reboot starts its hour again, and without one the first time
// after a reboot is trusted (how long the machine was off is unknowable).
class ForwardClockHold {
public:
    static constexpr double toleranceSeconds = 120;
    static constexpr double holdSeconds = 3600;
    // The preference the state is kept in, one value so it changes at once.
    static inline const QString defaultsKey = QStringLiteral("forwardClockHold");

    // Nothing kept across runs.
    ForwardClockHold() = default;
    // Kept in `defaults`; `monotonicRun` names the run of the monotonic clock
    // (empty when unknown: then nothing kept is comparable).
    ForwardClockHold(UserDefaults &defaults, QString monotonicRun);

    // Whether pruning may go by `wall` now; `monotonicSeconds` is the
    // monotonic clock read at the same moment.
    bool allowsPruning(Date wall, double monotonicSeconds);

private:
    void restore();
    void keep();

    // Wall minus monotonic time, as last trusted.
    std::optional<double> m_trustedOffset;
    // The offset of a forward jump being held, and since when.
    std::optional<double> m_heldOffset;
    double m_heldSince = 0;

    UserDefaults *m_defaults = nullptr;
    QString m_monotonicRun;
    // A hold a run before a reboot left: the first reading starts a new one.
    bool m_holdFromEarlierBoot = false;
    // A hold taken over from the last run, not yet logged in this one.
    bool m_restoredHold = false;
    // What was last kept, so that only changes are written.
    std::optional<double> m_keptTrustedOffset;
    std::optional<double> m_keptHeldOffset;
    double m_keptHeldSince = 0;
};

} // namespace velmora
