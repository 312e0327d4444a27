#include "platform/linux/CaptureStreamTable.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Which sources record, as (name, recording) pairs in the server's order.
QList<std::pair<QString, bool>> recording(const CaptureStreamTable &table) {
    QList<std::pair<QString, bool>> out;
    for (const SoundServerSource &source : table.sources())
        out.append({source.name, source.recording});
    return out;
}

TEST(CaptureStreamTable, ASourceRecordsWhileAStreamFromItIsNotCorked) {
    CaptureStreamTable table;
    table.setSource(3, "headset", false);
    table.setSource(1, "speakers.monitor", true);
    table.setStream(10, 3, true);
    EXPECT_EQ(recording(table), (QList<std::pair<QString, bool>>{{"speakers.monitor", false}, {"headset", false}}))
        << "a corked stream records nothing";
    EXPECT_TRUE(table.sources().first().playbackMonitor);

    struct Step {
        const char *what;
        std::function<void()> change;
        bool speakersMonitor, headset;
    };
    const Step steps[] = {
        {"uncorked", [&] { table.setStream(10, 3, false); }, false, true},
        {"a second stream, corked", [&] { table.setStream(11, 3, true); }, false, true},
        {"the first moved to the monitor", [&] { table.setStream(10, 1, false); }, true, false},
        {"a stream of a source not listed yet", [&] { table.setStream(12, 7, false); }, true, false},
        {"the first removed", [&] { table.removeStream(10); }, false, false},
        {"the second uncorked", [&] { table.setStream(11, 3, false); }, false, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(recording(table),
                  (QList<std::pair<QString, bool>>{{"speakers.monitor", step.speakersMonitor},
                                                   {"headset", step.headset}}));
    }

    table.setSource(7, "usb mic", false);
    EXPECT_TRUE(table.sources().last().recording) << "its stream came first";
    table.removeSource(3);
    EXPECT_EQ(table.sources().size(), 2);
    table.clear();
    EXPECT_TRUE(table.sources().isEmpty());
}

} // namespace
