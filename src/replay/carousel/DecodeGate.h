#pragma once

#include <QHash>
#include <QList>
#include <QUuid>
#include <functional>

namespace velmora {

// Lets at most `limit` thumbnail decodes run at once and serves the others
// first in, first out. A waiter that is withdrawn before its turn is skipped
// and hears `false`; a granted caller hears `true` and must release exactly
// once. The grant test and the parking of a waiter happen in one step, so no
// release can slip in between. Main thread only.
class DecodeGate {
public:
    static constexpr int limit = 2;
    using Grant = std::function<void(bool granted)>;

    // Grants at once while fewer than `limit` grants are out (`onGrant(true)`
    // runs before acquire returns, and the answer is a null id); otherwise
    // parks the caller and answers its waiter id.
    QUuid acquire(Grant onGrant);
    // Gives a grant back: to the oldest waiter still waiting, else the count
    // of grants out goes down (never below 0).
    void release();
    // Withdraws a waiter: it hears `false`. An id no longer waiting changes
    // nothing.
    void cancel(const QUuid &waiter);

    int active() const { return m_active; }
    // Waiter ids in arrival order (withdrawn ones may linger until skipped).
    const QList<QUuid> &order() const { return m_order; }
    qsizetype waitingCount() const { return m_waiters.size(); }

    // The process's gate.
    static DecodeGate &shared();

private:
    int m_active = 0;
    QHash<QUuid, Grant> m_waiters;
    QList<QUuid> m_order;
};

} // namespace velmora
