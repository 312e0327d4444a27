#include "replay/slotlist/MostVisibleSlot.h"
#include "replay/ReplayPrinting.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct Row {
    double fraction, height;
};

// Ids in slot order, with their measurements.
struct Rows {
    QList<QUuid> order;
    QHash<QUuid, SlotVisibility> visibilities;

    explicit Rows(const QList<Row> &rows) {
        for (const Row &r : rows) {
            const QUuid id = QUuid::createUuid();
            order.append(id);
            visibilities.insert(id, {id, r.fraction, r.height});
        }
    }
    std::optional<QUuid> pick(std::optional<QUuid> current = std::nullopt) const {
        pickMostVisibleSegmentID(order, visibilities, current);
        return current;
    }
};

} // namespace

TEST(MostVisibleSlot, Rules) {
    struct Case {
        const char *name;
        QList<Row> rows;
        int winner; // -1: none
    } cases[] = {
        {"within 0.005 the taller wins", {{0.50, 200}, {0.504, 300}}, 1},
        {"within 0.005 the shorter does not", {{0.50, 300}, {0.504, 200}}, 0},
        {"more than 0.005 ahead wins whatever the height", {{0.50, 300}, {0.51, 10}}, 1},
        {"a fraction of 0 with some height takes part", {{0, 12}}, 0},
        {"a row with neither never does", {{0, 0}, {-1, 0}}, -1},
        {"no rows", {}, -1},
        {"a chain, looked at in slot order", {{0.500, 100}, {0.504, 50}, {0.508, 40}}, 2},
        {"the same chain the other way round", {{0.508, 40}, {0.504, 50}, {0.500, 100}}, 2},
    };
    for (const Case &c : cases) {
        const Rows rows(c.rows);
        const std::optional<QUuid> expected =
            c.winner < 0 ? std::nullopt : std::optional<QUuid>(rows.order[c.winner]);
        EXPECT_EQ(rows.pick(), expected) << c.name;
        // A current id is replaced, also by none.
        EXPECT_EQ(rows.pick(QUuid::createUuid()), expected) << c.name;
    }
}

TEST(MostVisibleSlot, TiesAlwaysGiveTheSameAnswer) {
    // Whatever order the measurements were stored in, the slots' order decides.
    const Rows rows({{0.500, 100}, {0.504, 50}, {0.508, 40}, {0.20, 400}});
    for (int round = 0; round < 20; ++round) {
        QHash<QUuid, SlotVisibility> shuffled;
        QList<QUuid> keys = rows.order;
        std::rotate(keys.begin(), keys.begin() + (round % keys.size()), keys.end());
        if (round % 2)
            std::reverse(keys.begin(), keys.end());
        for (const QUuid &id : keys)
            shuffled.insert(id, rows.visibilities.value(id));
        std::optional<QUuid> current;
        pickMostVisibleSegmentID(rows.order, shuffled, current);
        EXPECT_EQ(current, std::optional<QUuid>(rows.order[2])) << round;
    }
}

TEST(MostVisibleSlot, MeasurementsOfOtherIdsAreIgnored) {
    Rows rows({{0.3, 100}});
    const QUuid stray = QUuid::createUuid();
    rows.visibilities.insert(stray, {stray, 1.0, 600});
    EXPECT_EQ(rows.pick(), std::optional<QUuid>(rows.order[0]));
}
