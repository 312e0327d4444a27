#include "store/BackgroundFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

// Records which writes ran, in order, and on which thread.
struct WriteLog {
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;

    BackgroundFileWriter::Write write(int n, bool result = true) {
        return [this, n, result](const QString &) {
            std::lock_guard lock(mutex);
            ran.push_back(n);
            threads.push_back(std::this_thread::get_id());
            return result;
        };
    }
};

} // namespace

TEST(BackgroundFileWriter, WritesAWaitingForARunningOneGiveWayToTheNewest) {
    BackgroundFileWriter writer("/nonexistent/file.json");
    WriteLog log;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    writer.submit([&](const QString &path) {
        EXPECT_EQ(path, "/nonexistent/file.json");
        started.set_value();
        released.wait();
        return log.write(1)(path);
    });
    started.get_future().wait();
    writer.submit(log.write(2));
    writer.submit(log.write(3));
    release.set_value();
    writer.flush();
    EXPECT_EQ(log.ran, (std::vector<int>{1, 3}));
    for (std::thread::id id : log.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(writer.failedWrites(), 0);

    // The writer goes on after being idle, and counts what failed.
    writer.submit(log.write(4, false));
    writer.flush();
    EXPECT_EQ(log.ran.back(), 4);
    EXPECT_EQ(writer.failedWrites(), 1);
}

TEST(BackgroundFileWriter, FlushAndDestructionWaitForWhatWasHandedOver) {
    {
        BackgroundFileWriter idle("unused");
        idle.flush(); // nothing handed over: returns at once
    }
    std::atomic<int> finished = 0;
    auto slowWrite = [&finished](const QString &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++finished;
        return true;
    };
    {
        BackgroundFileWriter writer("a");
        writer.submit(slowWrite);
        writer.flush();
        EXPECT_EQ(finished, 1);
        writer.submit(slowWrite);
    }
    EXPECT_EQ(finished, 2);
}
