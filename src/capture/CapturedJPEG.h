#pragma once

#include "app/RecordHash.h"

#include <QByteArray>

namespace velmora {

// The JPEG of one capture as it is handed to the store.
struct CapturedJPEG {
    QByteArray data; // empty when encoding failed
    int width = 0;   // pixels, after any crop
    int height = 0;
    bool isWallpaperOnly = false;

    friend bool operator==(const CapturedJPEG &, const CapturedJPEG &) = default;
};

inline size_t qHash(const CapturedJPEG &c, size_t seed = 0) {
    return RecordHasher(seed).add(c.data).add(c.width).add(c.height).add(c.isWallpaperOnly).value();
}

} // namespace velmora

template <> struct std::hash<velmora::CapturedJPEG> {
    size_t operator()(const velmora::CapturedJPEG &c) const noexcept { return velmora::qHash(c); }
};
