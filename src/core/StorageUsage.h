#pragma once

#include <QtGlobal>
#include <optional>

namespace velmora {

// The storage figures shown in the settings. Compared field by field; the two
// optional figures are absent when the volume does not tell them, which is
// not the same as 0.
struct StorageUsage {
    qint64 usedBytes = 0;               // allocated size of the support folder
    std::optional<qint64> freeBytes;    // volume capacity available for important use
    std::optional<qint64> totalBytes;   // volume total capacity

    friend bool operator==(const StorageUsage &, const StorageUsage &) = default;
};

} // namespace velmora
