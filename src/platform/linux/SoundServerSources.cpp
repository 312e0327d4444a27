#include "platform/linux/SoundServerSources.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// The pause before trying a missing server again: short at first (a server
// restarting is back within a moment), then growing while it stays away.
constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kLongestRetry{30000};

void release(pa_operation *operation) {
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

// Everything the library's thread touches. Its callbacks run on that thread
// with the loop's lock held; the other threads take the same lock to look.
struct SoundServerSources::Loop {
    pa_threaded_mainloop *mainloop = nullptr;
    pa_context *context = nullptr;
    State state = State::connecting;
    CaptureStreamTable table;
    int listsPending = 0;
    std::chrono::milliseconds retryPause = kFirstRetry;
    std::optional<Clock::time_point> retryAt; // none: connect at the next look
    bool failedToStart = false;

    ~Loop() {
        if (!mainloop)
            return;
        pa_threaded_mainloop_lock(mainloop);
        drop();
        pa_threaded_mainloop_unlock(mainloop);
        pa_threaded_mainloop_stop(mainloop);
        pa_threaded_mainloop_free(mainloop);
    }

    // The library's thread, started at the first look.
    bool start() {
        if (mainloop)
            return true;
        if (failedToStart)
            return false;
        mainloop = pa_threaded_mainloop_new();
        if (mainloop && pa_threaded_mainloop_start(mainloop) >= 0)
            return true;
        if (mainloop)
            pa_threaded_mainloop_free(mainloop);
        mainloop = nullptr;
        failedToStart = true;
        return false;
    }

    // With the lock held.
    void connect() {
        retryAt.reset();
        context = pa_context_new(pa_threaded_mainloop_get_api(mainloop), "Velmora");
        if (!context) {
            lost();
            return;
        }
        pa_context_set_state_callback(context, &Loop::onState, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            lost();
    }

    // The connection ended or never came: forget what it told, fall back,
    // and try again after the pause.
    void lost() {
        drop();
        state = State::absent;
        retryAt = Clock::now() + retryPause;
        retryPause = std::min(retryPause * 2, kLongestRetry);
    }

    void drop() {
        table.clear();
        listsPending = 0;
        if (!context)
            return;
        pa_context *c = std::exchange(context, nullptr);
        pa_context_set_state_callback(c, nullptr, nullptr);
        pa_context_set_subscribe_callback(c, nullptr, nullptr);
        pa_context_disconnect(c);
        pa_context_unref(c);
    }

    void listed() {
        if (--listsPending > 0)
            return;
        state = State::answering;
        retryPause = kFirstRetry;
    }

    static void onState(pa_context *c, void *data) {
        auto *loop = static_cast<Loop *>(data);
        if (c != loop->context)
            return;
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            pa_context_set_subscribe_callback(c, &Loop::onEvent, loop);
            // Events first, then the lists: a change made while the lists
            // are on their way arrives after them.
            release(pa_context_subscribe(
                c, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT), nullptr,
                nullptr));
            loop->listsPending = 2;
            pa_operation *sources = pa_context_get_source_info_list(c, &Loop::onListedSource, loop);
            pa_operation *streams = pa_context_get_source_output_info_list(c, &Loop::onListedStream, loop);
            if (!sources || !streams) {
                release(sources);
                release(streams);
                loop->lost();
                return;
            }
            release(sources);
            release(streams);
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            loop->lost();
            break;
        default:
            break;
        }
    }

    static void onEvent(pa_context *c, pa_subscription_event_type_t type, uint32_t index, void *data) {
        auto *loop = static_cast<Loop *>(data);
        if (c != loop->context)
            return;
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            if (removed)
                loop->table.removeSource(index);
            else
                release(pa_context_get_source_info_by_index(c, index, &Loop::onSource, loop));
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
            if (removed)
                loop->table.removeStream(index);
            else
                release(pa_context_get_source_output_info(c, index, &Loop::onStream, loop));
        }
    }

    void keep(const pa_source_info &info) {
        table.setSource(info.index, QString::fromUtf8(info.name ? info.name : ""),
                        info.monitor_of_sink != PA_INVALID_INDEX);
    }
    void keep(const pa_source_output_info &info) { table.setStream(info.index, info.source, info.corked != 0); }

    // One source or stream asked after an event; none when it has gone
    // since, which its own removal event tells.
    static void onSource(pa_context *c, const pa_source_info *info, int, void *data) {
        auto *loop = static_cast<Loop *>(data);
        if (c == loop->context && info)
            loop->keep(*info);
    }
    static void onStream(pa_context *c, const pa_source_output_info *info, int, void *data) {
        auto *loop = static_cast<Loop *>(data);
        if (c == loop->context && info)
            loop->keep(*info);
    }

    template <class Info>
    static void onListed(pa_context *c, const Info *info, int end, void *data) {
        auto *loop = static_cast<Loop *>(data);
        if (c != loop->context)
            return;
        if (end < 0)
            loop->lost();
        else if (end > 0)
            loop->listed();
        else if (info)
            loop->keep(*info);
    }
    static void onListedSource(pa_context *c, const pa_source_info *info, int end, void *data) {
        onListed(c, info, end, data);
    }
    static void onListedStream(pa_context *c, const pa_source_output_info *info, int end, void *data) {
        onListed(c, info, end, data);
    }
};

SoundServerSources::SoundServerSources() : m_loop(std::make_unique<Loop>()) {}

SoundServerSources::~SoundServerSources() = default;

SoundServerSources::Reading SoundServerSources::read() const {
    Loop &loop = *m_loop;
    QMutexLocker lookers(&m_mutex);
    if (!loop.start())
        return Reading{};
    pa_threaded_mainloop_lock(loop.mainloop);
    if (!loop.context && (!loop.retryAt || Clock::now() >= *loop.retryAt))
        loop.connect();
    Reading reading{loop.state, {}};
    if (loop.state == State::answering)
        reading.sources = loop.table.sources();
    pa_threaded_mainloop_unlock(loop.mainloop);
    return reading;
}

} // namespace velmora
