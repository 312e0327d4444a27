#pragma once

#include "scripting/ScriptWindowAccess.h"
#include "platform/Date.h"

#include <QImage>
#include <QString>
#include <optional>
#include <variant>

namespace velmora {

// The folder the screenshots go into: the user's Downloads folder (the XDG
// user folder DOWNLOAD, else ~/Downloads), or `fallback` (the support
// folder) when there is no home.
QString screenshotBaseFolder(const QString &fallback);
// The folder of the base folder that holds them.
inline const QString screenshotFolderName = QStringLiteral("Velmora");

// The file name of a screenshot. A name is trimmed of blanks and line
// breaks, made safe (fileNameSafeText: "/" and control characters become
// "-", invisible format characters go) and trimmed again; ".png" is added unless it ends so (any case); leading dots
// are dropped, so the file is never hidden; the part before the extension
// is cut to fit the file-system limit. No name, or one of nothing but
// blanks, dots and invisible characters, gives "velmora-" and the UTC time
// `now` (2025-03-03T14-05-09Z) and ".png"; its `copy`-th variant (2 and on)
// ends "-<copy>.png", for a second screenshot in the same second.
QString screenshotFileName(const std::optional<QString> &name, Date now, int copy = 1);

// Writes `image` as a PNG named by screenshotFileName into the folder
// "Velmora" of `baseFolder` (created when missing), atomically: a file of
// that name is replaced only by the whole new one. A given name replaces a
// file of that name; a time-stamped one never does, the next free variant is
// taken. Answers the file's full path, or noEncoder when the folder, the
// encoding or the write fails.
std::variant<QString, WindowShotError> writeScreenshotPNG(const QImage &image, const std::optional<QString> &name,
                                                          const QString &baseFolder, Date now);

// The whole command: grabs the main window and writes it as above.
std::variant<QString, WindowShotError> runWindowScreenshot(const std::optional<QString> &name,
                                                           const QString &baseFolder, Date now);

} // namespace velmora
