#pragma once

#include "core/StorageUsage.h"

#include <QLocale>
#include <QString>
#include <functional>

namespace velmora {

class SupportFolderLocation;

// Asked before each item of a walk; true stops the walk early. An empty check
// never cancels.
using CancellationCheck = std::function<bool()>;

// Allocated bytes (st_blocks × 512) of the regular files under `folder`,
// hidden ones included. Symbolic links are neither counted nor followed
// (except a link given as `folder` itself); unreadable items are skipped.
// A cancelled walk returns the sum so far. Any thread.
qint64 folderAllocatedSize(const QString &folder, const CancellationCheck &isCancelled = {});

// The support folder's allocated size and the free (available to this user)
// and total bytes of its volume, absent when the volume cannot be read. The
// folder is created when missing. Cancellation only shortens the walk; the
// volume is still read. Any thread.
StorageUsage measureStorageUsage(const SupportFolderLocation &supportFolder,
                                 const CancellationCheck &isCancelled = {});

// "1.2 MB used", or with a known volume "1.2 MB used · 40.5 GB free".
QString compactText(const StorageUsage &usage, const QLocale &locale = QLocale());
// "Velmora uses 1.2 MB.", or with a known volume
// "Velmora uses 1.2 MB, 40.5 GB free on this computer."
QString sentenceText(const StorageUsage &usage, const QLocale &locale = QLocale());

} // namespace velmora
