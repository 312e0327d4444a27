// RandR readings over a live (virtual) X server whose screen configuration
// another client changes; run by tests/run-x11-smoke.sh on a display of its
// own (the change would disturb the other smoke tests' windows).
#include "platform/linux/RandrDisplays.h"
#include "platform/linux/X11Connection.h"

#include <gtest/gtest.h>

#include <xcb/randr.h>

#include <cstring>

using namespace velmora;

namespace {

// Another client's connection, as a display settings tool would make the change.
class RandrChangeSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto version = xcbReply<xcb_randr_query_version_reply_t>(c, xcb_randr_query_version(c, 1, 3),
                                                                 xcb_randr_query_version_reply);
        ASSERT_TRUE(version && version->minor_version >= 3) << "the virtual display has RandR 1.3";
    }
    void TearDown() override { xcb_disconnect(c); }

    XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources() {
        return xcbReply<xcb_randr_get_screen_resources_current_reply_t>(
            c, xcb_randr_get_screen_resources_current(c, root), xcb_randr_get_screen_resources_current_reply);
    }
    bool setCrtc(xcb_randr_crtc_t crtc, xcb_randr_mode_t mode, int16_t x, int16_t y, xcb_randr_output_t output) {
        auto config = resources();
        auto reply = xcbReply<xcb_randr_set_crtc_config_reply_t>(
            c,
            xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, config->config_timestamp, x, y, mode,
                                      XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
            xcb_randr_set_crtc_config_reply);
        return reply && reply->status == XCB_RANDR_SET_CONFIG_SUCCESS;
    }

    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
};

TEST_F(RandrChangeSmoke, AChangeMadeElsewhereIsSeenAtTheNextLook) {
    X11Display display;
    RandrDisplays displays(display);
    const std::optional<QList<OnlineDisplay>> before = displays.onlineDisplays();
    ASSERT_TRUE(before);
    ASSERT_EQ(before->size(), 1);
    EXPECT_EQ(displays.onlineDisplays(), before);

    // The lit CRTC and its output, switched to a smaller mode of our own.
    auto config = resources();
    ASSERT_TRUE(config);
    const xcb_randr_crtc_t *crtcIds = xcb_randr_get_screen_resources_current_crtcs(config.get());
    XcbReply<xcb_randr_get_crtc_info_reply_t> lit;
    xcb_randr_crtc_t crtc = XCB_NONE;
    for (int i = 0; i < xcb_randr_get_screen_resources_current_crtcs_length(config.get()) && !lit; ++i) {
        auto info = xcbReply<xcb_randr_get_crtc_info_reply_t>(
            c, xcb_randr_get_crtc_info(c, crtcIds[i], config->config_timestamp), xcb_randr_get_crtc_info_reply);
        if (info && info->mode != XCB_NONE && xcb_randr_get_crtc_info_outputs_length(info.get()) == 1) {
            lit = std::move(info);
            crtc = crtcIds[i];
        }
    }
    ASSERT_TRUE(lit);
    const xcb_randr_output_t output = xcb_randr_get_crtc_info_outputs(lit.get())[0];

    const char name[] = "smoke-640x480";
    xcb_randr_mode_info_t mode{};
    mode.width = 640;
    mode.height = 480;
    mode.dot_clock = 25175000;
    mode.hsync_start = 656;
    mode.hsync_end = 752;
    mode.htotal = 800;
    mode.vsync_start = 490;
    mode.vsync_end = 492;
    mode.vtotal = 525;
    mode.name_len = std::strlen(name);
    auto made = xcbReply<xcb_randr_create_mode_reply_t>(
        c, xcb_randr_create_mode(c, root, mode, std::strlen(name), name), xcb_randr_create_mode_reply);
    ASSERT_TRUE(made);
    xcb_randr_add_output_mode(c, output, made->mode);
    ASSERT_TRUE(setCrtc(crtc, made->mode, lit->x, lit->y, output));

    const QRectF small(lit->x, lit->y, 640, 480);
    const std::optional<QList<OnlineDisplay>> changed = displays.onlineDisplays();
    const bool restored = setCrtc(crtc, lit->mode, lit->x, lit->y, output);
    const std::optional<QList<OnlineDisplay>> after = displays.onlineDisplays();
    xcb_randr_delete_output_mode(c, output, made->mode);
    xcb_randr_destroy_mode(c, made->mode);
    xcb_flush(c);

    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->size(), 1);
    EXPECT_EQ(changed->first().id, before->first().id);
    EXPECT_EQ(changed->first().frame, small);
    ASSERT_TRUE(restored);
    EXPECT_EQ(after, before);
}

} // namespace
