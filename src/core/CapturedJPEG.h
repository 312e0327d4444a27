#pragma once

#include "core/RecordHash.h"

#include <QByteArray>
#include <QImage>

namespace velmora {

// The JPEG of one capture as it is handed to the store.
struct CapturedJPEG {
    QByteArray data; // empty when encoding failed
    int width = 0;   // pixels, after any crop
    int height = 0;
    bool isWallpaperOnly = false;
    // The pixels `data` was encoded from, when the capture kept them (null
    // otherwise): the store re-encodes from these rather than decoding
    // `data` again. Not part of the value: the JPEG is.
    QImage image;
    // `data` is already in the stored form (at most 1280 pixels wide, the
    // stored quality), made straight from the captured pixels: the store
    // writes it once and has nothing left to re-encode. `width` and
    // `height` stay those of the capture.
    bool isStoredForm = false;

    friend bool operator==(const CapturedJPEG &a, const CapturedJPEG &b) {
        return a.data == b.data && a.width == b.width && a.height == b.height
               && a.isWallpaperOnly == b.isWallpaperOnly && a.isStoredForm == b.isStoredForm;
    }
};

inline size_t qHash(const CapturedJPEG &c, size_t seed = 0) {
    return RecordHasher(seed).add(c.data).add(c.width).add(c.height).add(c.isWallpaperOnly).value();
}

} // namespace velmora

template <> struct std::hash<velmora::CapturedJPEG> {
    size_t operator()(const velmora::CapturedJPEG &c) const noexcept { return velmora::qHash(c); }
};
