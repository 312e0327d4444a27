#include "store/StorageUsageMeasure.h"

#include "core/ByteCountText.h"
#include "platform/SupportFolder.h"

#include <QFile>
#include <fts.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace velmora {

namespace {

constexpr qint64 maxBytes = std::numeric_limits<qint64>::max();

qint64 saturatingAdd(qint64 a, qint64 b) { return a > maxBytes - b ? maxBytes : a + b; }

qint64 saturatingProduct(unsigned long long count, unsigned long long size) {
    if (size != 0 && count > static_cast<unsigned long long>(maxBytes) / size)
        return maxBytes;
    return static_cast<qint64>(count * size);
}

struct FtsCloser {
    void operator()(FTS *fts) const { fts_close(fts); }
};

// The long forms need both a usable total and a free figure.
bool knowsVolume(const StorageUsage &usage) {
    return usage.totalBytes && *usage.totalBytes > 0 && usage.freeBytes;
}

} // namespace

qint64 folderAllocatedSize(const QString &folder, const CancellationCheck &isCancelled) {
    QByteArray root = QFile::encodeName(folder);
    if (root.isEmpty())
        return 0;
    char *paths[] = {root.data(), nullptr};
    // Physical walk: links are reported as links, never followed; a link given
    // as the root is followed so a relocated support folder still measures.
    std::unique_ptr<FTS, FtsCloser> fts(fts_open(paths, FTS_PHYSICAL | FTS_COMFOLLOW | FTS_NOCHDIR, nullptr));
    if (!fts)
        return 0;

    qint64 total = 0;
    while (FTSENT *entry = fts_read(fts.get())) {
        if (entry->fts_info == FTS_DP)
            continue; // a folder seen again on the way out is not a new item
        if (isCancelled && isCancelled())
            break;
        // Only regular files count. Links are reported as links and not
        // entered; folders, special files and items that could not be read
        // (FTS_NS, FTS_DNR, FTS_ERR) add nothing and the walk goes on.
        if (entry->fts_info == FTS_F && entry->fts_statp->st_blocks > 0) {
            const auto blocks = static_cast<unsigned long long>(entry->fts_statp->st_blocks);
            total = saturatingAdd(total, saturatingProduct(blocks, 512));
        }
    }
    return total >= 1 ? total : 0;
}

StorageUsage measureStorageUsage(const SupportFolderLocation &supportFolder, const CancellationCheck &isCancelled) {
    const QString folder = supportFolder.path();
    StorageUsage usage;
    usage.usedBytes = folderAllocatedSize(folder, isCancelled);

    struct statvfs volume {};
    if (statvfs(QFile::encodeName(folder).constData(), &volume) == 0) {
        const unsigned long long blockSize = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
        // f_bavail: what an unprivileged user can still write.
        usage.freeBytes = saturatingProduct(volume.f_bavail, blockSize);
        usage.totalBytes = saturatingProduct(volume.f_blocks, blockSize);
    }
    return usage;
}

QString compactText(const StorageUsage &usage, const QLocale &locale) {
    QString text = byteCountText(usage.usedBytes, locale) + QStringLiteral(" used");
    if (knowsVolume(usage))
        text += QStringLiteral(" \u00B7 ") + byteCountText(*usage.freeBytes, locale) + QStringLiteral(" free");
    return text;
}

QString sentenceText(const StorageUsage &usage, const QLocale &locale) {
    const QString used = byteCountText(usage.usedBytes, locale);
    if (!knowsVolume(usage))
        return QStringLiteral("Velmora uses ") + used + QLatin1Char('.');
    return QStringLiteral("Velmora uses ") + used + QStringLiteral(", ") + byteCountText(*usage.freeBytes, locale)
           + QStringLiteral(" free on this computer.");
}

} // namespace velmora
