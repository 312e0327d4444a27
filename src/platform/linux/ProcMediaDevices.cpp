#include "platform/linux/ProcMediaDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velmora {

namespace {

const QRegularExpression &pcmIdPattern() {
    static const QRegularExpression re(QStringLiteral("^pcmC([0-9]+)D([0-9]+)([cp])$"));
    return re;
}

const QRegularExpression &videoNodePattern() {
    static const QRegularExpression re(QStringLiteral("^video[0-9]+$"));
    return re;
}

// Names in `dir` matching `pattern`, numbers in their natural order.
QStringList matchingNames(const QString &dir, const QRegularExpression &pattern, QDir::Filters filters) {
    QStringList names;
    for (const QString &name : QDir(dir).entryList(filters | QDir::NoDotAndDotDot)) {
        if (pattern.match(name).hasMatch())
            names << name;
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

QStringList subdirNames(const QString &dir) {
    QStringList names;
    DIR *d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return names;
    while (const dirent *entry = ::readdir(d)) {
        if (entry->d_name[0] != '.')
            names << QString::fromLocal8Bit(entry->d_name);
    }
    ::closedir(d);
    return names;
}

// A folder whose change time is this close to now may change again within
// the same tick of the file system's clock, unseen.
constexpr qint64 kSettleNanoseconds = 1'000'000'000;

// An absent folder has a stamp too (all zero): the kernel makes the folder
// with its first device node, so its coming is the change to wait for.
std::optional<ProcMediaDevices::FolderStamp> folderStamp(const QString &folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return errno == ENOENT ? std::optional(ProcMediaDevices::FolderStamp{}) : std::nullopt;
    if (!S_ISDIR(st.st_mode))
        return std::nullopt;
    return ProcMediaDevices::FolderStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_mtim.tv_sec),
                                         qint64(st.st_mtim.tv_nsec)};
}

bool settled(const ProcMediaDevices::FolderStamp &stamp) {
    if (stamp == ProcMediaDevices::FolderStamp{})
        return true;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 age = (qint64(now.tv_sec) - stamp.modifiedSeconds) * 1'000'000'000
                       + (qint64(now.tv_nsec) - stamp.modifiedNanoseconds);
    return age >= kSettleNanoseconds;
}

} // namespace

ProcMediaDevices::ProcMediaDevices() : ProcMediaDevices(Options{}) {}

template <class Read>
std::optional<QList<QString>> ProcMediaDevices::keptOrRead(KeptList &kept, const QString &folder, Read read,
                                                           bool *reread) const {
    const std::optional<FolderStamp> stamp = folderStamp(folder);
    {
        QMutexLocker lock(&m_listMutex);
        if (stamp && kept.stamp == stamp) {
            if (reread)
                *reread = false;
            return kept.devices;
        }
    }
    std::optional<QList<QString>> devices = read();
    QMutexLocker lock(&m_listMutex);
    kept.stamp = stamp && settled(*stamp) ? stamp : std::nullopt;
    kept.devices = devices;
    if (reread)
        *reread = true;
    return devices;
}

std::optional<QList<QString>> ProcMediaDevices::audioDevices() const {
    bool reread = false;
    auto devices = keptOrRead(m_audio, m_options.devRoot + QStringLiteral("/snd"),
                              [this] { return readAudioDevices(); }, &reread);
    if (reread) {
        QMutexLocker lock(&m_listMutex);
        m_inputStreams.clear();
        m_substreamStatus.clear();
    }
    return devices;
}

std::optional<QList<QString>> ProcMediaDevices::videoDevices() const {
    bool reread = false;
    auto devices = keptOrRead(m_video, m_options.devRoot, [this] { return readVideoDevices(); }, &reread);
    if (reread) {
        QStringList nodes;
        for (const QString &device : devices.value_or(QList<QString>()))
            nodes << m_options.devRoot + QLatin1Char('/') + device;
        QMutexLocker lock(&m_mutex);
        m_videoOpens.watch(nodes);
    }
    return devices;
}

ProcMediaDevices::ProcMediaDevices(Options options) : m_options(std::move(options)) {}

std::optional<QList<QString>> ProcMediaDevices::readAudioDevices() const {
    if (!QFileInfo(m_options.procRoot).isDir())
        return std::nullopt;
    // No /proc/asound: no sound cards.
    const QString asound = m_options.procRoot + QStringLiteral("/asound");
    static const QRegularExpression card(QStringLiteral("^card([0-9]+)$"));
    static const QRegularExpression pcm(QStringLiteral("^pcm([0-9]+)([cp])$"));
    QList<QString> devices;
    // Each card also has a symlink named after it; only the folders count.
    for (const QString &cardName : matchingNames(asound, card, QDir::Dirs | QDir::NoSymLinks)) {
        const QString cardNumber = card.match(cardName).captured(1);
        for (const QString &pcmName : matchingNames(asound + QLatin1Char('/') + cardName, pcm, QDir::Dirs)) {
            const QRegularExpressionMatch m = pcm.match(pcmName);
            devices << QStringLiteral("pcmC%1D%2%3").arg(cardNumber, m.captured(1), m.captured(2));
        }
    }
    return devices;
}

QString ProcMediaDevices::pcmFolder(const QString &device) const {
    const QRegularExpressionMatch m = pcmIdPattern().match(device);
    if (!m.hasMatch())
        return {};
    const QString folder = QStringLiteral("%1/asound/card%2/pcm%3%4")
                               .arg(m_options.procRoot, m.captured(1), m.captured(2), m.captured(3));
    return QFileInfo(folder).isDir() ? folder : QString();
}

std::optional<int> ProcMediaDevices::audioInputStreamCount(const QString &device) const {
    {
        QMutexLocker lock(&m_listMutex);
        if (const auto it = m_inputStreams.constFind(device); it != m_inputStreams.constEnd())
            return *it;
    }
    const QString folder = pcmFolder(device);
    if (folder.isEmpty())
        return std::nullopt;
    if (!device.endsWith(QLatin1Char('c')))
        return 0;
    static const QRegularExpression sub(QStringLiteral("^sub[0-9]+$"));
    const QStringList names = subdirNames(folder);
    const int count = static_cast<int>(
        std::count_if(names.cbegin(), names.cend(), [](const QString &n) { return sub.match(n).hasMatch(); }));
    // A device's streams are fixed while it exists; kept while the list that
    // named it is.
    QMutexLocker lock(&m_listMutex);
    if (m_audio.stamp)
        m_inputStreams.insert(device, count);
    return count;
}

namespace {

// A substream's status file: true when it says RUNNING, nullopt when it
// cannot be read.
std::optional<bool> substreamRunning(const QByteArray &path) {
    static const QRegularExpression running(QStringLiteral("^state:\\s*RUNNING\\s*$"),
                                            QRegularExpression::MultilineOption);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return running.match(QString::fromUtf8(text, qsizetype(n))).hasMatch();
}

} // namespace

std::optional<bool> ProcMediaDevices::audioDeviceIsRunning(const QString &device) const {
    // The substreams kept with the list: only their status files are read.
    std::optional<QList<QByteArray>> kept;
    {
        QMutexLocker lock(&m_listMutex);
        if (const auto it = m_substreamStatus.constFind(device); it != m_substreamStatus.constEnd())
            kept = *it;
    }
    if (kept) {
        bool allRead = true;
        for (const QByteArray &status : *kept) {
            const std::optional<bool> running = substreamRunning(status);
            if (running == true)
                return true;
            allRead = allRead && running.has_value();
        }
        // A file that cannot be read: the device is looked for afresh.
        if (allRead)
            return false;
    }

    const QString folder = pcmFolder(device);
    if (folder.isEmpty())
        return std::nullopt;
    static const QRegularExpression sub(QStringLiteral("^sub[0-9]+$"));
    QList<QByteArray> statuses;
    for (const QString &name : subdirNames(folder)) {
        if (sub.match(name).hasMatch())
            statuses.append(QFile::encodeName(folder + QLatin1Char('/') + name + QStringLiteral("/status")));
    }
    bool allRead = true;
    bool anyRunning = false;
    for (const QByteArray &status : statuses) {
        const std::optional<bool> running = substreamRunning(status);
        anyRunning = anyRunning || running == true;
        allRead = allRead && running.has_value();
    }
    // A device's substreams are fixed while it exists; kept while the list
    // that named it is, when every status file could be read.
    if (allRead) {
        QMutexLocker lock(&m_listMutex);
        if (m_audio.stamp)
            m_substreamStatus.insert(device, statuses);
    }
    return anyRunning;
}

std::optional<QList<QString>> ProcMediaDevices::readVideoDevices() const {
    if (!QFileInfo(m_options.devRoot).isDir())
        return std::nullopt;
    return matchingNames(m_options.devRoot, videoNodePattern(), QDir::Files | QDir::System);
}

std::optional<bool> ProcMediaDevices::videoDeviceIsRunning(const QString &device) const {
    if (!videoNodePattern().match(device).hasMatch())
        return std::nullopt;
    const QString node = m_options.devRoot + QLatin1Char('/') + device;
    if (!QFileInfo::exists(node))
        return std::nullopt;
    return openVideoNodes(node).contains(node);
}

QSet<QString> ProcMediaDevices::openVideoNodes(const QString &node) const {
    QMutexLocker lock(&m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // Drained on every look, so the events of a node not asked about now
    // do not pile up.
    const bool changed = m_videoOpens.takeChanged();
    if (m_openVideo && !changed) {
        // The last look was made after the watch began (a node watched
        // afresh counts as a change): nothing opened or closed since.
        if (m_videoOpens.isWatched(node))
            return *m_openVideo;
        if (std::chrono::duration<double>(now - m_openVideoStamp).count() < m_options.openFilesCacheSeconds)
            return *m_openVideo;
    }

    const QByteArray prefix = QFile::encodeName(m_options.devRoot + QStringLiteral("/video"));
    QSet<QString> open;
    for (const QString &pid : subdirNames(m_options.procRoot)) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        const QByteArray fdDir = QFile::encodeName(m_options.procRoot + QLatin1Char('/') + pid + QStringLiteral("/fd"));
        DIR *d = ::opendir(fdDir.constData()); // others' processes: not ours to see
        if (!d)
            continue;
        while (const dirent *entry = ::readdir(d)) {
            if (entry->d_name[0] == '.')
                continue;
            char target[4096];
            const QByteArray link = fdDir + '/' + entry->d_name;
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            if (n > 0 && QByteArray::fromRawData(target, n).startsWith(prefix))
                open.insert(QFile::decodeName(QByteArray(target, n)));
        }
        ::closedir(d);
    }
    m_openVideo = open;
    m_openVideoStamp = now;
    return open;
}

} // namespace velmora
