#pragma once

#include "platform/BackgroundExecutor.h"

#include <QList>
#include <QPointer>
#include <memory>

namespace velmora {

// Runs background work on the calling thread, so a test sees it in order.
// By default each job runs and completes at once; with `hold` set, jobs wait
// until finishPending(), so a test can act while one is "in
// flight". A job whose context is gone completes without its `done`.
class SimBackgroundExecutor final : public BackgroundExecutor {
public:
    void run(QObject *context, std::function<void()> work, std::function<void()> done) override {
        ++jobs;
        Job job{QPointer<QObject>(context), std::move(work), std::move(done)};
        if (hold)
            pending.append(std::move(job));
        else
            complete(job);
    }

    // As the base does, counting the jobs skipped because they were
    // cancelled before they ran (whether their context lives or not).
    void runCancellable(BackgroundLane, QObject *context, std::shared_ptr<BackgroundCancel> cancel,
                        std::function<void()> work, std::function<void(bool ran)> done) override {
        auto ran = std::make_shared<bool>(false);
        run(
            context,
            [this, cancel, ran, work = std::move(work)] {
                if (cancel && cancel->isCancelled()) {
                    ++skipped;
                    return;
                }
                *ran = true;
                work();
            },
            [ran, done = std::move(done)] { done(*ran); });
    }

    // Runs the held jobs, and any they start, in order.
    void finishPending() {
        while (!pending.isEmpty()) {
            Job job = pending.takeFirst();
            complete(job);
        }
    }

    // Runs the oldest held job only; what it starts waits behind the rest.
    void finishNext() {
        if (pending.isEmpty())
            return;
        Job job = pending.takeFirst();
        complete(job);
    }

    int pendingCount() const { return static_cast<int>(pending.size()); }

    bool hold = false;
    int jobs = 0;
    int skipped = 0;

private:
    struct Job {
        QPointer<QObject> context;
        std::function<void()> work;
        std::function<void()> done;
    };
    static void complete(Job &job) {
        job.work();
        if (job.context)
            job.done();
    }
    QList<Job> pending;
};

} // namespace velmora
