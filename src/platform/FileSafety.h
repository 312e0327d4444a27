#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace velmora {

// Creates `dir` with missing parents and restricts it to the owner (0700).
bool ensurePrivateFolder(const QString &dir);

// Writes `data` to `path` through a temporary file in the same folder: every
// write checked, the file synced, renamed over `path`, and the folder synced.
// Readers see either the previous file or the whole new one; a full disk is
// a failure, never an empty or cut file. The file is made 0600. A link at
// `path` is replaced, never followed. Returns false (leaving any previous file
// untouched and no temporary file behind) when any step fails.
bool writeFileAtomically(const QString &path, const QByteArray &data);
// The same for content made piece by piece: `produce` writes it to the device
// and answers false (or leaves the device in error) to abandon the write.
bool writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &produce);

// The temporary files writeFileAtomically makes beside its target start so.
inline constexpr char writeFilePrefix[] = ".velmora-write-";

// Removes what writes killed halfway left in `folder` (not below it): the
// regular files named with writeFilePrefix, never a link, a folder or
// anything else. Only while no writer can be at work there: once this
// program holds its single-instance lock, before it writes anything.
// Returns how many it removed.
int removeLeftoverWriteFiles(const QString &folder);

// Appends `data` to `path` (created 0600 when missing, never through a link)
// and syncs it. On any failure the file is cut back to its previous length,
// so it never ends in part of `data`. Returns false on failure.
bool appendToFileChecked(const QString &path, QByteArrayView data);

// Writes all of `data` to the open descriptor, retrying short writes and
// interrupted calls. False (errno kept) on the first failed write.
bool writeAllChecked(int fd, QByteArrayView data);

// Reads `bytes` bytes at `offset` of an open file into `out`, retrying short
// reads and interrupted calls. False on a failed read or when the file ends
// first.
bool readAtChecked(int fd, qint64 offset, qint64 bytes, QByteArray &out);

// The most bytes (UTF-8) a file name may take on the file systems we run on.
inline constexpr int maxFileNameBytes = 255;

// `text` made fit to be part of a file name: "/", NUL and every other control
// character, and the line and paragraph separators, become "-"; invisible
// format characters (bidirectional controls such as U+202E, zero-width
// spaces and joiners, the byte-order mark) are dropped, so a name cannot
// show other than it is, a false extension say; lone surrogates become
// U+FFFD (so the name kept in a record is exactly the name on disk).
QString fileNameSafeText(const QString &text);

// The start of a file name taken from outside text: made safe as above,
// trimmed, and without leading dots, so the file is never hidden and never
// "." or "..". Empty when nothing is left.
QString visibleFileStem(const QString &text);

// The longest start of `text` whose UTF-8 form fits in `budget` bytes, never
// splitting a surrogate pair. `text` holds no lone surrogates.
QString truncatedToUtf8Bytes(const QString &text, int budget);

// Logs the failed writes of one kind of file once per change of reason (the
// errno of the failure) and once when they work again, so a full disk that
// fails every still is one line, not one a tick. One thread at a time.
class WriteFailureLog {
public:
    explicit WriteFailureLog(QString what) : m_what(std::move(what)) {}
    void failed(int error);
    void succeeded();
    // The errno of the failure last logged; 0 while writes work.
    int lastError() const { return m_lastError; }

private:
    QString m_what;
    int m_lastError = 0;
};

// True for a plain file name that cannot leave its folder: not empty, not "."
// or "..", no "/" and no NUL.
bool isBareFileName(const QString &name);

// What reading one of our files found.
struct RegularFileRead {
    enum class Outcome {
        read,       // `data` holds the whole file
        missing,    // nothing at the path
        notRegular, // a link, a FIFO, a folder...: never opened, never followed
        forbidden,  // there, but this user may not open it (EACCES, EPERM): not damaged
        failed,     // a regular file that could not be read
        tooLarge,   // larger than it can honestly be: not a byte of it read
    };
    Outcome outcome = Outcome::missing;
    QByteArray data;
    qint64 size = 0; // the file's size when it was opened
};
// Reads `path` when it is a regular file of at most `maxBytes`, without
// following a link at it and without waiting on a FIFO or device in open().
// Every file of ours read whole is read so, each with a bound far above
// anything the program writes there: a huge file (damaged, or planted) is
// never read into memory, only set aside.
RegularFileRead readRegularFile(const QString &path, qint64 maxBytes);
// Says what goes with a file of ours that could not be read whole: for the
// log line of a file set aside.
QString unreadFileReason(const RegularFileRead &file);
// Opens `path` for reading (and writing, with `readWrite`) as readRegularFile
// would read it: a regular file of at most `maxBytes`, a link never followed,
// a FIFO never waited on. The descriptor, or -1 with why not in `whyNot`;
// `size`, when given, gets the file's size whenever it was opened.
int openRegularFile(const QString &path, qint64 maxBytes, RegularFileRead::Outcome &whyNot, qint64 *size = nullptr,
                    bool readWrite = false);
// As readRegularFile, handing the file to `consume` in pieces of at most
// `pieceBytes`, so it never sits in memory whole; `consume` answers false to
// stop, which makes the outcome `failed` (as a read error does). `size`, when
// given, gets the file's size once it is open.
RegularFileRead::Outcome readRegularFileInPieces(const QString &path, qint64 maxBytes, qsizetype pieceBytes,
                                                 const std::function<bool(QByteArrayView piece)> &consume,
                                                 qint64 *size = nullptr);

// A file or folder of ours that is there but that this user may not use.
struct FileAccessProblem {
    QString path;
    int error = 0; // EACCES or EPERM
    friend bool operator==(const FileAccessProblem &, const FileAccessProblem &) = default;
};
// Those of `paths` that exist but may not be opened for reading and writing
// (a folder: listed, entered and written to) by this user, as after a run as
// another user. What is missing, a link or any other failure is not listed:
// that is dealt with where the file is read.
QList<FileAccessProblem> filesWeMayNotOpen(const QStringList &paths);

// Creates the folder `name` inside `parent` (0700) with ensurePrivateFolder.
// A link in its place is kept aside first (keepCorruptFileAside, with a log
// line), so nothing of ours is ever written or pruned through it. Returns the folder's path
// whether or not that worked.
QString ensurePrivateSubfolder(const QString &parent, const QString &name);

// Moves an undecodable file out of the way ("<name>.corrupt-<UTC time>") so a
// later write cannot destroy what the user had. A link, folder or other
// non-regular entry at `path` is moved itself, never what it points to.
// Returns the new path, or an empty string when nothing was moved.
QString keepCorruptFileAside(const QString &path);
// Writes `data` (0600, atomically) beside `path` as "<name>.<label>-<UTC
// time>", a copy of what a file held that is about to be replaced. Returns
// the copy's path, or an empty string when it could not be written.
QString keepCopyAside(const QString &path, const QByteArray &data, const QString &label);
// The same, and one log line saying what was kept aside, where, and
// `outcome`: what the program goes on with instead.
QString keepDamagedFileAside(const QString &path, const QString &outcome);

} // namespace velmora
