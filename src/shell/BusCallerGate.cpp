#include "shell/BusCallerGate.h"

namespace velmora {

BusCallerGate::BusCallerGate(uint ownUser, Ask ask, Decide decide)
    : m_ownUser(ownUser), m_ask(std::move(ask)), m_decide(std::move(decide)) {}

void BusCallerGate::admit(const QDBusMessage &call) {
    const QString sender = call.service();
    // No sender (a direct connection): nobody the bus vouches for.
    if (sender.isEmpty())
        return m_decide(call, Verdict::otherUser);
    if (const auto known = m_known.constFind(sender); known != m_known.cend())
        return m_decide(call, *known == m_ownUser ? Verdict::allowed : Verdict::otherUser);
    auto waiting = m_waiting.find(sender);
    const bool asking = waiting != m_waiting.end();
    if (m_waitingTotal >= maxWaiting || (asking && waiting->size() >= maxWaitingPerSender))
        return m_decide(call, Verdict::busy);
    if (!asking)
        waiting = m_waiting.insert(sender, {});
    waiting->append(call);
    ++m_waitingTotal;
    if (!asking)
        m_ask(sender);
}

void BusCallerGate::userFound(const QString &sender, std::optional<uint> user) {
    // Asked for and gone since, or never asked for: nothing to decide.
    const auto waiting = m_waiting.find(sender);
    if (waiting == m_waiting.end())
        return;
    const QList<QDBusMessage> calls = std::move(*waiting);
    m_waiting.erase(waiting);
    m_waitingTotal -= calls.size();
    if (user) {
        if (m_known.size() >= maxKnownSenders)
            m_known.clear();
        m_known.insert(sender, *user);
    }
    const Verdict verdict = user && *user == m_ownUser ? Verdict::allowed : Verdict::otherUser;
    for (const QDBusMessage &call : calls)
        m_decide(call, verdict);
}

void BusCallerGate::senderGone(const QString &sender) {
    m_known.remove(sender);
    if (const auto waiting = m_waiting.find(sender); waiting != m_waiting.end()) {
        m_waitingTotal -= waiting->size();
        m_waiting.erase(waiting);
    }
}

} // namespace velmora
