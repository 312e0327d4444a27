// What a user meets in the first minutes, against a live (virtual) display
// with a window manager and no tray: other programs' windows in front (a
// password manager, a second Velmora) and the real program closing its main
// window. Run by tests/run-x11-smoke.sh.
#include "model/AppModel.h"
#include "capture/ScreenWatcher.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/linux/LinuxPlatform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace velmora;

namespace {

constexpr int kWaitMs = 15000;
// A busy machine's window manager takes long to hand the focus over.
constexpr int kFrontMs = 60000;

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Our own XDG folders, with the user's earlier "Allow" for screen recording.
struct UserFolders {
    UserFolders() {
        writeFile(config.path() + "/Velmora/preferences.json", "{\"screenRecordingAllowed\": true}\n");
    }
    void use() const {
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", data.path());
        env.insert("XDG_CONFIG_HOME", config.path());
        return env;
    }
    QTemporaryDir data;
    QTemporaryDir config;
};

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

// A small X connection of the test's own, for what a pager or the user
// would do to other programs' windows.
class Desk {
public:
    Desk() : m_c(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~Desk() { xcb_disconnect(m_c); }

    // The managed window of a process (by _NET_WM_PID), or 0; with `other`,
    // the first managed window that is not `other`.
    xcb_window_t windowOf(qint64 pid, xcb_window_t other = 0) const {
        const xcb_atom_t list = atom(m_c, "_NET_CLIENT_LIST"), wmPid = atom(m_c, "_NET_WM_PID");
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, m_root, list, XCB_ATOM_WINDOW, 0, 1024), nullptr);
        xcb_window_t found = 0;
        if (r) {
            const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4 && !found; ++i) {
                xcb_get_property_reply_t *p = xcb_get_property_reply(
                    m_c, xcb_get_property(m_c, 0, windows[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
                if (other ? windows[i] != other
                          : p && xcb_get_property_value_length(p) == 4
                                && *static_cast<const quint32 *>(xcb_get_property_value(p)) == quint32(pid))
                    found = windows[i];
                std::free(p);
            }
        }
        std::free(r);
        return found;
    }
    // Asks the window manager, as a pager does.
    void send(xcb_window_t window, const char *message, quint32 first = 0) const {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(m_c, message);
        event.data.data32[0] = first;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_c);
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
};

// In front, and its window listed on screen (the window manager has settled).
// A window manager still taking over a busy machine's screen may let a new
// window go without the focus: it is asked for it again, as a pager asks,
// while it is not in front.
bool waitForFront(const Platform &platform, qint64 pid) {
    const Desk desk;
    const auto inFront = [&] {
        const auto front = platform.workspace->frontmostApplication();
        if (!front || front->pid != pid)
            return false;
        const auto windows = platform.windows->windowList(WindowListScope::onScreen);
        return windows && std::any_of(windows->cbegin(), windows->cend(), [pid](const WindowInfo &w) {
                   return w.ownerPid == pid && w.bounds && w.bounds->width() > 200;
               });
    };
    QElapsedTimer asked;
    return QTest::qWaitFor(
        [&] {
            if (inFront())
                return true;
            if (asked.isValid() && !asked.hasExpired(1000))
                return false;
            asked.start();
            if (const auto windows = platform.windows->windowList(WindowListScope::all))
                for (const WindowInfo &w : *windows)
                    if (w.ownerPid == pid && w.number)
                        desk.send(w.number, "_NET_ACTIVE_WINDOW", 2);
            return false;
        },
        kFrontMs);
}

// One model's first tick (it runs at once), with `pid` in front.
struct FirstTick {
    std::optional<ScreenWatcher::TickOutcome> outcome;
    QList<StillSample> stills;
};
FirstTick firstTickWith(LinuxPlatform &services, qint64 pid) {
    EXPECT_TRUE(waitForFront(services.platform(), pid)) << "pid " << pid << " never came to the front";
    AppModel model(services.platform());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.watcher()->lastTickOutcome().has_value(); }, kWaitMs));
    model.flushWrites();
    return {model.watcher()->lastTickOutcome(), model.samples()};
}

void stop(QProcess &process) {
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(3000);
}

TEST(FirstMinutesSmoke, APasswordManagerOrASecondVelmoraInFrontIsNeverCaptured) {
    UserFolders folders;
    folders.use();
    writeFile(folders.data.path() + "/applications/org.keepassxc.KeePassXC.desktop",
              "[Desktop Entry]\nType=Application\nName=KeePassXC\nExec=keepassxc\nStartupWMClass=keepassxc\n");

    LinuxPlatform services;

    // An ordinary window first: it is captured, so the path works.
    QProcess plain;
    plain.start("xmessage", {"-geometry", "500x300+100+100", "-name", "shopping", "-title", "Shopping list", "milk, bread, tea"});
    ASSERT_TRUE(plain.waitForStarted());
    FirstTick tick = firstTickWith(services, plain.processId());
    EXPECT_EQ(tick.outcome, ScreenWatcher::TickOutcome::captured);
    ASSERT_EQ(tick.stills.size(), 1);
    stop(plain);

    // KeePassXC (found by its desktop entry through WM_CLASS "keepassxc").
    QProcess vault;
    vault.start("xmessage", {"-geometry", "500x300+100+100", "-name", "keepassxc", "-title", "Passwords.kdbx - KeePassXC", "bank: hunter2"});
    ASSERT_TRUE(vault.waitForStarted());
    tick = firstTickWith(services, vault.processId());
    EXPECT_EQ(tick.outcome, ScreenWatcher::TickOutcome::excluded);
    EXPECT_EQ(tick.stills.size(), 1) << "nothing added";
    stop(vault);

    // Another Velmora (another user's folders): its window names our ID.
    UserFolders other;
    QProcess second;
    second.setProcessEnvironment(other.environment());
    second.start(VELMORA_BINARY, {});
    ASSERT_TRUE(second.waitForStarted());
    tick = firstTickWith(services, second.processId());
    EXPECT_EQ(tick.outcome, ScreenWatcher::TickOutcome::excluded);
    EXPECT_EQ(tick.stills.size(), 1) << "nothing added";
    stop(second);

    const QStringList files = QDir(folders.data.path() + "/Velmora/stills").entryList(QDir::Files);
    EXPECT_EQ(files.size(), 1);
    for (const QString &name : files)
        EXPECT_FALSE(name.contains("KeePassXC") || name.contains("Velmora")) << name.toStdString();
}

TEST(FirstMinutesSmoke, WithoutATrayClosingTheMainWindowQuitsWithinFiveSecondsFilesWritten) {
    UserFolders folders;
    Desk desk;
    QProcess plain;
    plain.start("xmessage", {"-geometry", "500x300+100+100", "-name", "notes", "-title", "Notes", "a window to capture"});
    ASSERT_TRUE(plain.waitForStarted());
    QProcess velmora;
    velmora.setProcessEnvironment(folders.environment());
    velmora.start(VELMORA_BINARY, {});
    ASSERT_TRUE(velmora.waitForStarted());
    xcb_window_t main = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (main = desk.windowOf(velmora.processId())) != 0; }, kWaitMs));

    // The ordinary window back in front (xmessage names no pid: it is the
    // other client); a still of it within a tick.
    xcb_window_t notes = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (notes = desk.windowOf(0, main)) != 0; }, kWaitMs));
    const QString stills = folders.data.path() + "/Velmora/stills";
    QElapsedTimer waited;
    waited.start();
    while (QDir(stills).entryList(QDir::Files).isEmpty() && waited.elapsed() < 40000) {
        desk.send(notes, "_NET_ACTIVE_WINDOW", 2);
        QTest::qWait(1000);
    }
    const int stillCount = int(QDir(stills).entryList(QDir::Files).size());
    EXPECT_GE(stillCount, 1);

    desk.send(main, "_NET_CLOSE_WINDOW", 2);
    QElapsedTimer closing;
    closing.start();
    ASSERT_TRUE(velmora.waitForFinished(5000)) << "still running 5 s after its window closed";
    EXPECT_LT(closing.elapsed(), 5000);
    EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velmora.exitCode(), 0);
    stop(plain);

    // Every still taken has its record on disk.
    QFile samples(folders.data.path() + "/Velmora/samples.json");
    ASSERT_TRUE(samples.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(samples.readAll()).array().size(), stillCount);
}

} // namespace
