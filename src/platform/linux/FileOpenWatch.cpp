#include "platform/linux/FileOpenWatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <utility>

namespace velmora {

FileOpenWatch::FileOpenWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileOpenWatch::~FileOpenWatch() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileOpenWatch::watch(const QStringList &paths) {
    QSet<int> descriptors;
    QSet<QString> watched;
    if (m_fd >= 0) {
        for (const QString &path : paths) {
            // The same file gives back the same descriptor: only a file not
            // watched before makes a new one.
            const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
            if (wd < 0)
                continue;
            descriptors.insert(wd);
            watched.insert(path);
        }
    }
    for (const int wd : std::as_const(m_descriptors))
        if (!descriptors.contains(wd))
            ::inotify_rm_watch(m_fd, wd);
    if (descriptors != m_descriptors)
        m_changed = true;
    m_descriptors = std::move(descriptors);
    m_watched = std::move(watched);
}

bool FileOpenWatch::takeChanged() {
    if (m_fd >= 0) {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if ((event->mask & IN_Q_OVERFLOW) || m_descriptors.contains(event->wd))
                    m_changed = true;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
    }
    return std::exchange(m_changed, false);
}

} // namespace velmora
