#include "capture/FrontWindow.h"
#include "capture/OnScreenWindow.h"
#include "capture/ScreenRecordingSettings.h"
#include "platform/sim/SimWorld.h"
#include "QtPrinting.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

WindowInfo window(quint32 number, qint64 pid, QRectF bounds, std::optional<QString> title = QString("Doc"),
                  std::optional<int> layer = 0, std::optional<QString> owner = QString("Editor"),
                  QString bundleID = "org.example.Editor") {
    WindowInfo w;
    w.number = number;
    w.ownerPid = pid;
    w.ownerName = owner;
    w.bundleID = bundleID;
    w.title = title;
    w.layer = layer;
    w.bounds = bounds;
    return w;
}

} // namespace

TEST(SidePanel, RuleOnAFullHdScreen) {
    // Limits on 1920 x 1080: 460.8 wide, 432 tall, edge bands 384 wide.
    const QList<Screen> screens{{QRectF(0, 0, 1920, 1080)}};
    struct Case {
        QRectF rect;
        bool panel;
    };
    const Case cases[] = {
        {{0, 0, 300, 400}, true},
        {{1620, 0, 300, 400}, true},   // 1620 >= 1536
        {{1535, 0, 300, 400}, false},  // left edge just outside the right band
        {{84, 0, 300, 400}, true},     // right edge exactly on the left band's edge
        {{100, 0, 300, 400}, false},   // right edge 400 passes 384
        {{800, 0, 300, 400}, false},
        {{0, 0, 300, 900}, false},     // taller than 432
        {{0, 0, 300, 432}, true},      // the height limit is inclusive...
        {{0, 0, 300, 432.5}, false},   // ...and exact
        {{0, 0, 0, 0}, true},          // a listed window without bounds lies in the left band
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSidePanel(c.rect, screens), c.panel) << c.rect.x() << "," << c.rect.width() << "x" << c.rect.height();
}

TEST(SidePanel, JudgedAgainstTheScreenItLiesOnElseTheMainScreen) {
    // Main screen 1920 wide; a second, narrow one to its right.
    const QList<Screen> screens{{QRectF(0, 0, 1920, 1080)}, {QRectF(1920, 0, 1000, 1000)}};
    // 190 x 390 lies in the second screen's left band (200) within its
    // height limit (400).
    EXPECT_TRUE(isSidePanel(QRectF(1920, 0, 190, 390), screens));
    // 420 tall exceeds it there, although the main screen's limit is 432.
    EXPECT_FALSE(isSidePanel(QRectF(1920, 0, 190, 420), screens));
    // Off every screen: the main screen's rules, as if it lay there.
    EXPECT_TRUE(isSidePanel(QRectF(-500, 2000, 300, 400), screens));
    EXPECT_FALSE(isSidePanel(QRectF(0, 0, 300, 400), QList<Screen>{}));
    EXPECT_FALSE(isSidePanel(QRectF(0, 0, 300, 400), QList<Screen>{{QRectF(0, 0, 0, 1080)}}));
}

TEST(FrontWindow, FirstQualifyingWindowOfTheProcessFrontToBack) {
    SimWorld world;
    struct Case {
        const char *name;
        QList<WindowInfo> windows;
        std::optional<FrontWindow> expected;
    };
    const QRectF big(300, 100, 800, 600);
    const Case cases[] = {
        {"plain", {window(7, 10, big, "Report")}, FrontWindow{"Report", 7}},
        {"other process in front", {window(3, 99, big), window(7, 10, big, "Mine")}, FrontWindow{"Mine", 7}},
        {"80 wide is too small", {window(7, 10, QRectF(300, 100, 80, 600))}, std::nullopt},
        {"80 tall is too small", {window(7, 10, QRectF(300, 100, 800, 80))}, std::nullopt},
        {"81 x 81 counts", {window(7, 10, QRectF(900, 100, 81, 81))}, FrontWindow{"Doc", 7}},
        {"non-zero layer passed over", {window(5, 10, big, "Palette", 3), window(7, 10, big)}, FrontWindow{"Doc", 7}},
        {"absent layer counts as 0", {window(7, 10, big, "Doc", std::nullopt)}, FrontWindow{"Doc", 7}},
        {"side panel passed over", {window(5, 10, QRectF(0, 0, 300, 400)), window(7, 10, big, "Main")}, FrontWindow{"Main", 7}},
        {"no title reads as empty", {window(7, 10, big, std::nullopt)}, FrontWindow{"", 7}},
        {"number 0 is passed on", {window(0, 10, big)}, FrontWindow{"Doc", 0}},
        {"only the desktop's own windows", {window(1, 10, QRectF(0, 0, 1920, 1080), "Desktop", -1)}, std::nullopt},
    };
    for (const Case &c : cases) {
        world.windows.windows = c.windows;
        EXPECT_EQ(frontWindowInfo(world.platform, 10), c.expected) << c.name;
    }
    WindowInfo unbounded = window(7, 10, big);
    unbounded.bounds.reset();
    world.windows.windows = QList<WindowInfo>{unbounded};
    EXPECT_EQ(frontWindowInfo(world.platform, 10), std::nullopt);
    world.windows.windows.reset();
    EXPECT_EQ(frontWindowInfo(world.platform, 10), std::nullopt);
}

TEST(FrontWindow, CurrentFrontmostInfoAndTheActiveWindowTitleFallback) {
    SimWorld world;
    EXPECT_EQ(currentFrontmostInfo(world.platform), std::nullopt);

    world.workspace.front = FrontApplication{10, "", ""};
    world.windows.windows = QList<WindowInfo>{window(7, 10, QRectF(300, 100, 800, 600), "Report")};
    EXPECT_EQ(currentFrontmostInfo(world.platform), (FrontmostInfo{"Unknown", "", "Report", 7u}));

    // Only a small window: no window number; the title comes from the
    // focused window when it is this app's, trimmed.
    world.workspace.front = FrontApplication{10, "Editor", "org.example.Editor"};
    world.windows.windows = QList<WindowInfo>{window(7, 10, QRectF(300, 100, 60, 600), "Small")};
    struct Case {
        std::optional<WindowInfo> active;
        QString title;
    };
    const Case cases[] = {
        {window(7, 10, QRectF(300, 100, 60, 600), "  Find \n"), "Find"},
        {window(8, 11, QRectF(0, 0, 500, 500), "Someone else's"), ""},
        {window(7, 10, QRectF(300, 100, 60, 600), std::nullopt), ""},
        {window(7, 10, QRectF(300, 100, 60, 600), " \t"), ""},
        {std::nullopt, ""},
    };
    for (const Case &c : cases) {
        world.windows.active = c.active;
        EXPECT_EQ(currentFrontmostInfo(world.platform), (FrontmostInfo{"Editor", "org.example.Editor", c.title, std::nullopt}))
            << c.title.toStdString();
    }

    // With a listed window the focused window is not asked.
    world.windows.windows = QList<WindowInfo>{window(7, 10, QRectF(300, 100, 800, 600), "Listed")};
    world.windows.calls.clear();
    EXPECT_EQ(currentFrontmostInfo(world.platform)->windowTitle, "Listed");
    EXPECT_FALSE(world.windows.calls.contains("activeWindow"));
}

TEST(OnScreenWindows, QualifyingWindowsDeduplicatedAndSorted) {
    SimWorld world;
    const QRectF big(300, 100, 800, 600);
    world.windows.windows = QList<WindowInfo>{
        window(1, 10, big, "b.txt"),
        window(2, 10, big, "a.txt"),
        window(3, 10, big, "b.txt"), // same app and title further back: dropped
        window(4, 20, big, std::nullopt, 0, std::nullopt, ""),
        window(5, 30, big, "Inbox", 0, QString("mail"), "org.example.Mail"),
        window(6, 30, big, "Inbox", 5, QString("mail"), "org.example.Mail"),   // layer
        window(7, 30, QRectF(0, 0, 300, 400), "Side", 0, QString("mail")),       // side panel
        window(8, 30, QRectF(500, 500, 80, 500), "Thin", 0, QString("mail")),    // too narrow
        window(9, 40, big, "Inbox", 0, QString("Mail"), "org.example.Mail"),
    };
    const QList<OnScreenWindow> expected{
        {2, "Editor", "org.example.Editor", "a.txt"},
        {1, "Editor", "org.example.Editor", "b.txt"},
        {9, "Mail", "org.example.Mail", "Inbox"},
        {5, "mail", "org.example.Mail", "Inbox"},
        {4, "Unknown", "", ""},
    };
    EXPECT_EQ(listOnScreenWindows(world.platform), expected);
    world.windows.windows.reset();
    EXPECT_TRUE(listOnScreenWindows(world.platform).isEmpty());
}

TEST(OnScreenWindows, PickerOrderIsAStrictWeakOrdering) {
    // Names that differ only in case, titles that differ only in case, and
    // exact duplicates: sorting must be able to rely on the order.
    QList<OnScreenWindow> pool;
    quint32 id = 1;
    for (const QString name : {"Mail", "mail", "MAIL", "Editor", "editor", "Zed"})
        for (const QString title : {"", "Inbox", "inbox", "Drafts"})
            pool.append({id++, name, "org.example." + name, title});
    for (const OnScreenWindow &a : pool) {
        EXPECT_FALSE(windowPickerOrder(a, a));
        for (const OnScreenWindow &b : pool) {
            // Distinct records are never equivalent, so equivalence cannot
            // break transitivity ("Mail" vs "mail" did).
            if (!(a == b))
                EXPECT_NE(windowPickerOrder(a, b), windowPickerOrder(b, a))
                    << a.appName.toStdString() << "/" << a.title.toStdString() << " vs " << b.appName.toStdString()
                    << "/" << b.title.toStdString();
            for (const OnScreenWindow &c : pool)
                if (windowPickerOrder(a, b) && windowPickerOrder(b, c))
                    EXPECT_TRUE(windowPickerOrder(a, c));
        }
    }
    // Case-insensitive first, then the exact texts.
    EXPECT_TRUE(windowPickerOrder({1, "editor", "", "Z"}, {2, "Mail", "", "A"}));
    EXPECT_TRUE(windowPickerOrder({1, "Mail", "", "drafts"}, {2, "mail", "", "Inbox"}));
    EXPECT_NE(windowPickerOrder({1, "Mail", "", "Inbox"}, {2, "mail", "", "Inbox"}),
              windowPickerOrder({2, "mail", "", "Inbox"}, {1, "Mail", "", "Inbox"}));

    // Any shuffle sorts to the same list.
    QList<OnScreenWindow> sorted = pool;
    std::sort(sorted.begin(), sorted.end(), windowPickerOrder);
    for (int round = 0; round < 5; ++round) {
        QList<OnScreenWindow> shuffled = pool;
        std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
        std::sort(shuffled.begin(), shuffled.end(), windowPickerOrder);
        EXPECT_EQ(shuffled, sorted);
    }
}

TEST(ScreenRecordingSettings, NoPageToOpenOnThisDesktop) { EXPECT_FALSE(openScreenRecordingSettings()); }
