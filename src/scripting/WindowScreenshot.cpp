#include "scripting/WindowScreenshot.h"

#include "core/Iso8601.h"
#include "platform/FileSafety.h"
#include "scripting/ScriptingReferences.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

namespace {

const QString pngExtension = QStringLiteral(".png");

} // namespace

QString screenshotBaseFolder(const QString &fallback) {
    // Qt reads the XDG user folders and falls back to ~/Downloads itself.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? fallback : downloads;
}

namespace {

// The part of a given name before its extension; empty when the name is
// nothing but blanks, dots or invisible characters, which counts as no name.
QString givenStem(const std::optional<QString> &name, QString *extension) {
    // Trimmed before anything else: a trailing line break is no part of the
    // name, not a character to turn into "-".
    const QString safe = fileNameSafeText(name.value_or(QString()).trimmed()).trimmed();
    const bool hasExtension = safe.endsWith(pngExtension, Qt::CaseInsensitive);
    if (extension)
        *extension = hasExtension ? safe.right(pngExtension.size()) : pngExtension;
    return visibleFileStem(hasExtension ? safe.chopped(pngExtension.size()) : safe);
}

} // namespace

QString screenshotFileName(const std::optional<QString> &name, Date now, int copy) {
    QString extension;
    const QString stem = givenStem(name, &extension);
    if (stem.isEmpty())
        return QStringLiteral("velmora-") + formatIso8601(now).replace(QLatin1Char(':'), QLatin1Char('-'))
               + (copy > 1 ? QStringLiteral("-%1").arg(copy) : QString()) + pngExtension;
    const int budget = maxFileNameBytes - int(extension.toUtf8().size());
    return truncatedToUtf8Bytes(stem, budget) + extension;
}

std::variant<QString, WindowShotError> writeScreenshotPNG(const QImage &image, const std::optional<QString> &name,
                                                          const QString &baseFolder, Date now) {
    const QString folder = baseFolder + QLatin1Char('/') + screenshotFolderName;
    QDir().mkpath(folder); // a failure shows in the write below
    // Our own folder: never write through a link planted in its place.
    if (QFileInfo(folder).isSymLink())
        return WindowShotError::noEncoder;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return WindowShotError::noEncoder;
    // A name the script gave replaces its file; a time-stamped one is the
    // script's "no name" and must not take the place of an earlier shot
    // from the same second.
    const bool replaces = !givenStem(name, nullptr).isEmpty();
    constexpr int maxCopies = 1000;
    QString path;
    for (int copy = 1; copy <= maxCopies && path.isEmpty(); ++copy) {
        const QString fileName = screenshotFileName(name, now, copy);
        if (!isBareFileName(fileName))
            return WindowShotError::noEncoder;
        const QFileInfo target(folder + QLatin1Char('/') + fileName);
        if (replaces || !(target.exists() || target.isSymLink()))
            path = target.filePath();
    }
    if (path.isEmpty())
        return WindowShotError::noEncoder;
    if (!writeFileAtomically(path, png))
        return WindowShotError::noEncoder;
    return path;
}

std::variant<QString, WindowShotError> runWindowScreenshot(const std::optional<QString> &name,
                                                           const QString &baseFolder, Date now) {
    ScriptWindowAccess *windows = scriptingWindows();
    if (!windows)
        return WindowShotError::noWindow;
    std::variant<QImage, WindowShotError> grabbed = windows->grabMainWindow();
    if (const WindowShotError *error = std::get_if<WindowShotError>(&grabbed))
        return *error;
    return writeScreenshotPNG(std::get<QImage>(grabbed), name, baseFolder, now);
}

} // namespace velmora
