// A popup that bypasses the window manager (override-redirect) and flickers:
//   flicker_popup_client X Y WIDTH HEIGHT [destroy]
// maps and unmaps a solid magenta window at that place every 1.5 ms until
// killed, as a password manager's popup over another window might; with
// "destroy" it destroys the window rather than unmapping it, and makes a
// new one for the next showing. Its WM_CLASS is ("vault", "Vault"). Prints "mapped" once it
// first shows.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char **argv) {
    if (argc != 5 && !(argc == 6 && std::strcmp(argv[5], "destroy") == 0))
        return 2;
    const bool destroy = argc == 6;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto create = [&] {
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {0xff00ffu, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(std::atoi(argv[1])),
                          int16_t(std::atoi(argv[2])), uint16_t(std::atoi(argv[3])), uint16_t(std::atoi(argv[4])), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const char wmClass[] = "vault\0Vault";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                            wmClass);
        return window;
    };
    xcb_window_t window = create();
    const timespec pause{0, 1500000};
    bool first = true;
    while (!xcb_connection_has_error(c)) {
        xcb_map_window(c, window);
        xcb_flush(c);
        if (first) {
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // mapped by now
            std::puts("mapped");
            std::fflush(stdout);
            first = false;
        }
        nanosleep(&pause, nullptr);
        if (destroy)
            xcb_destroy_window(c, window);
        else
            xcb_unmap_window(c, window);
        xcb_flush(c);
        nanosleep(&pause, nullptr);
        if (destroy)
            window = create();
    }
    return 0;
}
