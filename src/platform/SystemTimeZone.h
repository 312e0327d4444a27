#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace velmora {

// The system's time zone, kept between calls: Qt works it out afresh on
// every call (TZ, then a look at /etc/localtime on disk), and days, slots and
// the check-in tick ask for it many times a second.
//
// What is kept is read again at the first call after TZ changed, after the
// file system reported a change in a folder that decides the zone (that of
// `localtime`, and that of every link `localtime` goes through, followed to
// its end), or after forget(). File-system reports arrive through the event
// loop of the thread the object lives on, so a change counts from the moment
// that loop heard of it. Nothing is kept while the folders cannot be watched.
class KeptSystemTimeZone : public QObject {
public:
    using Reader = std::function<QTimeZone()>;
    // `read` works the zone out; `localtime` is the link that names it.
    explicit KeptSystemTimeZone(Reader read, QString localtime = QStringLiteral("/etc/localtime"),
                                QObject *parent = nullptr);

    // On the object's own thread only.
    QTimeZone zone();
    void forget();

private:
    // Watches the folders that decide the zone now; false when one cannot be.
    bool watchFolders();

    Reader m_read;
    QString m_localtime;
    QFileSystemWatcher m_watcher;
    std::optional<QTimeZone> m_kept;
    QByteArray m_tz;
};

// The system zone (invalid when Qt finds none usable): on the application's
// main thread the one kept zone, made there on first use; on other threads
// asked afresh.
QTimeZone systemTimeZone();

// The next call on the main thread reads the zone again. For whoever hears of
// a change of zone by another way, before telling anyone else.
void forgetSystemTimeZone();

} // namespace velmora
