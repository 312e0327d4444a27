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
const QString folderName = QStringLiteral("Velmora");

} // namespace

QString screenshotBaseFolder(const QString &fallback) {
    // Qt reads the XDG user folders and falls back to ~/Downloads itself.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? fallback : downloads;
}

QString screenshotFileName(const std::optional<QString> &name, Date now) {
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("velmora-") + formatIso8601(now).replace(QLatin1Char(':'), QLatin1Char('-'))
               + pngExtension;
    const QString safe = fileNameSafeText(trimmed);
    const bool hasExtension = safe.endsWith(pngExtension, Qt::CaseInsensitive);
    const QString stem = hasExtension ? safe.chopped(pngExtension.size()) : safe;
    const QString extension = hasExtension ? safe.right(pngExtension.size()) : pngExtension;
    const int budget = maxFileNameBytes - int(extension.toUtf8().size());
    return truncatedToUtf8Bytes(stem, budget) + extension;
}

std::variant<QString, WindowShotError> writeScreenshotPNG(const QImage &image, const std::optional<QString> &name,
                                                          const QString &baseFolder, Date now) {
    const QString folder = baseFolder + QLatin1Char('/') + folderName;
    QDir().mkpath(folder); // a failure shows in the write below
    // Our own folder: never write through a link planted in its place.
    if (QFileInfo(folder).isSymLink())
        return WindowShotError::noEncoder;
    const QString fileName = screenshotFileName(name, now);
    if (!isBareFileName(fileName))
        return WindowShotError::noEncoder;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return WindowShotError::noEncoder;
    const QString path = folder + QLatin1Char('/') + fileName;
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
