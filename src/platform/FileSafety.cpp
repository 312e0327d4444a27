#include "platform/FileSafety.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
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
    QByteArray temporary = (slash < 0 ? QByteArray() : target.left(slash + 1)) + ".velmora-write-XXXXXX";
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

bool isBareFileName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

QString keepCorruptFileAside(const QString &path) {
    QFileInfo info(path);
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace velmora
