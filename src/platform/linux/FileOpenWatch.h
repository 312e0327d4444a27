#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora {

// Whether any of a few files was opened or closed since the last look, from
// the kernel's file events (inotify), which report every open and every last
// close of a file whoever makes it. Written by hand: the file watchers of Qt
// and GIO report changes to a file, never its opens and closes. The events
// wait in the kernel until the next look, so nothing runs between looks.
class FileOpenWatch {
public:
    FileOpenWatch();
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch &) = delete;
    FileOpenWatch &operator=(const FileOpenWatch &) = delete;

    // Watches exactly these files from now on. A file watched afresh (a new
    // one, or another file in an old one's place) counts as a change.
    void watch(const QStringList &paths);
    // The file is watched: its opens and closes since the last look are told.
    bool isWatched(const QString &path) const { return m_watched.contains(path); }
    // Whether a watched file was opened or closed, or events were lost, since
    // the last call.
    bool takeChanged();

private:
    int m_fd = -1;
    QSet<int> m_descriptors;
    QSet<QString> m_watched;
    bool m_changed = false;
};

} // namespace velmora
