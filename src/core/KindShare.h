#pragma once

#include "core/RecordHash.h"

#include <QString>
#include <QtGlobal>

namespace velmora {

// One activity kind's share of a set of stills.
struct KindShare {
    QString kind;
    qint64 count = 0;  // stills of that kind
    double share = 0;  // count divided by the total

    friend bool operator==(const KindShare &, const KindShare &) = default;
};

inline size_t qHash(const KindShare &k, size_t seed = 0) {
    // 0.0 and -0.0 compare equal, so they must hash alike.
    const double share = k.share == 0 ? 0.0 : k.share;
    return RecordHasher(seed).add(k.kind).add(k.count).add(share).value();
}

} // namespace velmora

template <> struct std::hash<velmora::KindShare> {
    size_t operator()(const velmora::KindShare &k) const noexcept { return velmora::qHash(k); }
};
