#include "core/TimeZoneOverride.h"

#include <utility>

namespace velmora {

namespace {
thread_local const TimeZoneOverride *t_innermost = nullptr;
}

TimeZoneOverride::TimeZoneOverride(QTimeZone zone) : m_zone(std::move(zone)), m_outer(t_innermost) {
    t_innermost = this;
}

TimeZoneOverride::~TimeZoneOverride() {
    // Scopes end in reverse order of creation on one thread (they are
    // non-copyable locals), so the outer scope is the one to restore.
    t_innermost = m_outer;
}

std::optional<QTimeZone> timeZoneOverride() {
    if (!t_innermost)
        return std::nullopt;
    return t_innermost->m_zone;
}

} // namespace velmora
