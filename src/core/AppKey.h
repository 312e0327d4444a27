#pragma once

#include <QString>

namespace velmora {

// What tells one app from another, by name or by desktop-file id alike: the
// same app is one app whatever the case it is written in (a window's class
// may say "Velmora" where its process's name says "velmora").
inline QString appKey(const QString &nameOrId) { return nameOrId.trimmed().toLower(); }

} // namespace velmora
