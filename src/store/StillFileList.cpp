#include "store/StillFileList.h"

#include <QFile>
#include <QHash>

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
    return a.modifiedMs != b.modifiedMs ? a.modifiedMs < b.modifiedMs : a.name < b.name;
}

// Finds a name among the records' names: an open-addressed table of their
// positions, a few bytes a name. A binary search over a month of strings
// touches a dozen of them scattered over the heap for every file listed.
class KnownNames {
public:
    explicit KnownNames(const QStringList &names) : m_names(names) {
        size_t size = 16;
        while (size < size_t(names.size()) * 2)
            size *= 2;
        m_slots.assign(size, -1);
        m_mask = size - 1;
        for (qsizetype i = 0; i < names.size(); ++i) {
            size_t slot = qHash(names.at(i)) & m_mask;
            while (m_slots[slot] >= 0 && names.at(m_slots[slot]) != names.at(i))
                slot = (slot + 1) & m_mask;
            m_slots[slot] = qint32(i);
        }
    }

    // The records' string equal to `name`, or null.
    const QString *find(const QString &name) const {
        for (size_t slot = qHash(name) & m_mask; m_slots[slot] >= 0; slot = (slot + 1) & m_mask)
            if (m_names.at(m_slots[slot]) == name)
                return &m_names.at(m_slots[slot]);
        return nullptr;
    }

private:
    const QStringList &m_names;
    std::vector<qint32> m_slots;
    size_t m_mask = 0;
};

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
                                  const QStringList &knownNames, std::optional<Date> unrecordedBefore, bool keep,
                                  const ListingPace &pace) {
    StillFolderListing listing;
    const KnownNames known(knownNames);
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
    // The record's own string for a known name, so a month of names is held once.
    // The record's own string for a known name, so a month of names is held once.
    const auto named = [&](QString name) {
        if (const QString *record = known.find(name))
            return *record;
        return name;
    };
    // Files are deleted once the folder is listed, so a pass told to stop on
    // the way deletes nothing.
    std::vector<QByteArray> toExpire;
    std::vector<QByteArray> unrecorded;
    const bool listedAll = readEveryEntry(folder, pace, [&](const dirent &entry) {
        // Hidden entries (".", ".." included) are left out.
        if (entry.d_name[0] == '.')
            return;
        const bool still = unrecordedBefore && isStillName(QByteArrayView(entry.d_name));
        QString name = QFile::decodeName(entry.d_name);
        const QString *record = known.find(name);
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
            listing.kept.push_back({modifiedMs, record ? *record : std::move(name)});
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
                listing.kept.push_back({modifiedMsOf(info), named(QFile::decodeName(name))});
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
                listing.kept.push_back({modifiedMsOf(info), QFile::decodeName(name)});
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
                                            QStringList knownNames, const ListingPace &pace,
                                            std::optional<Date> unrecordedBefore) {
    return passOverFolder(stillsFolder, now.addingTimeInterval(-periodSeconds), knownNames, unrecordedBefore, true,
                          pace);
}

QStringList removeUnrecordedStills(const QString &stillsFolder, const QStringList &recordNames, Date newestRecord,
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
