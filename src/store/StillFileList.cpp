#include "store/StillFileList.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Millisecond precision, as the file's time reads elsewhere.
qint64 modifiedMsOf(const struct stat &info) {
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

bool isBefore(qint64 modifiedMs, Date cutoff) { return Date(double(modifiedMs) / 1000.0) < cutoff; }

bool earlier(const StillFileEntry &a, const StillFileEntry &b) { return a.modifiedMs < b.modifiedMs; }

} // namespace

StillFolderListing listAndPruneStillsFolder(const QString &stillsFolder, Date now, double periodSeconds,
                                            QStringList knownNames) {
    const Date cutoff = now.addingTimeInterval(-periodSeconds);
    StillFolderListing listing;
    // Still names start with their time, so the records' names come nearly
    // in order: sorting them is cheap, and a sorted list needs no index.
    if (!std::is_sorted(knownNames.cbegin(), knownNames.cend()))
        std::sort(knownNames.begin(), knownNames.end());
    listing.kept.reserve(size_t(knownNames.size()) + 64);
    // Each entry costs one lstat and nothing more.
    // A link in the folder's place is never listed: what it points to is not ours.
    const int fd = ::open(QFile::encodeName(stillsFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return listing;
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return listing;
    }
    listing.listed = true;
    const int folderFd = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        // Hidden entries (".", ".." included) are left out.
        if (entry->d_name[0] == '.')
            continue;
        // Only regular files are candidates, never folders or symbolic links;
        // a file whose time cannot be read stays.
        struct stat info;
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        const qint64 modifiedMs = modifiedMsOf(info);
        if (!isBefore(modifiedMs, cutoff)) {
            QString name = QFile::decodeName(entry->d_name);
            const auto known = std::lower_bound(knownNames.cbegin(), knownNames.cend(), name);
            if (known != knownNames.cend() && *known == name)
                name = *known;
            listing.kept.push_back({modifiedMs, std::move(name)});
            continue;
        }
        ::unlinkat(folderFd, entry->d_name, 0);
        listing.removed.insert(QFile::decodeName(entry->d_name));
    }
    ::closedir(folder);
    std::stable_sort(listing.kept.begin(), listing.kept.end(), earlier);
    return listing;
}

void StillFileList::markStale() {
    m_current = false;
    ++m_generation;
}

quint64 StillFileList::beginListing() {
    m_listing = true;
    m_listingTicket = ++m_generation;
    m_writtenDuringListing.clear();
    m_forgottenDuringListing.clear();
    return m_listingTicket;
}

void StillFileList::adoptListing(quint64 ticket, std::vector<StillFileEntry> kept) {
    // A newer listing began after this one: its result, or the list it
    // already made, is newer than this.
    if (!m_listing || ticket != m_listingTicket)
        return;
    if (!std::is_sorted(kept.cbegin(), kept.cend(), earlier))
        std::stable_sort(kept.begin(), kept.end(), earlier);
    m_files.assign(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    if (!m_forgottenDuringListing.isEmpty()) {
        std::erase_if(m_files, [this](const StillFileEntry &e) { return m_forgottenDuringListing.contains(e.name); });
    }
    for (StillFileEntry &written : m_writtenDuringListing) {
        erase(written.name);
        insert(std::move(written));
    }
    m_writtenDuringListing.clear();
    m_forgottenDuringListing.clear();
    m_listing = false;
    m_current = m_generation == ticket;
}

void StillFileList::noteWritten(const QString &stillsFolder, const QString &name, bool isNew) {
    struct stat info;
    const QByteArray path = QFile::encodeName(stillsFolder + QLatin1Char('/') + name);
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        markStale();
        return;
    }
    StillFileEntry entry{modifiedMsOf(info), name};
    if (m_listing) {
        m_forgottenDuringListing.remove(name);
        m_writtenDuringListing.push_back(entry);
    }
    if (!isNew)
        erase(name);
    insert(std::move(entry));
}

void StillFileList::forget(const QStringList &names) {
    if (names.isEmpty())
        return;
    const QSet<QString> gone(names.cbegin(), names.cend());
    std::erase_if(m_files, [&gone](const StillFileEntry &e) { return gone.contains(e.name); });
    if (m_listing) {
        m_forgottenDuringListing.unite(gone);
        std::erase_if(m_writtenDuringListing, [&gone](const StillFileEntry &e) { return gone.contains(e.name); });
    }
}

QSet<QString> StillFileList::pruneExpired(const QString &stillsFolder, Date now, double periodSeconds) {
    const Date cutoff = now.addingTimeInterval(-periodSeconds);
    QSet<QString> removed;
    if (m_files.empty() || !isBefore(m_files.front().modifiedMs, cutoff))
        return removed;
    const int folderFd =
        ::open(QFile::encodeName(stillsFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        markStale();
        return removed;
    }
    while (!m_files.empty() && isBefore(m_files.front().modifiedMs, cutoff)) {
        const StillFileEntry entry = std::move(m_files.front());
        m_files.pop_front();
        const QByteArray name = QFile::encodeName(entry.name);
        struct stat info;
        // The file changed behind our back (gone, replaced, touched): a listing
        // decides about it, as it would have without this list.
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            modifiedMsOf(info) != entry.modifiedMs) {
            markStale();
            continue;
        }
        if (::unlinkat(folderFd, name.constData(), 0) != 0)
            markStale(); // tried again by the next listing
        removed.insert(entry.name);
    }
    ::close(folderFd);
    return removed;
}

void StillFileList::insert(StillFileEntry entry) {
    // Files arrive newest last, so this nearly always appends.
    auto it = m_files.end();
    while (it != m_files.begin() && entry.modifiedMs < std::prev(it)->modifiedMs)
        --it;
    m_files.insert(it, std::move(entry));
}

void StillFileList::erase(const QString &name) {
    // A name written again is nearly always among the newest.
    for (auto it = m_files.end(); it != m_files.begin();) {
        --it;
        if (it->name == name) {
            m_files.erase(it);
            return;
        }
    }
}

} // namespace velmora
