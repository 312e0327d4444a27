#include "platform/FileSafety.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// A write-only device over a descriptor whose every write is checked at once:
// nothing is buffered, so a failure is seen by the write that caused it.
class CheckedFileDevice final : public QIODevice {
public:
    explicit CheckedFileDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override {
        if (m_failed || !writeAllChecked(m_fd, QByteArrayView(data, size))) {
            m_failed = true;
            setErrorString(QString::fromLocal8Bit(strerror(errno)));
            return -1;
        }
        return size;
    }

private:
    int m_fd;
    bool m_failed = false;
};

bool syncFolderOf(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool readAtChecked(int fd, qint64 offset, qint64 bytes, QByteArray &out) {
    out.resize(bytes);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(bytes - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeAllChecked(int fd, QByteArrayView data) {
    const char *p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool ensurePrivateFolder(const QString &dir) {
    // Asked for on every still's path: a folder that is already private is
    // left alone, since a chmod writes the inode and can wait on the disk.
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 07777) == S_IRWXU)
        return true;
    QDir d(dir);
    if (!d.exists() && !QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool writeFileAtomically(const QString &path, const QByteArray &data) {
    return writeFileAtomically(path, [&data](QIODevice &out) { return out.write(data) == data.size(); });
}

bool writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &produce) {
    const QByteArray target = QFile::encodeName(path);
    // A short hidden name beside the target: the target's own name may
    // already be as long as a name can be.
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temporary = (slash < 0 ? QByteArray() : target.left(slash + 1)) + writeFilePrefix + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    if (ok) {
        CheckedFileDevice out(fd);
        ok = produce(out) && !out.failed();
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) {
        const int saved = errno;
        ::unlink(temporary.constData());
        errno = saved;
        return false;
    }
    // The rename is in place; a failed folder sync only means it may not
    // survive a power cut, and the previous file is gone either way.
    syncFolderOf(target);
    return true;
}

int removeLeftoverWriteFiles(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR *listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return 0;
    }
    const size_t prefixLength = std::strlen(writeFilePrefix);
    int removed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, writeFilePrefix, prefixLength) != 0)
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    if (removed > 0)
        qInfo("Removed %d unfinished temporary file(s) from %s", removed, qUtf8Printable(folder));
    return removed;
}

bool appendToFileChecked(const QString &path, QByteArrayView data) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t before = st.st_size;
    ok = ok && writeAllChecked(fd, data) && ::fsync(fd) == 0;
    if (!ok && S_ISREG(st.st_mode)) {
        const int saved = errno;
        // Leave no part of `data` behind.
        if (::ftruncate(fd, before) == 0)
            ::fsync(fd);
        errno = saved;
    }
    ok = (::close(fd) == 0) && ok;
    return ok;
}

void WriteFailureLog::failed(int error) {
    if (error == 0)
        error = EIO;
    if (error == m_lastError)
        return;
    m_lastError = error;
    qWarning("Could not write %s: %s", qUtf8Printable(m_what), std::strerror(error));
}

void WriteFailureLog::succeeded() {
    if (m_lastError == 0)
        return;
    m_lastError = 0;
    qInfo("Writing %s works again", qUtf8Printable(m_what));
}

bool isBareFileName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

int openRegularFile(const QString &path, qint64 maxBytes, RegularFileRead::Outcome &whyNot, qint64 *size,
                    bool readWrite) {
    using Outcome = RegularFileRead::Outcome;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (readWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        whyNot = Outcome::failed;
        if (errno == ENOENT) {
            whyNot = Outcome::missing;
            return -1;
        }
        if (errno == EACCES || errno == EPERM) {
            whyNot = Outcome::forbidden;
            return -1;
        }
        // ELOOP: a link at the path.
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            whyNot = Outcome::notRegular;
        return -1;
    }
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        ::close(fd);
        whyNot = statted ? Outcome::notRegular : Outcome::failed;
        return -1;
    }
    if (size)
        *size = qint64(st.st_size);
    if (st.st_size > maxBytes) {
        ::close(fd);
        whyNot = Outcome::tooLarge;
        return -1;
    }
    return fd;
}

namespace {

// Reads `fd` to its end in pieces of at most `bytes` into `buffer`, handing
// each to `consume` (false stops). Closes `fd`.
bool readPieces(int fd, char *buffer, qsizetype bytes, const std::function<bool(QByteArrayView)> &consume) {
    bool ok = true;
    while (ok) {
        const ssize_t n = ::read(fd, buffer, size_t(bytes));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ok = consume(QByteArrayView(buffer, n));
    }
    ::close(fd);
    return ok;
}

} // namespace

RegularFileRead readRegularFile(const QString &path, qint64 maxBytes) {
    using Outcome = RegularFileRead::Outcome;
    Outcome whyNot = Outcome::failed;
    qint64 size = 0;
    const int fd = openRegularFile(path, maxBytes, whyNot, &size);
    if (fd < 0)
        return {whyNot, {}, size};
    QByteArray data;
    data.reserve(qsizetype(size));
    char buffer[65536];
    // A file that grows while it is read is held to the same bound.
    if (!readPieces(fd, buffer, sizeof buffer, [&data, maxBytes](QByteArrayView piece) {
            data.append(piece);
            return data.size() <= maxBytes;
        }))
        return {data.size() > maxBytes ? Outcome::tooLarge : Outcome::failed, {}, qint64(data.size())};
    return {Outcome::read, std::move(data), size};
}

QString unreadFileReason(const RegularFileRead &file) {
    switch (file.outcome) {
    case RegularFileRead::Outcome::notRegular: return QStringLiteral("it is not a regular file");
    case RegularFileRead::Outcome::tooLarge:
        return QStringLiteral("it is far larger (%1 bytes) than it can honestly be, so none of it was read")
            .arg(file.size);
    case RegularFileRead::Outcome::failed: return QStringLiteral("it could not be read");
    default: return QStringLiteral("it could not be decoded");
    }
}

RegularFileRead::Outcome readRegularFileInPieces(const QString &path, qint64 maxBytes, qsizetype pieceBytes,
                                                 const std::function<bool(QByteArrayView piece)> &consume,
                                                 qint64 *size) {
    using Outcome = RegularFileRead::Outcome;
    Outcome whyNot = Outcome::failed;
    const int fd = openRegularFile(path, maxBytes, whyNot, size);
    if (fd < 0)
        return whyNot;
    QByteArray buffer(std::max<qsizetype>(pieceBytes, 1), Qt::Uninitialized);
    return readPieces(fd, buffer.data(), buffer.size(), consume) ? Outcome::read : Outcome::failed;
}

namespace {

bool isPermissionError(int error) { return error == EACCES || error == EPERM; }

} // namespace

QList<FileAccessProblem> filesWeMayNotOpen(const QStringList &paths) {
    QList<FileAccessProblem> problems;
    for (const QString &path : paths) {
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0) {
            // A folder on the way that may not be entered.
            if (isPermissionError(errno))
                problems.append({path, errno});
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK | X_OK, AT_EACCESS) != 0 &&
                isPermissionError(errno))
                problems.append({path, errno});
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        else if (isPermissionError(errno))
            problems.append({path, errno});
    }
    return problems;
}

QString ensurePrivateSubfolder(const QString &parent, const QString &name) {
    const QString dir = parent + QLatin1Char('/') + name;
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Whoever linked it elsewhere (stills on another disk, say) must be
        // able to find out why what was there is no longer shown.
        const QString target = QFile::symLinkTarget(dir);
        const QString aside = keepCorruptFileAside(dir);
        if (aside.isEmpty())
            qWarning("Could not keep the link %s (to %s) aside; only a folder of our own is used there",
                     qUtf8Printable(dir), qUtf8Printable(target));
        else
            qWarning("Kept the link %s (to %s) aside as %s: a folder inside ours may not be a link; a new "
                     "empty folder is used in its place",
                     qUtf8Printable(dir), qUtf8Printable(target), qUtf8Printable(aside));
    }
    ensurePrivateFolder(dir);
    return dir;
}

namespace {

// "<path>.<label>-<UTC time>", with "-2", "-3"... when that is taken.
QString asidePath(const QString &path, const QString &label) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QLatin1Char('.') + label + QLatin1Char('-') + stamp;
    QString target = base;
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return target;
}

} // namespace

QString keepCorruptFileAside(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const QString target = asidePath(path, QStringLiteral("corrupt"));
    // rename(2) itself: the entry moves, whatever it is or points to.
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0 ? target
                                                                                                    : QString();
}

QString keepCopyAside(const QString &path, const QByteArray &data, const QString &label) {
    const QString target = asidePath(path, label);
    return writeFileAtomically(target, data) ? target : QString();
}

QString keepDamagedFileAside(const QString &path, const QString &outcome) {
    const QString target = keepCorruptFileAside(path);
    if (target.isEmpty())
        qWarning("Could not keep the damaged %s aside; %s", qUtf8Printable(path), qUtf8Printable(outcome));
    else
        qWarning("Kept the damaged %s aside as %s; %s", qUtf8Printable(path), qUtf8Printable(target),
                 qUtf8Printable(outcome));
    return target;
}

namespace {

// Bytes of one code point in UTF-8.
int utf8Length(char32_t codePoint) {
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

} // namespace

QString truncatedToUtf8Bytes(const QString &text, int budget) {
    // No UTF-16 unit takes more than three bytes.
    if (text.size() <= budget / 3)
        return text;
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t cp = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const int len = utf8Length(cp);
        if (used + len > budget)
            break;
        used += len;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

QString fileNameSafeText(const QString &text) {
    // Printable ASCII but "/" is safe as it is, and most app names are that.
    if (std::all_of(text.cbegin(), text.cend(),
                    [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('/'); }))
        return text;
    // Code points, not UTF-16 units: some format characters lie beyond the
    // first plane (the tag characters). The round trip through UCS-4 turns
    // lone surrogates into U+FFFD, so the name kept in the record is exactly
    // the name on disk.
    const QList<uint> codePoints = QString::fromUtf8(text.toUtf8()).toUcs4();
    QString name;
    name.reserve(text.size());
    for (const uint cp : codePoints) {
        switch (QChar::category(char32_t(cp))) {
        case QChar::Other_Format:
            continue;
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            name.append(QLatin1Char('-'));
            continue;
        default:
            break;
        }
        if (cp == '/')
            name.append(QLatin1Char('-'));
        else
            name.append(QChar::fromUcs4(char32_t(cp)));
    }
    return name;
}

QString visibleFileStem(const QString &text) {
    QString stem = fileNameSafeText(text).trimmed();
    qsizetype dots = 0;
    while (dots < stem.size() && stem.at(dots) == QLatin1Char('.'))
        ++dots;
    return stem.mid(dots).trimmed();
}

} // namespace velmora
