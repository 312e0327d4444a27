#pragma once

#include "platform/linux/CaptureStreamTable.h"

#include <QList>
#include <QMutex>
#include <memory>

namespace velmora {

// The sound server's sources and whether a stream records from each, as the
// server itself tells them (through its client library, which PipeWire's
// server answers as well): listed once on connecting, then followed through
// the server's change events on the library's own thread, so a look costs
// no question to the server. The first look connects; a server that goes
// away, or is not there, is tried again on a later look, after a pause that
// grows while it stays away. The server is never started for us.
class SoundServerSources {
public:
    enum class State {
        connecting, // the first connection is being made: nothing known yet
        answering,  // connected, `sources` is the server's present list
        absent,     // no server answers (now)
    };
    struct Reading {
        State state = State::absent;
        QList<SoundServerSource> sources;
    };

    SoundServerSources();
    ~SoundServerSources();
    SoundServerSources(const SoundServerSources &) = delete;
    SoundServerSources &operator=(const SoundServerSources &) = delete;

    // Thread-safe.
    Reading read() const;

private:
    struct Loop;
    // Who may start the library's thread and connect: one look at a time.
    mutable QMutex m_mutex;
    std::unique_ptr<Loop> m_loop;
};

} // namespace velmora
