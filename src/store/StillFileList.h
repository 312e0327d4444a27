#pragma once

#include "core/StillFileName.h"
#include "platform/Date.h"

#include <QSet>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora {

// One still file and its modification time (milliseconds since 1970). A
// month of them is held: a name with a still's stamp is held as its parts.
class StillFileEntry {
public:
    StillFileEntry(qint64 modifiedMs, const QString &name);

    qint64 modifiedMs = 0;
    QString name() const { return m_other ? m_other->text : m_parts.text(); }
    bool isNamed(const StillFileEntry &entry) const;
    bool isIn(const StillNameSet &names) const;
    // Whether the name is held as text of its own (it has no stamp).
    bool holdsOwnName() const { return bool(m_other); }
    // The order of the names' texts.
    static bool nameBefore(const StillFileEntry &a, const StillFileEntry &b);

private:
    struct OtherName : QSharedData {
        QString text;
    };
    StillName m_parts;
    QExplicitlySharedDataPointer<OtherName> m_other; // the name, when it has no stamp
};

// What one pass over the stills folder found: the names it pruned (deleted or
// tried), the files without a record it deleted, the files it kept, and
// whether the folder could be listed at all.
struct StillFolderListing {
    bool listed = false;
    QSet<QString> removed;
    QStringList unrecorded;
    std::deque<StillFileEntry> kept; // the form StillFileList keeps
};

// Lists the stills folder once: every regular, non-hidden file directly in it
// whose modification time is before now - period is deleted and named in
// `removed` (also when the deletion failed); the others are kept, with their
// times, oldest first. Folders, links and files whose time cannot be read are
// neither. `knownNames` are the records' file names. Touches
// no shared state, so it may run on any thread.
//
// With a `pace`, the listing calls pace.rest() after every pace.entries
// entries, so that a listing of a month of stills can be spread over time.
// When rest() answers false the listing stops: nothing is deleted, and the
// result is not `listed`.
//
// With `unrecordedBefore`, the same pass also does what
// removeUnrecordedStills does (with `knownNames` as the records' names and
// `unrecordedBefore` as the newest record), naming those files in
// `unrecorded`: one listing of a month of stills at start-up, not two.
struct ListingPace {
    qsizetype entries = 0; // 0: never rests
    std::function<bool()> rest;
};
StillFolderListing listAndPruneStillsFolder(const QString &stillsFolder, Date now, double periodSeconds,
                                            const StillNameSet &knownNames = {}, const ListingPace &pace = {},
                                            std::optional<Date> unrecordedBefore = std::nullopt);

// Deletes the still files that no record names: a still whose file landed
// while its record did not (a kill in between) shows nowhere and no deletion
// or pruning by its record ever reaches it. Only regular files directly in
// the folder, not hidden, named "*.jpg", absent from `recordNames` and
// modified before `newestRecord` (the latest capturedAt of the records) go: a
// newer one may be a still on its way. Links, folders and anything outside
// the folder are never touched. Paced as listAndPruneStillsFolder; a listing
// told to stop deletes nothing. Gives the names deleted. Any thread.
QStringList removeUnrecordedStills(const QString &stillsFolder, const StillNameSet &recordNames, Date newestRecord,
                                   const ListingPace &pace = {});

// The rests of a paced listing: `pause` each, until hurry() (the program is
// quitting and waits for the listing), which stops the listing at its next
// rest, or at once in the one it is in. Any thread.
class ListingPauses {
public:
    explicit ListingPauses(std::chrono::milliseconds pause) : m_pause(pause) {}
    // Whether the listing goes on.
    bool rest();
    void hurry();

private:
    const std::chrono::milliseconds m_pause;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_hurried = false;
};

// The still files of the stills folder and their times, kept by the store so
// that the pruning after every still does not list a folder of a month of
// stills. Filled from a listing (at start-up, on a worker), then kept up to
// date with the files the store writes, rewrites and deletes. It is listed
// again only when something outside may have changed the folder: the list is
// then marked stale (a day change, a user's deletion, a delete that failed, a
// file found changed).
//
// Pruning from the list deletes the same files a listing would: before a
// file is deleted its time is checked again, and a file that changed or went
// away is left to the next listing. Main thread only.
class StillFileList {
public:
    // Whether the list can stand for the folder.
    bool isCurrent() const { return m_current; }
    // The folder may have changed without us. Also while a listing runs: the
    // listing may have passed the changed file already, so its result leaves
    // the list stale and the next pruning lists again.
    void markStale();

    // A listing is about to start on a worker: remember what the store
    // writes and deletes meanwhile, so the listing's result can be brought up
    // to date when it comes back. The ticket goes back with the result.
    quint64 beginListing();
    // The listing's kept files become the list, with the changes made since
    // beginListing() applied on top; the list is current unless it was marked
    // stale meanwhile. The result of a listing overtaken by a newer one is
    // not adopted.
    void adoptListing(quint64 ticket, std::deque<StillFileEntry> kept);

    // A still file the store has just written (`isNew`: under a name not
    // taken before) or rewritten; its time is read from the file now.
    void noteWritten(const QString &stillsFolder, const QString &name, bool isNew);
    // Files the store deleted (or tried to).
    void forget(const QStringList &names);

    // Prunes from the list: deletes every listed file older than now - period
    // and gives the names a listing would have given.
    QSet<QString> pruneExpired(const QString &stillsFolder, Date now, double periodSeconds);

    qsizetype size() const { return qsizetype(m_files.size()); }

private:
    void insert(StillFileEntry entry);
    void erase(const StillFileEntry &named);

    bool m_current = false;
    bool m_listing = false;
    // Raised by every stale mark and every listing begun; a listing's ticket
    // is the value it began with.
    quint64 m_generation = 0;
    quint64 m_listingTicket = 0;
    std::deque<StillFileEntry> m_files; // oldest first
    std::vector<StillFileEntry> m_writtenDuringListing;
    QSet<QString> m_forgottenDuringListing;
};

} // namespace velmora
