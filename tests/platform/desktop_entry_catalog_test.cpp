#include "platform/linux/DesktopEntryAppCatalog.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "TestFiles.h"

using namespace velmora;

namespace {

// A fake /proc entry of ours.
void addProcess(const QString &procRoot, int pid, const QByteArray &comm,
                const QString &exe = {}, const QList<QByteArray> &argv = {}) {
    const QString dir = procRoot + "/" + QString::number(pid);
    writeFile(dir + "/comm", comm + "\n");
    writeFile(dir + "/cmdline", argv.isEmpty() ? QByteArray() : argv.join('\0') + '\0');
    if (!exe.isEmpty())
        QFile::link(exe, dir + "/exe");
}

// An executable file, so that the desktop counts an entry running it as installed.
void addProgram(const QString &path) {
    writeFile(path, "#!/bin/sh\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Set in a process of this binary started by runsInFreshProcess.
constexpr char kFreshProcess[] = "VELMORA_TEST_FRESH_PROCESS";

// GIO settles on the desktop's folders at its first use in a process, so a
// test of what it reports over folders of its own runs its body again in a
// new process of this binary, with `environment` added. True in that process;
// in the first one the new process's outcome is the test's.
bool runsInFreshProcess(const QHash<QString, QString> &environment) {
    if (qEnvironmentVariableIsSet(kFreshProcess))
        return true;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    env.insert(kFreshProcess, "1");
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    // No bound here: every wait in the child has its own.
    EXPECT_TRUE(child.waitForFinished(-1));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the test failed in its own process (output above)";
    return false;
}

// Puts an entry in place as installers do: written aside, then renamed in,
// so whoever watches the folder never reads it half-written.
void installEntry(const QString &path, const QByteArray &text) {
    const QFileInfo file(path);
    const QString aside = file.absolutePath() + "/../" + file.fileName() + ".new";
    writeFile(aside, text);
    ASSERT_TRUE(QFile::rename(aside, path));
}

} // namespace

TEST(DesktopEntryAppCatalog, FindsInstalledEntriesOverTheDataFolders) {
    QTemporaryDir tmp;
    const QString bin = tmp.path() + "/bin";
    for (const char *program : {"editor", "tool"})
        addProgram(bin + "/" + program);
    const QString home = tmp.path() + "/home", a = tmp.path() + "/a", b = tmp.path() + "/b";
    writeFile(a + "/applications/org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\n"
              "Exec=editor %U\n\n[Desktop Action new]\nName=Wrong\n");
    writeFile(b + "/applications/org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Shadowed\nExec=editor\n");
    writeFile(b + "/applications/vendor/tool.desktop",
              "[Desktop Entry]\nType=Application\nName=Tool\\sKit\nExec=tool\n");
    writeFile(b + "/applications/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\n");
    writeFile(home + "/applications/gone.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
    writeFile(b + "/applications/site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=x\n");
    writeFile(b + "/applications/uninstalled.desktop",
              "[Desktop Entry]\nType=Application\nName=Uninstalled\nExec=no-such-program-here\n"
              "StartupWMClass=vault\n");
    writeFile(b + "/applications/tried.desktop",
              "[Desktop Entry]\nType=Application\nName=Tried\nTryExec=no-such-program-here\nExec=tool\n");

    ScopedEnv env;
    env.set("PATH", bin);
    env.set("XDG_DATA_HOME", home);
    env.set("XDG_DATA_DIRS", a + ":relative/share:" + b);
    const QStringList dirs = DesktopEntryAppCatalog::applicationDirsFromEnvironment();
    ASSERT_GE(dirs.size(), 3);
    EXPECT_EQ(dirs.mid(0, 3), (QStringList{home + "/applications", a + "/applications", b + "/applications"}));
    EXPECT_TRUE(dirs.contains("/var/lib/flatpak/exports/share/applications"));

    const DesktopEntryAppCatalog catalog;
    struct Case { const char *id; bool installed; } cases[] = {
        {"org.example.Editor", true},
        {"vendor-tool", true},
        {"gone", false},   // hidden by the user's own entry
        {"site", false},   // not an application
        {"uninstalled", false}, // its program is not on the path
        {"tried", false},       // its TryExec program is gone
        {"org.example.Missing", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(catalog.isInstalled(c.id), c.installed);
    }
    EXPECT_EQ(catalog.entry("org.example.Editor")->name, "Editor"); // first folder wins
    // An app whose program is not on our path (run from elsewhere) is not
    // offered as installed, yet its windows are still tied to its entry.
    ASSERT_TRUE(catalog.entry("uninstalled"));
    EXPECT_EQ(catalog.entry("uninstalled")->name, "Uninstalled");
    EXPECT_EQ(catalog.desktopFileIdForWindowClass("vault", "Xmessage"), "uninstalled");
    EXPECT_FALSE(catalog.entry("tried")) << "TryExec says whether the app is there at all";
    EXPECT_EQ(catalog.entry("vendor-tool")->name, "Tool Kit");
    EXPECT_EQ(catalog.desktopFileIdForPath(b + "/applications/vendor/tool.desktop"), "vendor-tool");
    EXPECT_EQ(catalog.desktopFileIdForPath(tmp.path() + "/elsewhere/x.y.desktop"), "x.y");

    DesktopEntryAppCatalog::Options german;
    german.applicationDirs = dirs;
    german.locale = "de_DE.UTF-8";
    EXPECT_EQ(DesktopEntryAppCatalog(german).entry("org.example.Editor")->name, "Bearbeiter");
}

// The app picker's list: what the desktop's menus show here, by name, with
// each entry's icon.
TEST(DesktopEntryAppCatalog, InstalledAppsAreTheMenusAppsByNameWithTheirIcons) {
    QTemporaryDir tmp;
    const QString bin = tmp.path() + "/bin", apps = tmp.path() + "/applications";
    addProgram(bin + "/mail");
    addProgram(bin + "/term");
    const QString iconFile = tmp.path() + "/term.png";
    QImage(16, 16, QImage::Format_RGB32).save(iconFile);
    writeFile(apps + "/org.example.Mail.desktop",
              "[Desktop Entry]\nType=Application\nName=mail client\nExec=mail\nIcon=mail-client\n");
    writeFile(apps + "/term.desktop",
              "[Desktop Entry]\nType=Application\nName=Terminal\nExec=term\nIcon=" + iconFile.toUtf8() + "\n");
    writeFile(apps + "/helper.desktop", "[Desktop Entry]\nType=Application\nName=Helper\nExec=term\nNoDisplay=true\n");
    writeFile(apps + "/elsewhere.desktop",
              "[Desktop Entry]\nType=Application\nName=Elsewhere\nExec=term\nOnlyShowIn=NoSuchDesktop;\n");
    writeFile(apps + "/missing.desktop", "[Desktop Entry]\nType=Application\nName=Missing\nExec=no-such-program\n");
    writeFile(apps + "/Alpha.desktop", "[Desktop Entry]\nType=Application\nName=Alpha\nExec=mail\n");

    ScopedEnv env;
    env.set("PATH", bin);
    DesktopEntryAppCatalog::Options options;
    options.applicationDirs = {apps};
    options.locale = "C";
    const DesktopEntryAppCatalog catalog(options);
    const QList<InstalledApp> listed = catalog.installedApps();
    QStringList names;
    for (const InstalledApp &app : listed)
        names << app.name + " (" + app.desktopFileId + ")";
    EXPECT_EQ(names.join(", ").toStdString(), "Alpha (Alpha), mail client (org.example.Mail), Terminal (term)");
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[1].icon.themeNames.value(0), "mail-client");
    EXPECT_EQ(listed[2].icon.filePath, iconFile);
    EXPECT_TRUE(listed[0].icon.isEmpty());
}

TEST(DesktopEntryAppCatalog, TiesRunningProcessesToTheirEntries) {
    QTemporaryDir tmp;
    const QString apps = tmp.path() + "/applications", proc = tmp.path() + "/proc";
    const QString bin = tmp.path() + "/bin", opt = tmp.path() + "/opt";
    const QByteArray editor = (opt + "/editor/bin/editor").toUtf8();
    const QByteArray toolBin = (opt + "/tool dir/tool-bin").toUtf8();
    for (const QString &program : {QString(editor), QString(toolBin), bin + "/python3",
                                   bin + "/averyveryverylongname", bin + "/flatpak", bin + "/env", bin + "/editor"})
        addProgram(program);
    ScopedEnv env;
    env.set("PATH", bin);
    writeFile(apps + "/org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\n"
              "Exec=env FOO=1 " + editor + " --new %U\nStartupWMClass=EditorMain\n");
    writeFile(apps + "/tool.desktop",
              "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" + toolBin + "\" %f\n");
    writeFile(apps + "/foo-app.desktop",
              "[Desktop Entry]\nType=Application\nName=Foo\nExec=python3 -u /usr/share/foo/foo-app\n");
    writeFile(apps + "/long.desktop",
              "[Desktop Entry]\nType=Application\nName=Long\nExec=averyveryverylongname\n");
    writeFile(apps + "/org.example.Flat.desktop",
              "[Desktop Entry]\nType=Application\nName=Flat\nExec=flatpak run org.example.Flat\n");
    writeFile(apps + "/helper.desktop",
              "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\nExec=editor\n");

    addProcess(proc, 10, "editor", editor, {editor, "--new"});
    addProcess(proc, 11, "tool-bin", toolBin, {toolBin});
    addProcess(proc, 12, "python3", "/usr/bin/python3.11", {"python3", "-u", "/usr/share/foo/foo-app"});
    addProcess(proc, 13, "somedaemon");
    addProcess(proc, 14, "averyveryverylo");
    addProcess(proc, 15, "x", "/app/bin/x", {"/app/bin/x"});
    writeFile(proc + "/15/root/.flatpak-info", "[Application]\nname=org.example.Flat\nruntime=r\n");
    addProcess(proc, 16, "EditorMain"); // by its window class
    addProcess(proc, 17, "editor", editor + " (deleted)");
    QDir().mkpath(proc + "/self");

    DesktopEntryAppCatalog::Options options;
    options.applicationDirs = {apps};
    options.procRoot = proc;
    options.cacheSeconds = 600;
    const DesktopEntryAppCatalog catalog(options);
    const QList<RunningApp> expected = {
        {"Editor", "org.example.Editor"}, {"Tool", "tool"}, {"Foo", "foo-app"},
        {"somedaemon", ""}, {"Long", "long"}, {"Flat", "org.example.Flat"},
    };
    EXPECT_EQ(catalog.runningApps(), expected);

    // Asked again within the cache period, the scan is not repeated.
    addProcess(proc, 18, "newcomer");
    EXPECT_EQ(catalog.runningApps(), expected);
    options.cacheSeconds = 0;
    EXPECT_EQ(DesktopEntryAppCatalog(options).runningApps().last(), (RunningApp{"newcomer", ""}));
}

// Entries installed and removed while the program runs are seen, however
// many or few the folders hold: GIO reports a change only once until the
// folders are listed again.
TEST(DesktopEntryAppCatalog, SeesEntriesComeAndGoInFoldersThatStartEmpty) {
    QTemporaryDir tmp;
    const QString home = tmp.path() + "/home", dataHome = home + "/.local/share";
    const QString system = tmp.path() + "/system";
    if (!runsInFreshProcess({{"HOME", home},
                             {"XDG_DATA_HOME", dataHome},
                             {"XDG_DATA_DIRS", system},
                             {"XDG_CONFIG_HOME", home + "/.config"},
                             {"XDG_CONFIG_DIRS", tmp.path() + "/etc"}}))
        return;

    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    const QString systemApps = qEnvironmentVariable("XDG_DATA_DIRS") + "/applications";
    ASSERT_TRUE(QDir().mkpath(apps));
    ASSERT_TRUE(QDir().mkpath(systemApps));
    // Only the folders GIO watches here: an entry read elsewhere (a Flatpak
    // folder of this machine) must not stand in for the listing.
    DesktopEntryAppCatalog::Options options;
    options.applicationDirs = {apps, systemApps};
    options.watchDesktopFolders = true;
    const DesktopEntryAppCatalog catalog(options);
    ASSERT_FALSE(catalog.entry("first"));

    // Generous: GIO's watch reports through the event loop, and a busy
    // machine may be slow to run it.
    constexpr int kWaitMs = 60000;
    const auto shows = [&](const char *id, bool there) {
        return QTest::qWaitFor([&] { return catalog.entry(id).has_value() == there; }, kWaitMs);
    };
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=App\nExec=app\n";
    installEntry(apps + "/first.desktop", entry);
    ASSERT_TRUE(shows("first", true)) << "an entry put in the empty folders";
    ASSERT_TRUE(QFile::remove(apps + "/first.desktop"));
    ASSERT_TRUE(shows("first", false)) << "the only entry removed";
    // GIO watches each folder on its own: the same folder again.
    installEntry(apps + "/second.desktop", entry);
    ASSERT_TRUE(shows("second", true)) << "an entry put in folders left empty";
    installEntry(apps + "/third.desktop", entry);
    ASSERT_TRUE(shows("third", true)) << "another entry beside it";
    installEntry(systemApps + "/fourth.desktop", entry);
    ASSERT_TRUE(shows("fourth", true)) << "an entry in the other folder";
}

// The entry that `cmake --install` puts in place names Velmora under our own
// desktop-file ID, so our windows (and the autostart entry) find it.
TEST(OwnDesktopEntry, TheInstalledEntryIsVelmorasUnderItsOwnId) {
    // The entry counts as installed only where its program is.
    QTemporaryDir tmp;
    addProgram(tmp.path() + "/bin/velmora");
    ScopedEnv env;
    env.set("PATH", tmp.path() + "/bin");
    DesktopEntryAppCatalog::Options options;
    options.applicationDirs = {QStringLiteral(VELMORA_SOURCE_DIR "/data")};
    options.procRoot = QStringLiteral("/nonexistent");
    DesktopEntryAppCatalog catalog(options);
    EXPECT_TRUE(catalog.isInstalled(QStringLiteral("org.velmora.Velmora")));
    const auto entry = catalog.entry(QStringLiteral("org.velmora.Velmora"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, QStringLiteral("Velmora"));
    EXPECT_EQ(catalog.desktopFileIdForWindowClass(QStringLiteral("velmora"), QStringLiteral("Velmora")),
              QStringLiteral("org.velmora.Velmora"));
    EXPECT_TRUE(QFile::exists(QStringLiteral(VELMORA_SOURCE_DIR "/data/icons/org.velmora.Velmora.svg")));
}
