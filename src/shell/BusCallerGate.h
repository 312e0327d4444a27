#pragma once

#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace velmora {

// Lets through the calls of our own user's programs and no others, without
// ever waiting on the bus: each sender's user is asked once, asynchronously
// (`ask`), and kept while that sender's connection lives (a unique name
// never changes hands). Calls that arrive while the answer is on its way
// wait here, a bounded number per sender and in all; the rest are turned
// away as busy at once. Main thread.
class BusCallerGate {
public:
    // Calls waiting for their sender's user, per sender and in all.
    static constexpr qsizetype maxWaitingPerSender = 16;
    static constexpr qsizetype maxWaiting = 256;
    // Senders whose user is kept; beyond this (departures missed, say) the
    // cache starts again, and a sender is simply asked again.
    static constexpr qsizetype maxKnownSenders = 4096;

    enum class Verdict {
        allowed,   // our own user: answer the call
        otherUser, // another user, or one that cannot be told
        busy,      // too many calls already waiting
    };

    // Starts asking the bus for `sender`'s user; the answer comes back
    // through userFound, later.
    using Ask = std::function<void(const QString &sender)>;
    // Gives a call its verdict, at once or once its sender's user is known.
    using Decide = std::function<void(const QDBusMessage &call, Verdict verdict)>;

    BusCallerGate(uint ownUser, Ask ask, Decide decide);

    // Hands `call` to `decide`, now when its sender's user is known, later
    // when it is being asked for (or now as busy when too many wait).
    void admit(const QDBusMessage &call);
    // The bus's answer for `sender`: its user id, or none when it could not
    // be told. Decides every call of that sender that waits.
    void userFound(const QString &sender, std::optional<uint> user);
    // `sender` left the bus: forget its user and drop its waiting calls
    // (nobody is there to answer).
    void senderGone(const QString &sender);

    qsizetype waitingCount() const { return m_waitingTotal; }
    qsizetype knownSenderCount() const { return m_known.size(); }

private:
    const uint m_ownUser;
    Ask m_ask;
    Decide m_decide;
    QHash<QString, uint> m_known;
    QHash<QString, QList<QDBusMessage>> m_waiting; // a key: its user is being asked for
    qsizetype m_waitingTotal = 0;
};

} // namespace velmora
