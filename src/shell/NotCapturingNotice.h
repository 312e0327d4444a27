#pragma once

#include "platform/FileSafety.h"

#include <QList>

namespace velmora {

// Shown instead of the program when no single-instance guard could be had:
// two copies on one folder would overwrite each other's records, so this one
// captures nothing and says why. Returns when the user closes it.
int showNotCapturingNotice();

// Shown instead of the program when files of ours are there but may not be
// opened by this user (left by a run as another user): taking them for
// damaged ones would lose the history and the consent they hold, so nothing
// is captured or written, and the window names each file and why, so the
// user can give them back. Returns when the user closes it.
int showFilesNotOursNotice(const QList<FileAccessProblem> &problems);

} // namespace velmora
