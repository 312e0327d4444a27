#include "replay/carousel/DecodeGate.h"

#include <algorithm>

namespace velmora {

QUuid DecodeGate::acquire(Grant onGrant) {
    if (m_active < limit) {
        ++m_active;
        onGrant(true);
        return {};
    }
    const QUuid id = QUuid::createUuid();
    m_waiters.insert(id, std::move(onGrant));
    m_order.append(id);
    return id;
}

void DecodeGate::release() {
    while (!m_order.isEmpty()) {
        const QUuid id = m_order.takeFirst();
        auto it = m_waiters.find(id);
        if (it == m_waiters.end())
            continue;
        // The grant passes straight to this waiter: the count stays.
        Grant grant = std::move(it.value());
        m_waiters.erase(it);
        grant(true);
        return;
    }
    m_active = std::max(0, m_active - 1);
}

void DecodeGate::cancel(const QUuid &waiter) {
    m_order.removeAll(waiter);
    auto it = m_waiters.find(waiter);
    if (it == m_waiters.end())
        return;
    Grant grant = std::move(it.value());
    m_waiters.erase(it);
    grant(false);
}

DecodeGate &DecodeGate::shared() {
    static DecodeGate gate;
    return gate;
}

} // namespace velmora
