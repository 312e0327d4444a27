#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <optional>

namespace velmora {

// Where a slot's text came from. Blocks computed from stills or notes carry
// appleIntelligence.
enum class SummarySource { pending, failed, appleIntelligence, cloud };

inline QString rawValue(SummarySource s) {
    switch (s) {
    case SummarySource::pending: return QStringLiteral("pending");
    case SummarySource::failed: return QStringLiteral("failed");
    case SummarySource::appleIntelligence: return QStringLiteral("appleIntelligence");
    case SummarySource::cloud: return QStringLiteral("cloud");
    }
    return {};
}

// Exact, case-sensitive match of a raw text; anything else is no case.
inline std::optional<SummarySource> summarySourceFromRawValue(QStringView raw) {
    for (SummarySource s : {SummarySource::pending, SummarySource::failed, SummarySource::appleIntelligence,
                            SummarySource::cloud}) {
        if (raw == rawValue(s))
            return s;
    }
    return std::nullopt;
}

inline size_t qHash(SummarySource s, size_t seed = 0) { return ::qHash(rawValue(s), seed); }

} // namespace velmora

template <> struct std::hash<velmora::SummarySource> {
    size_t operator()(velmora::SummarySource s) const noexcept { return velmora::qHash(s); }
};
