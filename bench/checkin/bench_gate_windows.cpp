// Cost of the check-in gate's reading of every window, over the real X11
// layer, with a desktop of N windows (default 20 and 100): what the window
// snapshot reads now (each window's owner and title alone) against the whole
// window list it could be made from (bounds, layer, desktop, state and the
// rest asked of every window). Wall time and this thread's CPU time per
// reading; the X server's own work is not in the CPU figure. Run on a
// display with a window manager, e.g.
//   tests/run-x11-smoke.sh build/bench/bench_gate_windows 20 100
// The windows are made by helper processes (this program started again with
// --hold), five windows each, named by a toolkit application ID as most
// apps' windows are; one in five is minimised.

#include "checkin/FocusCheckInSystemSignals.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/linux/LinuxPlatform.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace velmora;

namespace {

constexpr int kWindowsPerHelper = 5;

double threadCpuMilliseconds() {
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

xcb_atom_t intern(xcb_connection_t *c, const char *name) {
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Shows `count` windows of app number `app`, says "ready" once the server
// has them all and keeps them until its input closes.
int hold(int app, int count) {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t netName = intern(c, "_NET_WM_NAME");
    const xcb_atom_t pidAtom = intern(c, "_NET_WM_PID");
    const xcb_atom_t appId = intern(c, "_GTK_APPLICATION_ID");
    const xcb_atom_t changeState = intern(c, "WM_CHANGE_STATE");
    const QByteArray id = "org.example.BenchApp" + QByteArray::number(app);
    const QByteArray wmClass = "benchapp" + QByteArray::number(app) + '\0' + "BenchApp" + QByteArray::number(app) + '\0';
    const uint32_t pid = uint32_t(getpid());
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(20 * i), int16_t(10 * app), 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray title = "Document " + QByteArray::number(i) + " – App " + QByteArray::number(app);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                            title.constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, uint32_t(title.size()), title.constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, appId, utf8, 8, uint32_t(id.size()), id.constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(c, w);
        if (i == 0) {
            // Iconic, as a minimised window is asked to be.
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w;
            event.type = changeState;
            event.data.data32[0] = 3;
            xcb_send_event(c, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&event));
        }
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "--hold") == 0)
        return hold(atoi(argv[2]), atoi(argv[3]));
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(kWindowsPerHelper, atoi(argv[i])));
    if (sizes.empty())
        sizes = {20, 100};

    LinuxPlatform services;
    const Platform platform = services.platform();
    const WindowServer &windows = *platform.windows;
    const qint64 ownPid = getpid();
    if (!windows.windowList(WindowListScope::all)) {
        std::printf("no window list: run on a display with a window manager\n");
        return 1;
    }
    const qsizetype before = windows.windowList(WindowListScope::all)->size();
    std::vector<std::unique_ptr<QProcess>> helpers;
    constexpr int runs = 200;
    for (const int size : sizes) {
        while (int(helpers.size()) * kWindowsPerHelper < size) {
            auto helper = std::make_unique<QProcess>();
            helper->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--hold"), QString::number(helpers.size()), QString::number(kWindowsPerHelper)});
            if (!helper->waitForReadyRead(30000)) {
                std::printf("a helper did not show its windows\n");
                return 1;
            }
            helpers.push_back(std::move(helper));
        }
        // Until the window manager lists them all.
        for (int wait = 0; wait < 3000; ++wait) {
            const auto list = windows.windowList(WindowListScope::all);
            if (list && list->size() >= before + size)
                break;
            QThread::msleep(10);
        }
        const qsizetype listed = windows.windowList(WindowListScope::all).value_or(QList<WindowInfo>()).size();

        const auto time = [&](const char *what, auto read) {
            std::vector<double> ms;
            double cpu = 0;
            qsizetype seen = 0;
            for (int i = 0; i < runs; ++i) {
                const double cpu0 = threadCpuMilliseconds();
                const auto start = std::chrono::steady_clock::now();
                seen = read();
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                cpu += threadCpuMilliseconds() - cpu0;
            }
            std::sort(ms.begin(), ms.end());
            std::printf("  %-40s median %.3f ms, p90 %.3f ms; CPU %.3f ms each, %.1f us a window (%lld windows read, %d runs)\n",
                        what, ms[runs / 2], ms[runs * 9 / 10], cpu / runs, 1000 * cpu / runs / std::max<qsizetype>(1, seen),
                        static_cast<long long>(seen), runs);
        };
        std::printf("%d windows of %zu processes (%lld listed in all):\n", size, helpers.size(),
                    static_cast<long long>(listed));
        time("whole window list, every window:", [&] {
            return windows.windowList(WindowListScope::all).value_or(QList<WindowInfo>()).size();
        });
        time("the gate's window snapshot:", [&] {
            return FocusCheckInSystemSignals::windowSnapshot(windows, ownPid).value_or(
                                                                  QList<FocusCheckInWindowRules::Window>()).size();
        });
    }
    for (auto &helper : helpers) {
        helper->closeWriteChannel();
        helper->waitForFinished(10000);
    }
    return 0;
}
