#pragma once

#include "core/RecordHash.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace velmora {

struct Platform;

// One window the exclusion picker offers.
struct OnScreenWindow {
    quint32 id = 0;   // window number; 0 when the list gives none
    QString appName;  // owner's name from the window list; "Unknown" when absent
    QString bundleID; // owner's desktop-file ID; "" when unknown
    QString title;    // "" when absent

    friend bool operator==(const OnScreenWindow &, const OnScreenWindow &) = default;
};

inline size_t qHash(const OnScreenWindow &w, size_t seed = 0) {
    return RecordHasher(seed).add(w.id).add(w.appName).add(w.bundleID).add(w.title).value();
}

// The app windows on screen now, for the exclusion picker: qualifying
// windows of any app (as for the front window), front to back, one per
// bundleID|appName|title (the front-most stays), sorted by
// windowPickerOrder. Empty when no window list can be had. Main thread.
QList<OnScreenWindow> listOnScreenWindows(const Platform &platform);

// The picker's order: app name, then title, each compared case-insensitively
// in the user's locale; names or titles that differ only in case (or compare
// equal in the locale) are then ordered by the exact texts, so this is a
// strict weak ordering that sorting can rely on.
bool windowPickerOrder(const OnScreenWindow &a, const OnScreenWindow &b);

} // namespace velmora

template <> struct std::hash<velmora::OnScreenWindow> {
    size_t operator()(const velmora::OnScreenWindow &w) const noexcept { return velmora::qHash(w); }
};
