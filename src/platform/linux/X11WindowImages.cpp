#include "platform/linux/X11WindowImages.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowProperties.h"
#include "platform/linux/X11WindowServer.h"

#include <QtEndian>

#include <xcb/composite.h>

#include <cstring>

namespace velmora {

namespace {


// The visual's colour layout, when it is the common 8-bit-per-channel one
// in 32-bit pixels (depth 24, or 32 with alpha): the only one we read.
bool isPlainTrueColour(const xcb_setup_t *setup, xcb_visualid_t visual, uint8_t depth) {
    bool bitsOk = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth)
            bitsOk = f.data->bits_per_pixel == 32;
    }
    if (!bitsOk)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual)
                    return v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00
                           && v.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}

// Reads `area` of a window or pixmap as an opaque image.
std::optional<QImage> readPixels(const X11Connection &x, xcb_drawable_t drawable, const QRect &area,
                                 xcb_visualid_t visual, uint8_t depth) {
    xcb_connection_t *c = x.raw();
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (area.isEmpty() || !isPlainTrueColour(setup, visual, depth))
        return std::nullopt;
    auto reply = xcbReply<xcb_get_image_reply_t>(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        xcb_get_image_reply);
    if (!reply)
        return std::nullopt;
    const int width = area.width(), height = area.height();
    const qsizetype needed = qsizetype(width) * height * 4;
    if (xcb_get_image_data_length(reply.get()) < needed)
        return std::nullopt;
    const uint8_t *data = xcb_get_image_data(reply.get());
    const bool bigEndian = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const uint8_t *row = data + qsizetype(y) * width * 4;
        for (int i = 0; i < width; ++i) {
            const quint32 pixel = bigEndian ? qFromBigEndian<quint32>(row + 4 * i)
                                            : qFromLittleEndian<quint32>(row + 4 * i);
            line[i] = 0xff000000u | (pixel & 0x00ffffffu); // alpha dropped
        }
    }
    return image;
}

// The child of the root that holds `window` (its frame under a window
// manager, or itself), and where `window` sits inside it.
std::optional<std::pair<xcb_window_t, QPoint>> topLevelOf(const X11Connection &x, xcb_window_t window) {
    xcb_connection_t *c = x.raw();
    xcb_window_t current = window;
    for (int depth = 0; depth < 64; ++depth) {
        auto tree = xcbReply<xcb_query_tree_reply_t>(c, xcb_query_tree(c, current), xcb_query_tree_reply);
        if (!tree)
            return std::nullopt;
        if (tree->parent == x.root() || tree->parent == XCB_WINDOW_NONE) {
            if (current == window)
                return std::make_pair(window, QPoint(0, 0));
            auto offset = xcbReply<xcb_translate_coordinates_reply_t>(
                c, xcb_translate_coordinates(c, window, current, 0, 0), xcb_translate_coordinates_reply);
            if (!offset)
                return std::nullopt;
            return std::make_pair(current, QPoint(offset->dst_x, offset->dst_y));
        }
        current = tree->parent;
    }
    return std::nullopt;
}

// Some other window the user sees is stacked above `topLevel` and covers a
// part of `area` (root coordinates). Unknown counts as covered.
bool isCovered(const X11Connection &x, xcb_window_t topLevel, const QRect &area) {
    xcb_connection_t *c = x.raw();
    auto tree = xcbReply<xcb_query_tree_reply_t>(c, xcb_query_tree(c, x.root()), xcb_query_tree_reply);
    if (!tree)
        return true;
    const xcb_window_t *children = xcb_query_tree_children(tree.get()); // bottom to top
    const int count = xcb_query_tree_children_length(tree.get());
    int index = 0;
    while (index < count && children[index] != topLevel)
        ++index;
    if (index == count)
        return true;
    struct Above {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    QList<Above> above;
    for (int i = index + 1; i < count; ++i)
        above.append({xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i])});
    bool covered = false;
    for (const Above &a : above) {
        auto attributes = xcbReply<xcb_get_window_attributes_reply_t>(c, a.attributes, xcb_get_window_attributes_reply);
        auto geometry = xcbReply<xcb_get_geometry_reply_t>(c, a.geometry, xcb_get_geometry_reply);
        if (covered || !attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue; // read every reply all the same
        const int border = geometry->border_width;
        const QRect outer(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
        covered = outer.intersects(area);
    }
    return covered;
}

} // namespace

X11WindowImages::X11WindowImages(const X11Display &display) : m_display(display) {}

std::optional<QImage> X11WindowImages::captureWindow(quint32 windowNumber) const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection || windowNumber == 0)
        return std::nullopt;
    const X11Connection &x = *connection;
    xcb_connection_t *c = x.raw();
    x.discardEvents();

    const xcb_window_t window = windowNumber;
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto originCookie = xcb_translate_coordinates(c, window, x.root(), 0, 0);
    const auto shadowCookie = x.requestProperty(window, X11Atom::gtkFrameExtents, XCB_ATOM_CARDINAL, 4);
    auto attributes = xcbReply<xcb_get_window_attributes_reply_t>(c, attributesCookie, xcb_get_window_attributes_reply);
    auto geometry = xcbReply<xcb_get_geometry_reply_t>(c, geometryCookie, xcb_get_geometry_reply);
    auto origin = xcbReply<xcb_translate_coordinates_reply_t>(c, originCookie, xcb_translate_coordinates_reply);
    auto shadow = x.takeProperty(shadowCookie);
    if (!attributes || !geometry || !origin || attributes->map_state != XCB_MAP_STATE_VIEWABLE
        || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
        return std::nullopt;

    // The same area the window list gives: the window less its client-drawn shadow.
    const QRect area = x11WindowBounds(QRect(0, 0, geometry->width, geometry->height), x11ClientShadow(shadow.get()));

    const auto top = topLevelOf(x, window);
    if (!top)
        return std::nullopt;
    const auto [topLevel, offset] = *top;

    if (x.hasComposite() && x.compositingManagerRuns()) {
        auto topAttributes = xcbReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, topLevel),
                                                                     xcb_get_window_attributes_reply);
        auto topGeometry = xcbReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, topLevel), xcb_get_geometry_reply);
        if (topAttributes && topGeometry) {
            const xcb_pixmap_t pixmap = xcb_generate_id(c);
            XcbReply<xcb_generic_error_t> error(
                xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, topLevel, pixmap)));
            if (!error) {
                // The pixmap holds the top-level window's border too.
                const QPoint inPixmap = offset + QPoint(topGeometry->border_width, topGeometry->border_width);
                std::optional<QImage> image = readPixels(x, pixmap, area.translated(inPixmap),
                                                         topAttributes->visual, topGeometry->depth);
                xcb_free_pixmap(c, pixmap);
                return image;
            }
            // Not redirected (a compositor may leave a full-screen window
            // alone): the screen shows it as it is, read it from there.
        }
    }

    if (isCovered(x, topLevel, area.translated(origin->dst_x, origin->dst_y)))
        return std::nullopt;
    // The server refuses areas partly off the screen; the caller then falls back.
    return readPixels(x, window, area, attributes->visual, geometry->depth);
}

std::optional<QImage> X11WindowImages::captureScreen(const QRectF &frame) const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    const X11Connection &x = *connection;
    xcb_connection_t *c = x.raw();
    x.discardEvents();
    const QRect area = frame.toAlignedRect() & x.rootGeometry();
    if (area.isEmpty())
        return std::nullopt;
    auto attributes = xcbReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, x.root()),
                                                              xcb_get_window_attributes_reply);
    auto geometry = xcbReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, x.root()), xcb_get_geometry_reply);
    if (!attributes || !geometry)
        return std::nullopt;
    return readPixels(x, x.root(), area, attributes->visual, geometry->depth);
}

} // namespace velmora
