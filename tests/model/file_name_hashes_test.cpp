#include "model/FileNameHashes.h"

#include <QUuid>
#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

StillSample named(const QString &fileName) {
    StillSample s;
    s.id = QUuid::createUuid();
    s.setFileName(fileName);
    return s;
}

QList<qsizetype> positionsByComparingEveryName(const QSet<QString> &names, const QList<StillSample> &samples) {
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < samples.size(); ++i)
        if (names.contains(samples.at(i).fileName()))
            positions.append(i);
    return positions;
}

// The list and the hashes changed together, as the model changes them.
struct Stills {
    QList<StillSample> list;
    FileNameHashes hashes;

    void append(const QString &name) {
        list.append(named(name));
        hashes.stillsChanged(StillsChange{StillsChange::Kind::appended, {list.constLast()}, {}});
    }
    void removeAt(QList<qsizetype> positions, StillsChange::Kind kind = StillsChange::Kind::pruned) {
        StillsChange change{kind, {}, positions};
        for (qsizetype i = positions.size(); i-- > 0;) {
            change.stills.prepend(list.at(positions.at(i)));
            list.removeAt(positions.at(i));
        }
        hashes.stillsChanged(change);
    }
    void replace(QList<StillSample> stills) {
        list = std::move(stills);
        hashes.stillsChanged(StillsChange{});
    }
};

TEST(FileNameHashesTest, FindsWhatComparingEveryNameFindsThroughEveryChange) {
    struct Case {
        const char *name;
        std::function<void(Stills &)> change;
    };
    const auto fill = [](Stills &s, int count) {
        for (int i = 0; i < count; ++i)
            s.append(QStringLiteral("2025-01-31T09-%1-00Z_App.jpg").arg(i, 2, 10, QLatin1Char('0')));
    };
    const QList<Case> cases = {
        {"appended only", [&](Stills &s) { fill(s, 40); }},
        {"oldest pruned", [&](Stills &s) { fill(s, 40); s.removeAt({0, 1, 2}); }},
        {"middle deleted", [&](Stills &s) { fill(s, 40); s.removeAt({5, 17, 39}, StillsChange::Kind::removed); }},
        {"pruned, then more appended", [&](Stills &s) { fill(s, 20); s.removeAt({0}); s.append("late.jpg"); }},
        {"one name twice", [&](Stills &s) { fill(s, 10); s.append("2025-01-31T09-03-00Z_App.jpg"); }},
        {"replaced whole", [&](Stills &s) { fill(s, 10); s.replace({named("a.jpg"), named("b.jpg"), named("a.jpg")}); }},
        {"replaced, then appended", [&](Stills &s) { s.replace({named("a.jpg")}); s.append("b.jpg"); s.append("a.jpg"); }},
        {"emptied", [&](Stills &s) { fill(s, 3); s.removeAt({0, 1, 2}); s.append("a.jpg"); }},
    };
    const QList<QSet<QString>> questions = {
        {},
        {"a.jpg"},
        {"nowhere.jpg"},
        {"2025-01-31T09-03-00Z_App.jpg"},
        {"2025-01-31T09-00-00Z_App.jpg", "2025-01-31T09-01-00Z_App.jpg", "late.jpg", "b.jpg"},
        // More names than the short pass takes.
        {"2025-01-31T09-00-00Z_App.jpg", "2025-01-31T09-02-00Z_App.jpg", "2025-01-31T09-04-00Z_App.jpg",
         "2025-01-31T09-06-00Z_App.jpg", "2025-01-31T09-08-00Z_App.jpg", "2025-01-31T09-10-00Z_App.jpg",
         "2025-01-31T09-17-00Z_App.jpg", "2025-01-31T09-39-00Z_App.jpg", "2025-01-31T09-30-00Z_App.jpg",
         "a.jpg", "nowhere.jpg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Asked before the changes too, so the hashes follow them rather
        // than being built afresh from the final list.
        Stills stills;
        stills.append("first.jpg");
        EXPECT_EQ(stills.hashes.positionsOf({"first.jpg"}, stills.list), QList<qsizetype>{0});
        stills.removeAt({0});
        c.change(stills);
        for (const QSet<QString> &names : questions)
            EXPECT_EQ(stills.hashes.positionsOf(names, stills.list), positionsByComparingEveryName(names, stills.list))
                << QStringList(names.cbegin(), names.cend()).join(' ').toStdString();
    }
}

} // namespace
