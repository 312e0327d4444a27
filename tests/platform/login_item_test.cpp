#include "platform/linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "capture/QtPrinting.h"
#include "Requirements.h"

using namespace velmora;

namespace {

struct Autostart {
    explicit Autostart(QStringList arguments = {"/bin/true"}) {
        options.configHome = dir.path() + "/config";
        options.configDirs = {dir.path() + "/xdg"};
        options.arguments = std::move(arguments);
    }
    XdgAutostartLoginItem item() const { return XdgAutostartLoginItem(options); }
    QString systemEntry() const { return options.configDirs.first() + "/autostart/org.velmora.Velmora.desktop"; }
    QByteArray userText() const {
        QFile f(item().userEntryPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    XdgAutostartLoginItem::Options options;
};

// What desktop-file-validate says of a file; nothing, and a failure, when it
// is not installed (scripts/deps installs it).
std::optional<QString> validate(const QString &path) {
    const QString tool = QStandardPaths::findExecutable("desktop-file-validate");
    if (tool.isEmpty()) {
        ADD_FAILURE() << "missing: desktop-file-validate is not installed (scripts/deps installs it)";
        return std::nullopt;
    }
    QProcess p;
    p.start(tool, {path});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())
           + (p.exitCode() == 0 ? QString() : QStringLiteral("exit %1").arg(p.exitCode()));
}

// The arguments GIO's own entry reader takes from the Exec value of the entry
// at `path`; nothing when it refuses the entry.
std::optional<QStringList> gioExecArguments(const QString &path) {
    GDesktopAppInfo *app = g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData());
    if (!app)
        return std::nullopt;
    gchar **argv = nullptr;
    const bool parsed = g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(app)), nullptr, &argv, nullptr);
    g_object_unref(app);
    if (!parsed)
        return std::nullopt;
    QStringList args;
    for (gchar **a = argv; *a; ++a)
        args << QString::fromUtf8(*a).replace("%%", "%"); // the launcher's step
    g_strfreev(argv);
    return args;
}

} // namespace

TEST(XdgAutostartLoginItem, ExecArgumentsRoundTripThroughTheDesktopReader) {
    QTemporaryDir dir;
    // Program paths below the temporary folder; an entry is on only when its
    // program exists, so each one is made.
    const QList<QStringList> cases = {
        {"/velmora"},
        {"/My Apps/velmora"},
        {"/My Apps/velmora", "--flag"},
        {"/it's \"quoted\" here/velmora"},
        {"/v$HOME/`date`/back\\slash/velmora", "100%", "%U", "$PATH"},
        {"/tab\there/velmora", "semi;colon", "a&b", "<in>", "~", "*?#()|", "x=y"},
        {"/velmora", ""},
        {"/velmora", "line\nbreak", " leading space"},
        {"/Ünïcödé velmora"},
        // A "%" in the program's own path.
        {"/100% done/velmora", "50%"},
        {"/%U%%/velmora"},
        {"/tail%/velmora"},
    };
    for (QStringList arguments : cases) {
        arguments.first().prepend(dir.path());
        SCOPED_TRACE(arguments.join(" | ").toStdString());
        writeFile(arguments.first(), "#!/bin/sh\n");
        QFile::setPermissions(arguments.first(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Autostart a(arguments);
        XdgAutostartLoginItem item = a.item();
        ASSERT_EQ(item.registerItem(), std::nullopt);
        const std::optional<QStringList> read = desktopEntryExecArguments(item.userEntryPath());
        ASSERT_TRUE(read.has_value()) << a.userText().toStdString();
        EXPECT_EQ(*read, arguments) << a.userText().toStdString();
        EXPECT_EQ(item.status(), LoginItemStatus::enabled) << a.userText().toStdString();
        // GIO reads the same, except that it refuses a "%" in the program's
        // path (it looks for the path with "%%" in it).
        if (!arguments.first().contains('%'))
            EXPECT_EQ(gioExecArguments(item.userEntryPath()), arguments) << a.userText().toStdString();
        if (const auto report = validate(item.userEntryPath()))
            EXPECT_EQ(*report, QString());
    }
}

TEST(XdgAutostartLoginItem, RegisterAndUnregisterFollowTheEntries) {
    Autostart a;
    XdgAutostartLoginItem item = a.item();
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt); // nothing there: nothing to do

    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(QFileInfo(item.userEntryPath()).path(), a.options.configHome + "/autostart");
    EXPECT_EQ(item.registerItem(), std::nullopt); // again: the same entry, rewritten
    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(item.userEntryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    // A system-wide entry: on until the user's own entry hides it.
    writeFile(a.systemEntry(), "[Desktop Entry]\nType=Application\nName=Velmora\nExec=/bin/true\n");
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_TRUE(a.userText().contains("\nHidden=true\n"));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    if (const auto report = validate(item.userEntryPath()))
        EXPECT_EQ(*report, QString());
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_FALSE(a.userText().contains("Hidden"));
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST(XdgAutostartLoginItem, StatusOfOddEntriesAndFailures) {
    struct Case {
        const char *what;
        QByteArray text; // empty: a folder where the entry should be
        LoginItemStatus status;
    };
    const Case cases[] = {
        {"program gone", "[Desktop Entry]\nType=Application\nName=Velmora\nExec=/no/such/velmora\n",
         LoginItemStatus::notFound},
        {"no Exec", "[Desktop Entry]\nType=Application\nName=Velmora\n", LoginItemStatus::notFound},
        {"switched off by GNOME",
         "[Desktop Entry]\nType=Application\nName=Velmora\nExec=/bin/true\nX-GNOME-Autostart-enabled=false\n",
         LoginItemStatus::notRegistered},
        {"not a desktop entry", "garbage\n", static_cast<LoginItemStatus>(4)},
        {"a folder", "", static_cast<LoginItemStatus>(4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Autostart a;
        XdgAutostartLoginItem item = a.item();
        if (c.text.isEmpty())
            QDir().mkpath(item.userEntryPath());
        else
            writeFile(item.userEntryPath(), c.text);
        EXPECT_EQ(item.status(), c.status);
    }

    // A folder in the way: the failure is the system's own words, not success.
    Autostart a;
    XdgAutostartLoginItem item = a.item();
    QDir().mkpath(item.userEntryPath() + "/inside");
    const std::optional<QString> error = item.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_TRUE(item.unregisterItem().has_value());
}

TEST(XdgAutostartLoginItem, ByDefaultTheUsersEntryStartsThisProgram) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    XdgAutostartLoginItem item;
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(item.userEntryPath(), dir.path() + "/autostart/org.velmora.Velmora.desktop");
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(desktopEntryExecArguments(item.userEntryPath()),
              QStringList{QCoreApplication::applicationFilePath()});
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST(XdgAutostartLoginItem, TheEntryStartsTheProgramItNames) {
    VELMORA_REQUIRE_TOOL("gio");
    const QString gio = QStandardPaths::findExecutable("gio");
    // A stand-in program in a folder with a space; it leaves a mark.
    QTemporaryDir dir;
    const QString program = dir.path() + "/My Apps/velmora";
    const QString mark = dir.path() + "/started";
    writeFile(program, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + mark.toUtf8() + "\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Autostart a({program, "it's here"});
    XdgAutostartLoginItem item = a.item();
    ASSERT_EQ(item.registerItem(), std::nullopt);
    QProcess launch;
    launch.start(gio, {"launch", item.userEntryPath()});
    ASSERT_TRUE(launch.waitForFinished(10000));
    // The launched program runs on its own: the mark may be there, still
    // empty, before its text is written. Wait for the text, however slow
    // the machine.
    const auto markText = [&] {
        QFile started(mark);
        return started.open(QIODevice::ReadOnly) ? started.readAll() : QByteArray();
    };
    QDeadlineTimer deadline(60'000);
    while (markText() != "it's here" && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(markText(), "it's here");
}
