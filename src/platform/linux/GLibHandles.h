#pragma once

// Owning handles for the GLib and GIO objects the Linux layer reads desktop
// entries with. Included only by the Linux layer's own .cpp files, so no GLib
// header reaches the rest of the program.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <QAbstractEventDispatcher>
#include <QString>
#include <QStringList>
#include <memory>

namespace velmora {

struct GObjectUnref {
    void operator()(gpointer object) const { if (object) g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GKeyFileFree {
    void operator()(GKeyFile *file) const { if (file) g_key_file_free(file); }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;

// Qt's main loop runs GLib's default main context by itself (its GLib event
// dispatcher); otherwise whatever answers there must be pumped.
inline bool qtRunsGlibMainContext() {
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

// Takes a string GLib handed over (and must be freed) into a QString.
inline QString takeString(gchar *text) {
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

// Takes a NULL-terminated string array GLib handed over into a QStringList.
inline QStringList takeStrv(gchar **texts) {
    QStringList out;
    for (gchar **t = texts; t && *t; ++t)
        out << QString::fromUtf8(*t);
    g_strfreev(texts);
    return out;
}

// The message of a GError, which is then freed; empty without one.
inline QString takeError(GError *error) {
    if (!error)
        return {};
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

} // namespace velmora
