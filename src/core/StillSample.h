#pragma once

#include "core/RecordHash.h"
#include "platform/Date.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace velmora {

// One captured still and what was in front when it was taken. The field names
// are the keys of its JSON object in "samples.json".
struct StillSample {
    // Revision that, together with didVisionSummarize == true, marks a file in
    // the current encoding (at most 1280 px wide, JPEG quality 0.62).
    static constexpr qint64 currentSummaryRevision = 15;

    QUuid id;
    Date capturedAt;
    QString appName;
    QString bundleID;
    QString windowTitle;
    QString fileName;               // bare name inside the stills folder
    std::optional<QString> summary; // carried from the file, never produced
    std::optional<QString> kind;    // carried from the file, never produced
    // The two flags side by side: a month of records is held in memory.
    bool didVisionSummarize = false;
    bool isWallpaperOnly = false;
    qint64 summaryRevision = 0;

    bool hasCurrentEncodingMark() const {
        return didVisionSummarize && summaryRevision == currentSummaryRevision;
    }

    friend bool operator==(const StillSample &, const StillSample &) = default;
};

inline size_t qHash(const StillSample &s, size_t seed = 0) {
    return RecordHasher(seed)
        .add(s.id)
        .add(s.capturedAt)
        .add(s.appName)
        .add(s.bundleID)
        .add(s.windowTitle)
        .add(s.fileName)
        .add(s.summary)
        .add(s.kind)
        .add(s.didVisionSummarize)
        .add(s.summaryRevision)
        .add(s.isWallpaperOnly)
        .value();
}

} // namespace velmora

// Moved by its bytes (every member is): the month of records grows in place
// when a still is appended, instead of being copied element by element.
Q_DECLARE_TYPEINFO(velmora::StillSample, Q_RELOCATABLE_TYPE);

template <> struct std::hash<velmora::StillSample> {
    size_t operator()(const velmora::StillSample &s) const noexcept { return velmora::qHash(s); }
};
