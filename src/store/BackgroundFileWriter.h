#pragma once

#include "platform/FileSafety.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora {

// One file's writer, on a thread of its own. The caller hands over a write
// (typically a lambda holding an implicitly shared copy of a list, which costs
// nothing to take) and goes on at once; the worker runs it. Writes of the file
// run one at a time, in the order handed over; a write not started yet is
// replaced by a newer one, so after a burst only the newest content is
// written and no older one can land after it.
class BackgroundFileWriter {
public:
    // Makes the content and writes it to `path` (atomically); answers whether
    // the file now holds it.
    using Write = std::function<bool(const QString &path)>;

    explicit BackgroundFileWriter(QString path);
    // Runs what is pending, then ends the thread.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter &) = delete;
    BackgroundFileWriter &operator=(const BackgroundFileWriter &) = delete;

    const QString &path() const { return m_path; }

    void submit(Write write);
    // Returns once every write handed over so far has finished.
    void flush();
    // Writes that answered false, since the start.
    int failedWrites() const;

private:
    void run();

    const QString m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Write m_pending;
    bool m_busy = false;
    bool m_stopping = false;
    int m_failures = 0;
    WriteFailureLog m_log; // worker thread only
    std::thread m_thread;
};

} // namespace velmora
