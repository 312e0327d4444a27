#pragma once

#include "core/RecordHash.h"
#include "platform/Date.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace velmora {

// One app of a slot, as the slot list shows it. Identified by `id`.
struct ReplayApp {
    QString id; // the bundle identifier, or the app name when there is none
    QString name;
    QString bundleID; // may be empty

    friend bool operator==(const ReplayApp &, const ReplayApp &) = default;
};

// One still as the replay shows it. Identified by `id`.
struct ReplayStill {
    QUuid id;         // the stored still's id
    QString fileName; // bare name inside the stills folder
    Date capturedAt;
    QString caption;             // the still's summary, trimmed; empty without one
    std::optional<QString> kind; // none for a wallpaper-only still

    friend bool operator==(const ReplayStill &, const ReplayStill &) = default;
};

// One slot of the open day. Identified by `id`; equal only when every field,
// every app and every still are equal, so a changed caption is a change.
struct ReplaySegment {
    QUuid id; // the id of the block it was made from
    Date start;
    Date end;
    QString title;  // "Activity" for a block without a title
    QString detail; // the block's duration text, trimmed, or a compact duration
    QList<ReplayApp> apps;
    QList<ReplayStill> stills; // in capture order
    QString timeLabel;         // "09:00 – 09:15"
    QString kind;

    friend bool operator==(const ReplaySegment &, const ReplaySegment &) = default;
};

inline size_t qHash(const ReplayApp &a, size_t seed = 0) {
    return RecordHasher(seed).add(a.id).add(a.name).add(a.bundleID).value();
}

inline size_t qHash(const ReplayStill &s, size_t seed = 0) {
    return RecordHasher(seed).add(s.id).add(s.fileName).add(s.capturedAt).add(s.caption).add(s.kind).value();
}

inline size_t qHash(const ReplaySegment &s, size_t seed = 0) {
    return RecordHasher(seed)
        .add(s.id)
        .add(s.start)
        .add(s.end)
        .add(s.title)
        .add(s.detail)
        .add(s.apps)
        .add(s.stills)
        .add(s.timeLabel)
        .add(s.kind)
        .value();
}

} // namespace velmora
