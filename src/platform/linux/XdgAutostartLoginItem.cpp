#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/FileSafety.h"
#include "platform/linux/GLibHandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace velmora {
namespace {

// A value past the ones the settings know: our entry is there but unreadable.
constexpr auto kUnreadable = static_cast<LoginItemStatus>(4);

bool needsQuotes(const QString &argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reserved.contains(c) || c == QLatin1Char('\r') || c == QLatin1Char('='))
            return true;
    }
    return false;
}

QString quotedArgument(const QString &argument) {
    QString out;
    const bool quote = needsQuotes(argument);
    if (quote)
        out += QLatin1Char('"');
    for (const QChar c : argument) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                      || c == QLatin1Char('\\')))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    if (quote)
        out += QLatin1Char('"');
    return out;
}

// Escapes a desktop-entry string value.
QString escapedValue(const QString &value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case ' ': out += i == 0 ? QStringLiteral("\\s") : QStringLiteral(" "); break;
        default: out += c; break;
        }
    }
    return out;
}

QString configHomeFromEnvironment() {
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(home) ? home : QDir::homePath() + QStringLiteral("/.config");
}

QStringList configDirsFromEnvironment() {
    QStringList dirs;
    for (const QString &dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    }
    return dirs.isEmpty() ? QStringList{QStringLiteral("/etc/xdg")} : dirs;
}

// The arguments of an entry's Exec value as a launcher runs them. The key
// file has undone the string escapes; the field codes come next ("%%" is a
// "%"; the others stand for files, URLs and such, of which a login has none),
// then the quoting. GIO's own entry reader would do the last two but takes
// "%%" in the program's path literally and so refuses such an entry, which
// we write for a program kept under a folder with a "%" in its name.
std::optional<QStringList> execArguments(GKeyFile *keyFile) {
    gchar *value = g_key_file_get_string(keyFile, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    if (!value)
        return std::nullopt;
    QByteArray exec;
    for (const char *c = value; *c; ++c) {
        if (c[0] == '%' && c[1]) {
            if (c[1] == '%')
                exec += '%';
            ++c;
            continue;
        }
        exec += *c;
    }
    g_free(value);
    gchar **argv = nullptr;
    if (exec.isEmpty() || !g_shell_parse_argv(exec.constData(), nullptr, &argv, nullptr))
        return std::nullopt;
    return takeStrv(argv);
}

// What the autostart entry at `path` means; nothing when there is no file.
std::optional<LoginItemStatus> entryStatus(const QString &path) {
    // The entry we write is a few lines; a far larger one is not read.
    constexpr qint64 maxEntryBytes = qint64(1) << 20;
    const RegularFileRead file = readRegularFile(path, maxEntryBytes);
    if (file.outcome == RegularFileRead::Outcome::missing)
        return std::nullopt;
    if (file.outcome != RegularFileRead::Outcome::read)
        return kUnreadable;
    GKeyFilePtr keyFile(g_key_file_new());
    if (!g_key_file_load_from_data(keyFile.get(), file.data.constData(), gsize(file.data.size()), G_KEY_FILE_NONE,
                                   nullptr)
        || !g_key_file_has_group(keyFile.get(), G_KEY_FILE_DESKTOP_GROUP))
        return kUnreadable;
    const auto flag = [&](const char *key, bool absent) {
        GError *error = nullptr;
        const bool value = g_key_file_get_boolean(keyFile.get(), G_KEY_FILE_DESKTOP_GROUP, key, &error);
        return error ? (g_error_free(error), absent) : value;
    };
    // Hidden=true is a deleted entry; GNOME also honours its own switch.
    if (flag(G_KEY_FILE_DESKTOP_KEY_HIDDEN, false) || !flag("X-GNOME-Autostart-enabled", true))
        return LoginItemStatus::notRegistered;
    const std::optional<QStringList> args = execArguments(keyFile.get());
    if (!args)
        return LoginItemStatus::notFound;
    const QString program = takeString(g_find_program_in_path(QFile::encodeName(args->first()).constData()));
    return program.isEmpty() ? LoginItemStatus::notFound : LoginItemStatus::enabled;
}

} // namespace

QString desktopEntryExecValue(const QStringList &arguments) {
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quotedArgument(argument);
    return escapedValue(quoted.join(QLatin1Char(' ')));
}

std::optional<QStringList> desktopEntryExecArguments(const QString &path) {
    GKeyFilePtr keyFile(g_key_file_new());
    if (!g_key_file_load_from_file(keyFile.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    return execArguments(keyFile.get());
}

XdgAutostartLoginItem::XdgAutostartLoginItem()
    : XdgAutostartLoginItem(Options{configHomeFromEnvironment(), configDirsFromEnvironment(),
                                    {QCoreApplication::applicationFilePath()}}) {}

XdgAutostartLoginItem::XdgAutostartLoginItem(Options options) : m_options(std::move(options)) {}

QString XdgAutostartLoginItem::userEntryPath() const {
    return m_options.configHome + QStringLiteral("/autostart/") + entryFileName();
}

QString XdgAutostartLoginItem::systemEntryPath() const {
    for (const QString &dir : m_options.configDirs) {
        const QString path = dir + QStringLiteral("/autostart/") + entryFileName();
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

LoginItemStatus XdgAutostartLoginItem::status() const {
    if (const auto user = entryStatus(userEntryPath()))
        return *user;
    const QString system = systemEntryPath();
    if (!system.isEmpty()) {
        if (const auto status = entryStatus(system))
            return *status;
    }
    return LoginItemStatus::notRegistered;
}

std::optional<QString> XdgAutostartLoginItem::writeEntry(bool hidden) {
    const QString folder = QFileInfo(userEntryPath()).path();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 could not be made.").arg(folder);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Velmora\n"
                                  "Comment=Keeps a private visual diary of your working day\n");
    text += QStringLiteral("Exec=") + desktopEntryExecValue(m_options.arguments) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += hidden ? QStringLiteral("Hidden=true\n") : QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    errno = 0;
    if (!writeFileAtomically(userEntryPath(), text.toUtf8()))
        return errno ? qt_error_string(errno) : QStringLiteral("The autostart entry could not be written.");
    return std::nullopt;
}

std::optional<QString> XdgAutostartLoginItem::registerItem() {
    if (m_options.arguments.isEmpty() || m_options.arguments.first().isEmpty())
        return QStringLiteral("The program's own path is unknown.");
    return writeEntry(false);
}

std::optional<QString> XdgAutostartLoginItem::unregisterItem() {
    if (!systemEntryPath().isEmpty())
        return writeEntry(true);
    const QByteArray path = QFile::encodeName(userEntryPath());
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return qt_error_string(errno);
    return std::nullopt;
}

} // namespace velmora
