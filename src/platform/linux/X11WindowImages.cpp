#include "platform/linux/X11WindowImages.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowProperties.h"
#include "platform/linux/X11WindowServer.h"

#include <QSysInfo>
#include <QtEndian>

#include <xcb/composite.h>
#include <xcb/shm.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

// Bytes per row of a ZPixmap image `width` pixels wide when the visual's
// colour layout is the common 8-bit-per-channel one in 32-bit pixels (depth
// 24, or 32 with alpha): the only one we read. None for any other.
std::optional<qsizetype> plainTrueColourRowBytes(const xcb_setup_t *setup, xcb_visualid_t visual, uint8_t depth,
                                                 int width) {
    int pad = 0;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth)
            pad = f.data->bits_per_pixel == 32 ? f.data->scanline_pad : 0;
    }
    if (pad < 32 || pad % 32 != 0)
        return std::nullopt;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id != visual)
                    continue;
                if (v.data->red_mask != 0xff0000 || v.data->green_mask != 0xff00 || v.data->blue_mask != 0xff)
                    return std::nullopt;
                const qsizetype padPixels = pad / 32;
                return (qsizetype(width) + padPixels - 1) / padPixels * padPixels * 4;
            }
        }
    }
    return std::nullopt;
}

// Sets the top (alpha) byte of every pixel of one row, in place, swapping
// the bytes first when the server's byte order is not ours.
void makeOpaqueRow(quint32 *row, int width, bool swapBytes) {
    if (swapBytes) {
        for (int i = 0; i < width; ++i)
            row[i] = qbswap(row[i]) | 0xff000000u;
        return;
    }
    int i = 0;
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (; i + 4 <= width; i += 4) {
        auto *at = reinterpret_cast<__m128i *>(row + i);
        _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), opaque));
    }
#endif
    for (; i < width; ++i)
        row[i] |= 0xff000000u;
}

// Makes an image over the rows at `data` that calls `cleanup(info)` when it
// goes; none (and no call) when the image cannot be made. The pixels of a
// depth-24 visual in our byte order are taken as they are: their top byte is
// padding, which every reader of a still ignores (scaling, the JPEG and PNG
// writers), so a window's megabytes are not touched once more. A depth-32
// visual's top byte is alpha, which says nothing about the colour; it is set
// (one pass), as is every byte-swapped pixel.
std::optional<QImage> imageOver(uint8_t *data, int width, int height, qsizetype rowBytes, uint8_t depth,
                                bool swapBytes, QImageCleanupFunction cleanup, void *info) {
    // Every row starts 32-bit aligned: the image's own requirement.
    if (reinterpret_cast<quintptr>(data) % alignof(quint32) != 0)
        return std::nullopt;
    if (depth != 24 || swapBytes) {
        for (int y = 0; y < height; ++y)
            makeOpaqueRow(reinterpret_cast<quint32 *>(data + rowBytes * y), width, swapBytes);
    }
    QImage image(data, width, height, rowBytes, QImage::Format_RGB32, cleanup, info);
    if (image.isNull())
        return std::nullopt;
    return image;
}

bool needsByteSwap(const xcb_setup_t *setup) {
    const bool serverBigEndian = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    return serverBigEndian != (QSysInfo::ByteOrder == QSysInfo::BigEndian);
}

// The plain way: the pixels come through the socket in a reply, and the
// image is made over the reply's own buffer, which it frees when it goes.
std::optional<QImage> readPixelsByReply(xcb_connection_t *c, xcb_drawable_t drawable, const QRect &area,
                                        qsizetype rowBytes, uint8_t depth) {
    auto reply = xcbReply<xcb_get_image_reply_t>(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        xcb_get_image_reply);
    if (!reply || xcb_get_image_data_length(reply.get()) < rowBytes * area.height())
        return std::nullopt;
    std::optional<QImage> image =
        imageOver(xcb_get_image_data(reply.get()), area.width(), area.height(), rowBytes, depth,
                  needsByteSwap(xcb_get_setup(c)), [](void *block) { std::free(block); }, reply.get());
    if (image)
        reply.release(); // the image frees it now
    return image;
}

// The server takes memory we hand it as a file descriptor (MIT-SHM 1.2).
// Descriptors travel over a local socket only: over TCP (a forwarded
// display, say) the attempt would break the connection, so it is not made.
bool hasSharedMemoryFds(xcb_connection_t *c) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr *>(&address), &length) != 0
        || address.ss_family != AF_UNIX)
        return false;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    auto version = xcbReply<xcb_shm_query_version_reply_t>(c, xcb_shm_query_version(c), xcb_shm_query_version_reply);
    return version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
}

} // namespace

// Memory shared with the server, attached to one connection: the server
// writes images into it, and one image at a time is made over it.
struct X11SharedImageBuffer {
    std::weak_ptr<X11Connection> connection;
    xcb_shm_seg_t segment = 0;
    uint8_t *memory = nullptr;
    qsizetype size = 0;
    std::atomic<bool> lent{false};

    X11SharedImageBuffer() = default;
    X11SharedImageBuffer(const X11SharedImageBuffer &) = delete;
    X11SharedImageBuffer &operator=(const X11SharedImageBuffer &) = delete;
    ~X11SharedImageBuffer() {
        if (const std::shared_ptr<X11Connection> c = connection.lock(); c && !c->isBroken()) {
            xcb_shm_detach(c->raw(), segment);
            xcb_flush(c->raw());
        }
        if (memory)
            ::munmap(memory, size_t(size));
    }

    // A buffer of at least `bytes` attached to `connection`; none when the
    // memory cannot be made or the server refuses it (a remote server).
    static std::shared_ptr<X11SharedImageBuffer> create(const std::shared_ptr<X11Connection> &connection,
                                                        qsizetype bytes) {
        xcb_connection_t *c = connection->raw();
        if (bytes <= 0 || !hasSharedMemoryFds(c))
            return nullptr;
        // Whole megabytes, so a window a little larger next time still fits.
        constexpr qsizetype step = 1 << 20;
        const qsizetype size = (bytes + step - 1) / step * step;
        const int fd = ::memfd_create("velmora-window-pixels", MFD_CLOEXEC);
        if (fd < 0)
            return nullptr;
        void *memory = MAP_FAILED;
        if (::ftruncate(fd, off_t(size)) == 0)
            memory = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        auto buffer = std::make_shared<X11SharedImageBuffer>();
        buffer->memory = static_cast<uint8_t *>(memory);
        buffer->size = size;
        buffer->segment = xcb_generate_id(c);
        // xcb closes the descriptor once it is sent.
        XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_shm_attach_fd_checked(c, buffer->segment, fd, 0)));
        if (error)
            return nullptr; // nothing attached: the destructor's detach is harmless
        buffer->connection = connection;
        return buffer;
    }
};

namespace {

// Gives a lent buffer back when the image over it goes. Its pages stay with
// it for the next capture, 30 s on: giving them back and having them
// faulted in again cost more CPU each still than the whole rest of the
// read. While captures have stopped (the user away, the screen locked,
// capture paused) they go (releaseHeldBuffers).
void returnSharedBuffer(void *info) {
    auto *buffer = static_cast<std::shared_ptr<X11SharedImageBuffer> *>(info);
    (*buffer)->lent.store(false, std::memory_order_release);
    delete buffer;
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

namespace {

// Keeps every other client's requests waiting while it lives: what this
// connection reads meanwhile belongs to one moment. Released however the
// holder leaves, exceptions included.
class ServerHold {
public:
    explicit ServerHold(xcb_connection_t *c) : m_c(c) { xcb_grab_server(m_c); }
    ~ServerHold() {
        xcb_ungrab_server(m_c);
        xcb_flush(m_c);
    }
    ServerHold(const ServerHold &) = delete;
    ServerHold &operator=(const ServerHold &) = delete;

private:
    xcb_connection_t *m_c;
};

} // namespace

X11WindowImages::X11WindowImages(const X11Display &display) : m_display(display) {}

X11WindowImages::~X11WindowImages() = default;

std::shared_ptr<X11SharedImageBuffer>
X11WindowImages::takeSharedBuffer(const std::shared_ptr<X11Connection> &connection, qsizetype bytes) const {
    QMutexLocker lock(&m_bufferMutex);
    if (m_noSharedMemory.lock() == connection)
        return nullptr;
    const bool usable = m_buffer && m_buffer->connection.lock() == connection && m_buffer->size >= bytes;
    if (!usable) {
        if (m_buffer && m_buffer->lent.load(std::memory_order_acquire))
            return nullptr; // an image still holds it: leave it be
        m_buffer = X11SharedImageBuffer::create(connection, bytes);
        if (!m_buffer) {
            m_noSharedMemory = connection;
            return nullptr;
        }
    }
    bool expected = false;
    if (!m_buffer->lent.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return nullptr;
    return m_buffer;
}

void X11WindowImages::releaseHeldBuffers() const {
    QMutexLocker lock(&m_bufferMutex);
    // A lent buffer goes with its image; the next capture makes a new one.
    if (m_buffer && !m_buffer->lent.load(std::memory_order_acquire))
        m_buffer.reset();
}

std::optional<QImage> X11WindowImages::readPixels(const std::shared_ptr<X11Connection> &connection,
                                                  quint32 drawable, const QRect &area, quint32 visual,
                                                  quint8 depth) const {
    xcb_connection_t *c = connection->raw();
    if (area.isEmpty())
        return std::nullopt;
    const std::optional<qsizetype> rowBytes = plainTrueColourRowBytes(xcb_get_setup(c), visual, depth, area.width());
    if (!rowBytes)
        return std::nullopt;
    const qsizetype bytes = *rowBytes * area.height();
    std::shared_ptr<X11SharedImageBuffer> buffer = takeSharedBuffer(connection, bytes);
    if (!buffer)
        return readPixelsByReply(c, drawable, area, *rowBytes, depth);

    // From here on the buffer is ours until the image made over it goes.
    auto lent = std::make_unique<std::shared_ptr<X11SharedImageBuffer>>(buffer);
    auto reply = xcbReply<xcb_shm_get_image_reply_t>(
        c,
        xcb_shm_get_image(c, drawable, static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                          static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, buffer->segment, 0),
        xcb_shm_get_image_reply);
    std::optional<QImage> image;
    if (reply && qsizetype(reply->size) >= bytes)
        image = imageOver(buffer->memory, area.width(), area.height(), *rowBytes, depth,
                          needsByteSwap(xcb_get_setup(c)), returnSharedBuffer, lent.get());
    if (image)
        lent.release(); // given back by the image
    else
        buffer->lent.store(false, std::memory_order_release);
    return image;
}

namespace {

// Where a window is and how its pixels are laid out.
struct WindowPlace {
    QRect area;     // the window less its client-drawn shadow, window coordinates
    QPoint origin;  // of the window, root coordinates
    xcb_window_t topLevel = XCB_WINDOW_NONE;
    QPoint offset;  // of the window inside its top level
    xcb_visualid_t visual = 0;
    uint8_t depth = 0;
};

// None when the window is gone, not shown or not one with pixels.
std::optional<WindowPlace> placeOf(const X11Connection &x, xcb_window_t window) {
    xcb_connection_t *c = x.raw();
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
    const auto top = topLevelOf(x, window);
    if (!top)
        return std::nullopt;
    // The same area the window list gives: the window less its client-drawn shadow.
    return WindowPlace{x11WindowBounds(QRect(0, 0, geometry->width, geometry->height), x11ClientShadow(shadow.get())),
                       QPoint(origin->dst_x, origin->dst_y),
                       top->first,
                       top->second,
                       attributes->visual,
                       geometry->depth};
}

} // namespace

std::optional<QImage> X11WindowImages::captureWindowIfClear(quint32 windowNumber,
                                                            const std::function<bool()> &clear) const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection || windowNumber == 0)
        return std::nullopt;
    const X11Connection &x = *connection;
    xcb_connection_t *c = x.raw();
    x.discardEvents();
    const xcb_window_t window = windowNumber;

    if (x.hasComposite() && x.compositingManagerRuns()) {
        const std::optional<WindowPlace> place = placeOf(x, window);
        if (!place)
            return std::nullopt;
        auto topAttributes = xcbReply<xcb_get_window_attributes_reply_t>(
            c, xcb_get_window_attributes(c, place->topLevel), xcb_get_window_attributes_reply);
        auto topGeometry =
            xcbReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, place->topLevel), xcb_get_geometry_reply);
        if (topAttributes && topGeometry) {
            const xcb_pixmap_t pixmap = xcb_generate_id(c);
            XcbReply<xcb_generic_error_t> error(
                xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, place->topLevel, pixmap)));
            if (!error) {
                // The pixmap holds the top-level window's border too.
                const QPoint inPixmap = place->offset + QPoint(topGeometry->border_width, topGeometry->border_width);
                std::optional<QImage> image = readPixels(connection, pixmap, place->area.translated(inPixmap),
                                                         topAttributes->visual, topGeometry->depth);
                xcb_free_pixmap(c, pixmap);
                return image;
            }
            // Not redirected (a compositor may leave a full-screen window
            // alone): the screen shows it as it is, read it from there.
        }
    }

    // From the screen: the window's place, what lies over it and its pixels
    // belong to one moment, so nothing mapped or unmapped in between (a
    // popup flickering over it) reaches the image.
    QMutexLocker lock(&m_holdMutex);
    const ServerHold hold(c);
    const std::optional<WindowPlace> place = placeOf(x, window);
    if (!place || (clear && !clear()))
        return std::nullopt;
    if (isCovered(x, place->topLevel, place->area.translated(place->origin)))
        return std::nullopt;
    // The server refuses areas partly off the screen; the caller then falls back.
    return readPixels(connection, window, place->area, place->visual, place->depth);
}

std::optional<QImage> X11WindowImages::captureScreen(const QRectF &frame) const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    return readScreen(connection, frame);
}


std::optional<QImage> X11WindowImages::captureScreenIfClear(const QRectF &frame,
                                                            const std::function<bool()> &clear) const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    QMutexLocker lock(&m_holdMutex);
    // The window server reads over this same shared connection, so `clear`
    // is answered while the others wait.
    const ServerHold hold(connection->raw());
    if (!clear())
        return std::nullopt;
    return readScreen(connection, frame);
}

std::optional<QImage> X11WindowImages::readScreen(const std::shared_ptr<X11Connection> &connection,
                                                  const QRectF &frame) const {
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
    return readPixels(connection, x.root(), area, attributes->visual, geometry->depth);
}

} // namespace velmora
