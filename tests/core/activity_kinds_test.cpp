#include "core/ActivityKinds.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

StillSample still(double at, const QString &app, bool wallpaperOnly = false) {
    StillSample s;
    s.id = QUuid::createUuid();
    s.capturedAt = Date(at);
    s.appName = app;
    s.isWallpaperOnly = wallpaperOnly;
    return s;
}

TapeEvent tapeEvent(double at, const QString &app) {
    TapeEvent e;
    e.id = QUuid::createUuid();
    e.at = Date(at);
    e.appName = app;
    return e;
}

QString describe(const QList<KindShare> &mix) {
    QStringList parts;
    for (const KindShare &k : mix)
        parts << QStringLiteral("%1 %2 %3").arg(k.kind).arg(k.count).arg(k.share);
    return parts.join(QStringLiteral(", "));
}

} // namespace

TEST(ActivityKinds, ClassifiesAppNames) {
    struct Case {
        const char *app;
        const char *kind;
    };
    const Case cases[] = {
        {"Xcode", "coding"},
        {"Visual Studio Code", "coding"},
        {"Terminal", "coding"},
        {"iTerm2", "coding"},
        {"org.gnome.Terminal", "coding"},
        {"Claude", "ai"},
        {"ChatGPT", "ai"},
        {"ChatGPT Atlas", "browsing"},
        {"Dia", "browsing"},
        {"COMET", "browsing"},
        {"Google Chrome", "browsing"},
        {"Microsoft Edge", "browsing"},
        {"Mail", "communication"},
        {"Microsoft Teams", "communication"},
        {"Finder", "other"},
        {"", "other"},
        // Containment, earliest row first.
        {"Safari Technology Preview", "reading"},
        {"Archive Utility", "browsing"},
        {"Knowledge", "browsing"},
        {"Claude Code", "ai"},
        {"Paper Mail", "communication"},
        // Padded names still contain their keyword but miss the exact overrides.
        {" Xcode ", "coding"},
        {" Dia", "other"},
        {"ChatGPT Atlas ", "ai"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kindOfApp(QString::fromUtf8(c.app)), c.kind) << c.app;
}

TEST(ActivityKinds, LinuxAppsByNameOrTheIdTheirNameFallsBackTo) {
    const std::pair<const char *, const char *> cases[] = {
        {"Konsole", "coding"},
        {"org.kde.konsole", "coding"},
        {"GNOME Terminal", "coding"},
        {"Console", "coding"},
        {"Kate", "coding"},
        {"GNU Emacs", "coding"},
        {"Qt Creator", "coding"},
        {"Chromium Web Browser", "browsing"},
        {"chromium", "browsing"},
        {"Web", "browsing"},
        {"Vivaldi", "browsing"},
        {"Okular", "reading"},
        {"Document Viewer", "reading"},
        {"evince", "reading"},
        {"LibreOffice Writer", "reading"},
        {"GNU Image Manipulation Program", "design"},
        {"gimp-2.10", "design"},
        {"Inkscape", "design"},
        {"LibreOffice Draw", "design"},
        {"Krita", "design"},
        {"Thunderbird", "communication"},
        {"Thunderbird Mail", "communication"},
        {"Evolution", "communication"},
        {"Element", "communication"},
        {"Alpaca", "ai"},
        // What the first rows knew keeps its kind.
        {"Terminal", "coding"},
        {"Google Chrome", "browsing"},
        {"Files", "other"},
        {"Web Page", "other"},
    };
    for (const auto &[app, kind] : cases)
        EXPECT_EQ(kindOfApp(QString::fromUtf8(app)), kind) << app;
}

// The Linux keywords are words of the name, not text inside other words;
// the first rows still match inside any text.
TEST(ActivityKinds, LinuxKeywordsMatchWholeWordsOnly) {
    const std::pair<const char *, const char *> cases[] = {
        {"Boxed", "other"},
        {"Skate", "other"},
        {"Operator", "other"},
        {"Outrider", "other"},
        {"Elements", "other"},
        {"org.kde.kmail2", "communication"},
        {"jetbrains-pycharm-ce", "coding"},
        {"Xournal++", "reading"},
        {"com.github.xournalpp.xournalpp", "reading"},
        {"UXTerm", "coding"},
        {"quasselclient", "communication"},
        {"Opera GX", "browsing"},
        {"Knowledge", "browsing"},
        {"Archive Utility", "browsing"},
    };
    for (const auto &[app, kind] : cases)
        EXPECT_EQ(kindOfApp(QString::fromUtf8(app)), kind) << app;
}

// Plain text editors sit with the other editors, whichever of their names
// the desktop gives: the entry's name, its desktop-file ID or WM_CLASS.
TEST(ActivityKinds, LinuxTextEditorsAreCoding) {
    const char *const editors[] = {
        "gedit", "Kate", "KWrite", "Geany",
        "Mousepad", "org.xfce.mousepad",
        "Text Editor", "GNOME Text Editor", "gnome-text-editor", "org.gnome.TextEditor",
        "Xed", "xed",
        "Pluma", "Pluma Text Editor",
        "FeatherPad", "featherpad",
        "Leafpad", "L3afpad", "l3afpad",
        "Notepadqq", "notepadqq",
    };
    for (const char *editor : editors)
        EXPECT_EQ(kindOfApp(QString::fromUtf8(editor)), "coding") << editor;
}

TEST(ActivityKinds, PriorityTable) {
    const std::pair<const char *, int> cases[] = {{"coding", 6}, {"design", 5},   {"ai", 4},  {"communication", 3},
                                                  {"reading", 2}, {"browsing", 1}, {"other", 0}, {"sleep", 0},
                                                  {"Coding", 0}};
    for (const auto &[kind, priority] : cases)
        EXPECT_EQ(kindPriority(kind), priority) << kind;
}

TEST(ActivityKinds, SlotKind) {
    struct Case {
        const char *name;
        KindCounts counts;
        qint64 total;
        const char *kind;
    };
    const Case cases[] = {
        {"two thirds coding and browsing", {{"coding", 3}, {"browsing", 5}}, 8, "coding"},
        {"exactly two thirds", {{"coding", 1}, {"browsing", 1}, {"design", 1}}, 3, "coding"},
        {"just under two thirds", {{"coding", 1}, {"browsing", 1}, {"design", 2}}, 4, "design"},
        {"browsing outnumbers", {{"coding", 3}, {"browsing", 5}}, 30, "browsing"},
        {"no coding", {{"browsing", 8}}, 8, "browsing"},
        {"tie goes to priority", {{"coding", 2}, {"design", 2}}, 12, "coding"},
        {"design beats ai on a tie", {{"ai", 4}, {"design", 4}}, 20, "design"},
        {"known kind beats unknown text on a tie", {{"aaa", 3}, {"browsing", 3}}, 20, "browsing"},
        {"zero coding count is no coding", {{"coding", 0}, {"reading", 1}}, 1, "reading"},
        {"empty", {}, 0, "other"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(slotKind(c.counts, c.total), c.kind) << c.name;

    EXPECT_FALSE(dominantKind({}).has_value());
    EXPECT_EQ(dominantKind({{"reading", 2}, {"ai", 5}}), std::make_pair(QString("ai"), qint64(5)));
}

TEST(ActivityKinds, SummarizeSlotListsAppsAndCountsVisibleStillsFirst) {
    {
        // Stills out of order; the tape adds apps but not counts.
        const QList<StillSample> stills{still(30, "Safari"), still(10, " Safari\n"), still(20, "Xcode", true),
                                        still(15, "  ")};
        const QList<TapeEvent> events{tapeEvent(25, "Slack"), tapeEvent(5, "Safari"), tapeEvent(12, "Slack"),
                                      tapeEvent(40, "Xcode")};
        const SlotKindSummary s = summarizeSlot(stills, events);
        EXPECT_EQ(s.apps, (QStringList{"Safari", "Slack", "Xcode"}));
        EXPECT_EQ(s.kind, "browsing");
    }
    {
        // One app whatever the case of its name: the window's class says
        // "Velmora", the process's name "velmora".
        const SlotKindSummary s = summarizeSlot({still(10, "Velmora"), still(20, "XLogo"), still(30, "xlogo")},
                                                {tapeEvent(15, "velmora"), tapeEvent(25, "VELMORA ")});
        EXPECT_EQ(s.apps, (QStringList{"Velmora", "XLogo"}));
    }
    {
        // Only wallpaper stills: the tape decides the kind.
        const SlotKindSummary s = summarizeSlot({still(10, "Finder", true)},
                                                {tapeEvent(2, "Zed"), tapeEvent(1, "Mail"), tapeEvent(3, "Zed")});
        EXPECT_EQ(s.apps, (QStringList{"Mail", "Zed"}));
        EXPECT_EQ(s.kind, "coding");
    }
    {
        // Total is the larger of stills and events: the stills alone would
        // make two thirds coding and browsing, five tape events do not.
        const QList<StillSample> stills{still(1, "Terminal"), still(2, "Safari"), still(3, "Safari")};
        EXPECT_EQ(summarizeSlot(stills, {}).kind, "coding");
        QList<TapeEvent> events;
        for (int i = 0; i < 5; ++i)
            events << tapeEvent(i, "Xcode");
        EXPECT_EQ(summarizeSlot(stills, events).kind, "browsing");
    }
    {
        const SlotKindSummary s = summarizeSlot({still(10, "Finder", true)}, {});
        EXPECT_EQ(s.kind, "other");
        EXPECT_TRUE(s.apps.isEmpty());
    }
}

TEST(ActivityKinds, SortByTimeIsStable) {
    QList<StillSample> stills{still(20, "b"), still(10, "a"), still(20, "c"), still(5, "z")};
    sortByTime(stills);
    QStringList order;
    for (const auto &s : stills)
        order << s.appName;
    EXPECT_EQ(order, (QStringList{"z", "a", "b", "c"}));

    QList<TapeEvent> events{tapeEvent(3, "x"), tapeEvent(1, "y"), tapeEvent(3, "w")};
    sortByTime(events);
    EXPECT_EQ(events[0].appName, "y");
    EXPECT_EQ(events[1].appName, "x");
    EXPECT_EQ(events[2].appName, "w");
}

TEST(ActivityKinds, KindMixOrdersByCountThenPriority) {
    struct Case {
        QStringList kinds;
        QList<KindShare> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{"coding", "coding", "browsing", "ai"},
         {{"coding", 2, 0.5}, {"ai", 1, 0.25}, {"browsing", 1, 0.25}}},
        {{"browsing", "other", "design", "browsing"},
         {{"browsing", 2, 0.5}, {"design", 1, 0.25}, {"other", 1, 0.25}}},
        // Kinds are counted as given: no trimming or lower-casing.
        {{"Coding", "coding", "coding "}, {{"coding", 1, 1.0 / 3}, {"Coding", 1, 1.0 / 3}, {"coding ", 1, 1.0 / 3}}},
    };
    for (const Case &c : cases) {
        const auto mix = kindMixOfKinds(c.kinds);
        EXPECT_EQ(mix, c.expected) << describe(mix).toStdString();
    }

    const QList<StillSample> stills{still(1, "Slack"), still(2, "Finder", true), still(3, "Xcode"),
                                    still(4, "Discord"), still(5, "Safari")};
    EXPECT_EQ(kindMix(stills), (QList<KindShare>{{"communication", 2, 0.5}, {"coding", 1, 0.25},
                                                 {"browsing", 1, 0.25}}));
    EXPECT_TRUE(kindMix({still(1, "Finder", true)}).isEmpty());
}

TEST(ActivityKinds, LabelsAndColours) {
    struct Case {
        const char *kind;
        const char *label;
        const char *shortLabel;
    };
    const Case cases[] = {
        {" AI ", "AI", "AI"},           {"browsing", "Web", "Web"},
        {"", "Other", "Other"},         {" \n", "Other", "Other"},
        {"coding", "Coding", "Coding"}, {"communication", "Communication", "Comms"},
        {"COMMUNICATION\n", "Communication", "Comms"},
        {"other", "Other", "Other"},    {"deep work", "Deep Work", "Deep Work"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kindLabel(c.kind), c.label) << c.kind;
        EXPECT_EQ(shortKindLabel(c.kind), c.shortLabel) << c.kind;
    }

    const std::tuple<const char *, int, int, int> colours[] = {
        {"Coding ", 59, 91, 219},      {"ai", 18, 184, 134},    {"browsing", 77, 171, 247},
        {"communication", 250, 176, 5}, {"reading", 247, 103, 7}, {"design", 230, 73, 128},
        {"other", 173, 181, 189},       {"", 173, 181, 189},     {"sleep", 173, 181, 189},
    };
    for (const auto &[kind, r, g, b] : colours) {
        const QColor c = kindColor(kind);
        EXPECT_EQ(c, QColor::fromRgb(r, g, b)) << kind;
        EXPECT_EQ(c.alpha(), 255) << kind;
    }
}

TEST(ActivityKinds, PercentTextRoundsHalvesAwayFromZero) {
    const std::pair<double, const char *> cases[] = {
        {0.125, "13%"}, {0.004, "0%"}, {1.0, "100%"},  {0.0, "0%"},       {-0.0, "0%"},
        {0.005, "1%"},  {0.015, "2%"}, {0.995, "100%"}, {-0.004, "0%"},    {-0.005, "-1%"},
        {1.0 / 3, "33%"}, {2.0 / 3, "67%"}, {std::nan(""), "0%"}, {INFINITY, "0%"},
    };
    for (const auto &[fraction, text] : cases)
        EXPECT_EQ(percentText(fraction), text) << fraction;
}
