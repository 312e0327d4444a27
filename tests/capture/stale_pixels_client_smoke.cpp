// Another program's windows whose pixels may outlast them on the screen:
//   stale_pixels_client window X Y WIDTH HEIGHT
// shows an ordinary window (WM_CLASS ("ledger", "Ledger")) without a
// background, fills it with a solid blue when it is first exposed and never
// draws again, as a hung app: it prints "painted <window id>".
//   stale_pixels_client popup X Y WIDTH HEIGHT
// makes a solid magenta popup that bypasses the window manager
// (override-redirect; WM_CLASS ("vault", "Vault")) and takes commands, one a
// line on its input: "show", "hide" (unmapped, the client stays) and
// "destroy", answering "shown", "hidden" and "destroyed" once the server has
// done it.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Waits until the server has done everything asked so far.
void sync(xcb_connection_t *c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

void say(const char *text) {
    std::puts(text);
    std::fflush(stdout);
}

void setClass(xcb_connection_t *c, xcb_window_t window, const char *wmClass, size_t length) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(length),
                        wmClass);
}

int hungWindow(xcb_connection_t *c, xcb_screen_t *screen, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_EXPOSURE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const char wmClass[] = "ledger\0Ledger";
    setClass(c, window, wmClass, sizeof wmClass);
    const char title[] = "Ledger";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1,
                        title);
    // Where the window manager is told to put it, not where it likes.
    const uint32_t hints[18] = {1 | 2 | 4 | 8, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    xcb_map_window(c, window);
    xcb_flush(c);
    bool painted = false;
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_EXPOSE && !painted) {
            const xcb_gcontext_t gc = xcb_generate_id(c);
            const uint32_t blue = 0x3070c0;
            xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &blue);
            const xcb_rectangle_t all{0, 0, width, height};
            xcb_poly_fill_rectangle(c, window, gc, 1, &all);
            sync(c);
            painted = true;
            std::printf("painted %u\n", unsigned(window));
            std::fflush(stdout);
        }
        std::free(event); // and never draws again
    }
    return 0;
}

int popup(xcb_connection_t *c, xcb_screen_t *screen, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {0xff00ffu, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    const char wmClass[] = "vault\0Vault";
    setClass(c, window, wmClass, sizeof wmClass);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "show", 4) == 0) {
            xcb_map_window(c, window);
            sync(c);
            say("shown");
        } else if (std::strncmp(line, "hide", 4) == 0) {
            xcb_unmap_window(c, window);
            sync(c);
            say("hidden");
        } else if (std::strncmp(line, "destroy", 7) == 0) {
            xcb_destroy_window(c, window);
            sync(c);
            say("destroyed");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 6)
        return 2;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto x = int16_t(std::atoi(argv[2])), y = int16_t(std::atoi(argv[3]));
    const auto width = uint16_t(std::atoi(argv[4])), height = uint16_t(std::atoi(argv[5]));
    if (std::strcmp(argv[1], "window") == 0)
        return hungWindow(c, screen, x, y, width, height);
    if (std::strcmp(argv[1], "popup") == 0)
        return popup(c, screen, x, y, width, height);
    return 2;
}
