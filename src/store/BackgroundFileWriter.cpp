#include "store/BackgroundFileWriter.h"

#include <QtDebug>

#include <cerrno>

namespace velmora {

BackgroundFileWriter::BackgroundFileWriter(QString path) : m_path(std::move(path)), m_log(m_path) {}

BackgroundFileWriter::~BackgroundFileWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundFileWriter::submit(Write write) {
    Write replaced;
    {
        std::lock_guard lock(m_mutex);
        replaced = std::exchange(m_pending, std::move(write));
        if (!m_thread.joinable())
            m_thread = std::thread(&BackgroundFileWriter::run, this);
    }
    m_wake.notify_one();
    // `replaced` (and the snapshot it holds) goes away here, outside the lock.
}

void BackgroundFileWriter::flush() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_busy; });
}

int BackgroundFileWriter::failedWrites() const {
    std::lock_guard lock(m_mutex);
    return m_failures;
}

void BackgroundFileWriter::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        if (!m_pending)
            return; // stopping with nothing left to write
        Write write = std::exchange(m_pending, nullptr);
        m_busy = true;
        lock.unlock();
        errno = 0;
        const bool written = write(m_path);
        const int error = errno;
        // Let the snapshot go on this thread, not the caller's.
        write = nullptr;
        if (written)
            m_log.succeeded();
        else
            m_log.failed(error);
        lock.lock();
        m_busy = false;
        if (!written)
            ++m_failures;
        if (!m_pending)
            m_idle.notify_all();
    }
}

} // namespace velmora
