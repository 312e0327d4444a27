#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <compare>
#include <cmath>
#include <functional>

namespace velmora {

// A point in time as seconds since 1970-01-01 00:00:00 UTC. Kept as a double so
// sub-second times (capture times, debounce deadlines) survive arithmetic.
struct Date {
    double secondsSince1970 = 0;

    constexpr Date() = default;
    constexpr explicit Date(double seconds) : secondsSince1970(seconds) {}

    static Date fromQDateTime(const QDateTime &dt) {
        return Date(static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0);
    }
    QDateTime toQDateTime() const {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(secondsSince1970 * 1000.0)),
                                              Qt::UTC);
    }
    // Whole seconds, truncated towards negative infinity.
    qint64 wholeSeconds() const { return static_cast<qint64>(std::floor(secondsSince1970)); }

    constexpr Date addingTimeInterval(double seconds) const { return Date(secondsSince1970 + seconds); }
    constexpr double timeIntervalSince(Date other) const { return secondsSince1970 - other.secondsSince1970; }

    // Far past / far future sentinels, as used for "never" comparisons.
    static constexpr Date distantPast() { return Date(-62135769600.0); }
    static constexpr Date distantFuture() { return Date(64092211200.0); }

    friend constexpr bool operator==(Date a, Date b) { return a.secondsSince1970 == b.secondsSince1970; }
    friend constexpr auto operator<=>(Date a, Date b) { return a.secondsSince1970 <=> b.secondsSince1970; }
};

inline size_t qHash(Date d, size_t seed = 0) { return ::qHash(d.secondsSince1970, seed); }

} // namespace velmora

template <> struct std::hash<velmora::Date> {
    size_t operator()(velmora::Date d) const noexcept { return std::hash<double>()(d.secondsSince1970); }
};
