#pragma once

#include "core/RecordHash.h"

#include <QString>
#include <QStringList>
#include <QUuid>

namespace velmora {

// An app, or some windows of an app, that is never captured or taped. The
// field names are the keys of its JSON object in "privacy.json".
struct PrivacyExclusion {
    QUuid id;
    QString appName;
    QString bundleID;           // may be empty
    QString windowTitle;        // empty = every window of the app
    QStringList bundleNeedles;  // substrings matched against a bundle identifier
    QStringList nameNeedles;    // substrings or names matched against an app name

    friend bool operator==(const PrivacyExclusion &, const PrivacyExclusion &) = default;
};

inline size_t qHash(const PrivacyExclusion &e, size_t seed = 0) {
    return RecordHasher(seed)
        .add(e.id)
        .add(e.appName)
        .add(e.bundleID)
        .add(e.windowTitle)
        .add(e.bundleNeedles)
        .add(e.nameNeedles)
        .value();
}

} // namespace velmora

template <> struct std::hash<velmora::PrivacyExclusion> {
    size_t operator()(const velmora::PrivacyExclusion &e) const noexcept { return velmora::qHash(e); }
};
