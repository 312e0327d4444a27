#include "platform/linux/X11WindowProperties.h"

#include <algorithm>

namespace velmora {

std::optional<QString> x11Text(const X11Connection &connection, const xcb_get_property_reply_t *reply) {
    const std::optional<QByteArray> bytes = X11Connection::bytes(reply);
    if (!bytes)
        return std::nullopt;
    // Some clients end the text with NUL; it is no part of it.
    QByteArray text = *bytes;
    while (text.endsWith('\0'))
        text.chop(1);
    if (reply->type == connection.atom(X11Atom::utf8String))
        return QString::fromUtf8(text);
    if (reply->type == connection.atom(X11Atom::compoundText))
        return decodeCompoundText(text);
    return QString::fromLatin1(text);
}

QString decodeCompoundText(const QByteArray &bytes) {
    constexpr char esc = 0x1b;
    constexpr unsigned char csi = 0x9b;
    QString out;
    QByteArray segment;
    bool utf8 = false;
    const auto flush = [&] {
        out += utf8 ? QString::fromUtf8(segment) : QString::fromLatin1(segment);
        segment.clear();
    };
    const auto inRange = [&bytes](qsizetype i, int low, int high) {
        return i < bytes.size() && uchar(bytes[i]) >= low && uchar(bytes[i]) <= high;
    };
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar c = uchar(bytes[i]);
        if (c == esc && i + 2 < bytes.size() && bytes[i + 1] == '%' && (bytes[i + 2] == 'G' || bytes[i + 2] == '@')) {
            flush();
            utf8 = bytes[i + 2] == 'G';
            i += 3;
        } else if (c == esc) {
            // ESC, intermediate bytes, one final byte.
            ++i;
            while (inRange(i, 0x20, 0x2f))
                ++i;
            if (inRange(i, 0x30, 0x7e))
                ++i;
        } else if (c == csi && !utf8) {
            // CSI, parameters, intermediates, one final byte (the direction marks).
            ++i;
            while (inRange(i, 0x30, 0x3f))
                ++i;
            while (inRange(i, 0x20, 0x2f))
                ++i;
            if (inRange(i, 0x40, 0x7e))
                ++i;
        } else {
            segment += char(c);
            ++i;
        }
    }
    flush();
    return out;
}

std::optional<QMargins> x11ClientShadow(const xcb_get_property_reply_t *reply) {
    const std::optional<QList<quint32>> m = X11Connection::cardinals(reply);
    if (!m || m->size() != 4)
        return std::nullopt;
    // Anything past this is no shadow; it also keeps the sums below in range.
    const auto v = [&](int i) { return static_cast<int>(std::min<quint32>(m->at(i), 1u << 16)); };
    return QMargins(v(0), v(2), v(1), v(3));
}

X11OwnerPidRequest x11RequestWindowOwnerPid(const X11Connection &connection, xcb_window_t window) {
    return {connection.requestClientPid(window),
            connection.requestProperty(window, X11Atom::netWmPid, XCB_ATOM_CARDINAL, 1)};
}

std::optional<qint64> x11TakeWindowOwnerPid(const X11Connection &connection, const X11OwnerPidRequest &request) {
    const std::optional<qint64> byRes = connection.takeClientPid(request.client);
    const auto reply = connection.takeProperty(request.netWmPid);
    if (byRes)
        return byRes;
    const std::optional<QList<quint32>> values = X11Connection::cardinals(reply.get());
    if (values && !values->isEmpty() && values->first() > 0)
        return static_cast<qint64>(values->first());
    return std::nullopt;
}

X11AppHintsRequest x11RequestWindowAppHints(const X11Connection &connection, xcb_window_t window) {
    return {
        xcb_get_property(connection.raw(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
        connection.requestProperty(window, X11Atom::gtkApplicationId, XCB_GET_PROPERTY_TYPE_ANY, 256),
        connection.requestProperty(window, X11Atom::kdeNetWmDesktopFile, XCB_GET_PROPERTY_TYPE_ANY, 256),
    };
}

WindowAppHints x11TakeWindowAppHints(const X11Connection &connection, const X11AppHintsRequest &request) {
    WindowAppHints hints;
    if (const std::optional<QByteArray> wmClass = X11Connection::bytes(connection.takeProperty(request.wmClass).get())) {
        // "instance\0class\0"
        const QList<QByteArray> parts = wmClass->split('\0');
        hints.wmInstance = QString::fromLatin1(parts.value(0));
        hints.wmClass = QString::fromLatin1(parts.value(1));
    }
    hints.gtkApplicationId =
        x11Text(connection, connection.takeProperty(request.gtkApplicationId).get()).value_or(QString());
    hints.kdeDesktopFile =
        x11Text(connection, connection.takeProperty(request.kdeDesktopFile).get()).value_or(QString());
    return hints;
}

} // namespace velmora
