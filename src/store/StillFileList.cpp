#include "store/StillFileList.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {

namespace {

// Millisecond precision, as the file's time reads elsewhere.
qint64 modifiedMsOf(const struct stat &info) {
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

bool isBefore(qint64 modifiedMs, Date cutoff) { return Date(double(modifiedMs) / 1000.0) < cutoff; }

bool earlier(const StillFileEntry &a, const StillFileEntry &b) { return a.modifiedMs < b.modifiedMs; }

// The listing's order: oldest first, files of one moment by name. Sorted in
// place: a stable sort would borrow a buffer the size of a month's list.
bool earlierThenByName(const StillFileEntry &a, const StillFileEntry &b) {
    return a.modifiedMs != b.modifiedMs ? a.modifiedMs < b.modifiedMs : StillFileEntry::nameBefore(a, b);
}

// Calls `each` with every entry of the folder, resting as the pace asks;
// false when the pace said to stop on the way.
template <typename Each>
bool readEveryEntry(DIR *folder, const ListingPace &pace, Each each) {
    qsizetype sinceRest = 0;
    while (const dirent *entry = ::readdir(folder)) {
        if (pace.entries > 0 && ++sinceRest == pace.entries) {
            sinceRest = 0;
            if (pace.rest && !pace.rest())
                return false;
        }
        each(*entry);
    }
    return true;
}

} // namespace

StillFileEntry::StillFileEntry(qint64 modifiedMs, const QString &name) : modifiedMs(modifiedMs) {
    if (const std::optional<StillName> named = StillName::of(name)) {
        m_parts = *named;
    } else {
        m_other = new OtherName;
        m_other->text = name;
    }
}

bool StillFileEntry::isNamed(const StillFileEntry &entry) const {
    if (m_other || entry.m_other)
        return m_other && entry.m_other && m_other->text == entry.m_other->text;
    return m_parts == entry.m_parts;
}

bool StillFileEntry::isIn(const StillNameSet &names) const {
    return m_other ? names.contains(m_other->text) : names.contains(m_parts);
}

bool StillFileEntry::nameBefore(const StillFileEntry &a, const StillFileEntry &b) {
    if (a.m_other || b.m_other)
        return a.name() < b.name();
    return StillName::textBefore(a.m_parts, b.m_parts);
}

bool ListingPauses::rest() {
    std::unique_lock lock(m_mutex);
    return !m_woken.wait_for(lock, m_pause, [this] { return m_hurried; });
}

void ListingPauses::hurry() {
    {
        std::lock_guard lock(m_mutex);
        m_hurried = true;
    }
    m_woken.notify_all();
}

namespace {

bool isStillName(QByteArrayView name) { return name.endsWith(".jpg"); }

// The one pass over the folder both public listings are made of: expired
// files (before `cutoff`, when given) and, with `unrecordedBefore`, the
// stills no known name names that are older than it are deleted; with
// `keep`, the other files are listed. A pass told to stop deletes nothing
// and lists nothing.
StillFolderListing passOverFolder(const QString &stillsFolder, std::optional<Date> cutoff,
                                  const StillNameSet &knownNames, std::optional<Date> unrecordedBefore, bool keep,
                                  const ListingPace &pace) {
    StillFolderListing listing;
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
    const auto expired = [&](qint64 modifiedMs) { return cutoff && isBefore(modifiedMs, *cutoff); };
    // Files are deleted once the folder is listed, so a pass told to stop on
    // the way deletes nothing.
    std::vector<QByteArray> toExpire;
    std::vector<QByteArray> unrecorded;
    const bool listedAll = readEveryEntry(folder, pace, [&](const dirent &entry) {
        // Hidden entries (".", ".." included) are left out.
        if (entry.d_name[0] == '.')
            return;
        const bool still = unrecordedBefore && isStillName(QByteArrayView(entry.d_name));
        const QString name = QFile::decodeName(entry.d_name);
        const bool record = still && knownNames.contains(name);
        if (!keep && (!still || record))
            return;
        // Only regular files are candidates, never folders or symbolic links;
        // a file whose time cannot be read stays.
        struct stat info;
        if (::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            return;
        const qint64 modifiedMs = modifiedMsOf(info);
        if (expired(modifiedMs))
            toExpire.emplace_back(entry.d_name);
        else if (still && !record && isBefore(modifiedMs, *unrecordedBefore))
            unrecorded.emplace_back(entry.d_name);
        else if (keep)
            listing.kept.emplace_back(modifiedMs, name);
    });
    if (!listedAll) {
        ::closedir(folder);
        return {};
    }
    for (const QByteArray &name : toExpire) {
        // Its time is read again: a paced listing may have come by it a while
        // ago, and a file written since is not expired.
        struct stat info;
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (!expired(modifiedMsOf(info))) {
            if (keep)
                listing.kept.emplace_back(modifiedMsOf(info), QFile::decodeName(name));
            continue;
        }
        ::unlinkat(folderFd, name.constData(), 0);
        listing.removed.insert(QFile::decodeName(name));
    }
    for (const QByteArray &name : unrecorded) {
        struct stat info;
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (!isBefore(modifiedMsOf(info), *unrecordedBefore)) {
            if (keep)
                listing.kept.emplace_back(modifiedMsOf(info), QFile::decodeName(name));
            continue;
        }
        if (::unlinkat(folderFd, name.constData(), 0) == 0)
            listing.unrecorded.append(QFile::decodeName(name));
    }
    ::closedir(folder);
    if (keep)
        std::sort(listing.kept.begin(), listing.kept.end(), earlierThenByName);
    return listing;
}

} // namespace

StillFolderListing listAndPruneStillsFolder(const QString &stillsFolder, Date now, double periodSeconds,
                                            const StillNameSet &knownNames, const ListingPace &pace,
                                            std::optional<Date> unrecordedBefore) {
    return passOverFolder(stillsFolder, now.addingTimeInterval(-periodSeconds), knownNames, unrecordedBefore, true,
                          pace);
}

QStringList removeUnrecordedStills(const QString &stillsFolder, const StillNameSet &recordNames, Date newestRecord,
                                   const ListingPace &pace) {
    return passOverFolder(stillsFolder, std::nullopt, recordNames, newestRecord, false, pace).unrecorded;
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

void StillFileList::adoptListing(quint64 ticket, std::deque<StillFileEntry> kept) {
    // A newer listing began after this one: its result, or the list it
    // already made, is newer than this.
    if (!m_listing || ticket != m_listingTicket)
        return;
    if (!std::is_sorted(kept.cbegin(), kept.cend(), earlier))
        std::sort(kept.begin(), kept.end(), earlierThenByName);
    // Taken as it is: a month of entries is not copied.
    m_files = std::move(kept);
    if (!m_forgottenDuringListing.isEmpty()) {
        std::erase_if(m_files, [this](const StillFileEntry &e) { return m_forgottenDuringListing.contains(e.name()); });
    }
    for (StillFileEntry &written : m_writtenDuringListing) {
        erase(written);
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
    StillFileEntry entry(modifiedMsOf(info), name);
    if (m_listing) {
        m_forgottenDuringListing.remove(name);
        m_writtenDuringListing.push_back(entry);
    }
    if (!isNew)
        erase(entry);
    insert(std::move(entry));
}

void StillFileList::forget(const QStringList &names) {
    if (names.isEmpty())
        return;
    const StillNameSet gone(names);
    std::erase_if(m_files, [&gone](const StillFileEntry &e) { return e.isIn(gone); });
    if (m_listing) {
        m_forgottenDuringListing.unite(QSet<QString>(names.cbegin(), names.cend()));
        std::erase_if(m_writtenDuringListing, [&gone](const StillFileEntry &e) { return e.isIn(gone); });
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
        const QString entryName = entry.name();
        const QByteArray name = QFile::encodeName(entryName);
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
        removed.insert(entryName);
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

void StillFileList::erase(const StillFileEntry &named) {
    // A name written again is nearly always among the newest.
    for (auto it = m_files.end(); it != m_files.begin();) {
        --it;
        if (it->isNamed(named)) {
            m_files.erase(it);
            return;
        }
    }
}

} // namespace velmora
