#include "platform/linux/AppIdentity.h"
#include "platform/linux/DesktopEntryAppCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

#include "TestFiles.h"

using namespace velmora;

namespace velmora {
void PrintTo(const AppIdentity &app, std::ostream *out) {
    *out << "{\"" << app.bundleID.toStdString() << "\", \"" << app.name.toStdString() << "\"}";
}
} // namespace velmora

namespace {

QByteArray entry(const QByteArray &name, const QByteArray &extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

// A desktop with a few installed apps and a fake /proc.
class AppIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        apps = tmp.path() + "/share/applications";
        proc = tmp.path() + "/proc";
        writeFile(apps + "/org.example.Terminal.desktop", entry("Terminal"));
        writeFile(apps + "/kde/viewer.desktop", entry("Viewer"));
        writeFile(apps + "/org.example.Browser.desktop", entry("Browser", "StartupWMClass=NetBrowse\n"));
        writeFile(apps + "/browser-helper.desktop", entry("Helper", "StartupWMClass=NetBrowse\nNoDisplay=true\n"));
        writeFile(apps + "/calc-tool.desktop", entry("Calculator"));
        writeFile(apps + "/snapapp_snapapp.desktop", entry("Snapped"));
        // Installed where our path does not reach.
        writeFile(apps + "/org.example.Vault.desktop",
                  "[Desktop Entry]\nType=Application\nName=Vault\nExec=no-such-vault-program\nStartupWMClass=vault\n");
        catalog.emplace(DesktopEntryAppCatalog::Options{{apps}, proc, QStringLiteral("C"), 60});
    }

    // A process with a folder of its own: one that takes the pid of an
    // ended one gets a new folder, as under the real /proc.
    void addProcess(qint64 pid, const QByteArray &comm, const QByteArray &cgroup = "0::/user.slice\n",
                    quint64 startTime = 1000) {
        const QString dir = proc + "/" + QString::number(pid);
        QDir(dir).removeRecursively();
        writeFile(dir + "/comm", comm + "\n");
        writeFile(dir + "/cgroup", cgroup);
        // Field 22 is the start time; the name may hold spaces and parentheses.
        writeFile(dir + "/stat", QByteArray::number(pid) + " (" + comm + " (x)) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 "
                                     + QByteArray::number(startTime) + " 20 21\n");
    }

    QTemporaryDir tmp;
    QString apps, proc;
    std::optional<DesktopEntryAppCatalog> catalog;
};

TEST_F(AppIdentityTest, ResolvesInTheFixedOrder) {
    addProcess(10, "plain");
    addProcess(11, "flat", "0::/user.slice/user@1000.service/app.slice/app-flatpak-org.example.Paint-4242.scope\n");
    addProcess(12, "snapapp",
               "0::/user.slice/user@1000.service/app.slice/snap.snapapp.snapapp-2b3c4d5e-1111-2222-3333-444455556666.scope\n");
    addProcess(13, "some-daemon");
    addProcess(14, "velmora");
    const AppIdentityResolver resolver(*catalog, proc, 14);

    struct Case {
        const char *label;
        std::optional<qint64> pid;
        WindowAppHints hints;
        AppIdentity expected;
    };
    const Case cases[] = {
        {"toolkit id wins over everything", 11, {"org.example.Terminal", "viewer", "x", "NetBrowse"},
         {"org.example.Terminal", "Terminal"}},
        {"toolkit id not installed keeps the class as name", 10, {"org.example.Gone", {}, "gone", "Gone"},
         {"org.example.Gone", "Gone"}},
        {"desktop file path names the id under its folder", 10, {{}, apps + "/kde/viewer.desktop", {}, {}},
         {"kde-viewer", "Viewer"}},
        {"desktop file id with suffix", 10, {{}, "calc-tool.desktop", {}, {}}, {"calc-tool", "Calculator"}},
        {"flatpak scope of the process", 11, {{}, {}, "paint", "Paint"}, {"org.example.Paint", "Paint"}},
        {"snap scope of the process", 12, {{}, {}, {}, {}}, {"snapapp_snapapp", "Snapped"}},
        {"StartupWMClass, visible entry first", 10, {{}, {}, "netbrowse", "NetBrowse"},
         {"org.example.Browser", "Browser"}},
        {"StartupWMClass matches the instance", 10, {{}, {}, "vault", "Xmessage"},
         {"org.example.Vault", "Vault"}},
        {"entry id matches the class, any case", 10, {{}, {}, "x", "Calc-Tool"}, {"calc-tool", "Calculator"}},
        {"entry id matches the instance", 10, {{}, {}, "org.example.terminal", "Term"},
         {"org.example.Terminal", "Terminal"}},
        {"unknown app: class as name", 10, {{}, {}, "mystery", "Mystery"}, {"", "Mystery"}},
        {"no class: process name", 13, {}, {"", "some-daemon"}},
        {"nothing at all", std::nullopt, {}, {"", "Unknown"}},
        {"vanished process", 99, {}, {"", "Unknown"}},
        {"our own process, whatever it says", 14, {"org.example.Terminal", {}, "velmora", "Velmora"},
         {"org.velmora.Velmora", "Velmora"}},
        {"a path or odd text is no id", 10, {"../../etc/passwd", "bad\nid", "x", "Calc-Tool"},
         {"calc-tool", "Calculator"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(resolver.resolve(c.pid, c.hints), c.expected);
    }
}

TEST_F(AppIdentityTest, WorksOutEachProcessOnce) {
    addProcess(20, "editor");
    const AppIdentityResolver resolver(*catalog, proc, 0);
    int reads = 0;
    const auto hints = [&reads] {
        ++reads;
        return WindowAppHints{"org.example.Terminal", {}, {}, {}};
    };

    EXPECT_EQ(resolver.identifyWindow(20, hints).bundleID, "org.example.Terminal");
    EXPECT_EQ(resolver.identifyWindow(20, hints).bundleID, "org.example.Terminal");
    EXPECT_EQ(resolver.identifyProcess(20).bundleID, "org.example.Terminal");
    EXPECT_EQ(reads, 1);

    // The pid now belongs to another process: worked out again.
    addProcess(20, "other", "0::/user.slice\n", 5000);
    EXPECT_EQ(resolver.identifyProcess(20), (AppIdentity{"", "other"}));
    EXPECT_EQ(resolver.identifyWindow(20, [] { return WindowAppHints{{}, {}, "calc", "calc-tool"}; }),
              (AppIdentity{"calc-tool", "Calculator"}))
        << "a window's hints count even after a windowless answer";
}

TEST_F(AppIdentityTest, APidTakenByANewProcessIsWorkedOutForIt) {
    // The start time counts clock ticks: a process that took the pid within
    // the tick the ended one started in has the same one. And an app without
    // an entry is kept by what its windows say, which a new process's window
    // may say too.
    struct Case {
        const char *label;
        WindowAppHints first;
        AppIdentity before;
        QByteArray secondCgroup;
        WindowAppHints second;
        AppIdentity after;
    };
    const Case cases[] = {
        {"an app tied to an entry", {"org.example.Terminal", {}, {}, {}}, {"org.example.Terminal", "Terminal"},
         "0::/user.slice\n", {{}, {}, "x", "Calc-Tool"}, {"calc-tool", "Calculator"}},
        {"an app without an entry", {{}, {}, "tool", "Tool"}, {"", "Tool"},
         "0::/user.slice/app.slice/app-flatpak-org.example.Paint-9.scope\n", {{}, {}, "tool", "Tool"},
         {"org.example.Paint", "Tool"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        addProcess(60, "first");
        const AppIdentityResolver resolver(*catalog, proc, 0);
        EXPECT_EQ(resolver.identifyWindow(60, [&] { return c.first; }), c.before);
        EXPECT_EQ(resolver.identifyWindow(60, [&] { return c.first; }), c.before);

        addProcess(60, "second", c.secondCgroup);
        EXPECT_EQ(resolver.identifyWindow(60, [&] { return c.second; }), c.after);
        EXPECT_EQ(resolver.knownWindowApp(60), c.after);
        EXPECT_EQ(resolver.identifyProcess(60), c.after);
    }
}

TEST_F(AppIdentityTest, AWindowSeenBeforeItsClientNamedItIsLookedAtAgain) {
    // The first window seen of a process may not carry its hints yet (a
    // client writes them after creating it; the active-window property may
    // still name an id the server has just handed to the new client).
    addProcess(30, "keepsafe");
    const AppIdentityResolver resolver(*catalog, proc, 0);
    WindowAppHints written;
    int reads = 0;
    const auto hints = [&] {
        ++reads;
        return written;
    };

    EXPECT_EQ(resolver.identifyWindow(30, hints), (AppIdentity{"", "keepsafe"}));
    written = {{}, {}, "netbrowse", "Xmessage"};
    EXPECT_EQ(resolver.identifyWindow(30, hints), (AppIdentity{"org.example.Browser", "Browser"}));
    written = {"org.example.Terminal", {}, {}, {}};
    EXPECT_EQ(resolver.identifyWindow(30, hints), (AppIdentity{"org.example.Browser", "Browser"}))
        << "an answer tied to an entry is kept";
    EXPECT_EQ(reads, 2);

    // Without a pid nothing tells a window from a later one given the same
    // id, so each look reads the window again.
    written = {"org.example.Terminal", {}, {}, {}};
    EXPECT_EQ(resolver.identifyWindow(std::nullopt, hints).bundleID, "org.example.Terminal");
    written = {{}, {}, "mystery", "Mystery"};
    EXPECT_EQ(resolver.identifyWindow(std::nullopt, hints), (AppIdentity{"", "Mystery"}));
}

} // namespace

namespace {

TEST_F(AppIdentityTest, AnUnchangedWindowOfAnAppWithoutAnEntryIsWorkedOutOnce) {
    // What the process looked like when first seen; changed below where a
    // fresh look would notice it.
    addProcess(40, "plainprog");
    const AppIdentityResolver resolver(*catalog, proc, 0);
    const WindowAppHints unnamed;
    const WindowAppHints classed{{}, {}, "plainprog", "Plainprog"};
    EXPECT_EQ(resolver.identifyWindow(40, [&] { return unnamed; }), (AppIdentity{"", "plainprog"}));
    EXPECT_EQ(resolver.identifyWindow(40, [&] { return classed; }), (AppIdentity{"", "Plainprog"}));

    writeFile(proc + "/40/comm", "renamed\n");
    writeFile(proc + "/40/cgroup", "0::/user.slice/app.slice/app-flatpak-org.example.Paint-77.scope\n");
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(resolver.identifyWindow(40, [&] { return unnamed; }), (AppIdentity{"", "plainprog"}));
        EXPECT_EQ(resolver.identifyWindow(40, [&] { return classed; }), (AppIdentity{"", "Plainprog"}));
    }

    // A window that says something new is worked out afresh.
    writeFile(proc + "/40/cgroup", "0::/user.slice\n");
    EXPECT_EQ(resolver.identifyWindow(40, [] { return WindowAppHints{{}, {}, "x", "Calc-Tool"}; }),
              (AppIdentity{"calc-tool", "Calculator"}));

    // The pid now belongs to another process: looked at anew.
    addProcess(40, "newcomer", "0::/user.slice\n", 7000);
    EXPECT_EQ(resolver.identifyWindow(40, [&] { return unnamed; }), (AppIdentity{"", "newcomer"}));
}

TEST_F(AppIdentityTest, ADesktopEntryInstalledLaterIsFound) {
    addProcess(50, "latecomer");
    // Entries read again at every look, as when the desktop reports a change each time.
    const DesktopEntryAppCatalog changing(DesktopEntryAppCatalog::Options{{apps}, proc, QStringLiteral("C"), 0});
    const AppIdentityResolver resolver(changing, proc, 0);
    const auto hints = [] { return WindowAppHints{{}, {}, "latecomer", "Latecomer"}; };
    EXPECT_EQ(resolver.identifyWindow(50, hints), (AppIdentity{"", "Latecomer"}));
    EXPECT_EQ(resolver.identifyWindow(50, hints), (AppIdentity{"", "Latecomer"}));

    writeFile(apps + "/org.example.Latecomer.desktop", entry("Late Comer", "StartupWMClass=Latecomer\n"));
    EXPECT_EQ(resolver.identifyWindow(50, hints), (AppIdentity{"org.example.Latecomer", "Late Comer"}));
}

} // namespace
