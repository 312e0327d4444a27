#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace velmora {

// Creates `dir` with missing parents and restricts it to the owner (0700).
bool ensurePrivateFolder(const QString &dir);

// Writes `data` to `path` through a temporary file and a rename, so readers see
// either the previous file or the whole new one. The file is made 0600.
// Returns false (leaving any previous file untouched) when anything fails.
bool writeFileAtomically(const QString &path, const QByteArray &data);
// The same for content made piece by piece: `produce` writes it to the device
// and answers false (or leaves the device in error) to abandon the write.
bool writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &produce);

// True for a plain file name that cannot leave its folder: not empty, not "."
// or "..", no "/" and no NUL.
bool isBareFileName(const QString &name);

// Moves an undecodable file out of the way ("<name>.corrupt-<UTC time>") so a
// later write cannot destroy what the user had. Returns the new path, or an
// empty string when nothing was moved.
QString keepCorruptFileAside(const QString &path);

} // namespace velmora
