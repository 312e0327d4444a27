#pragma once

namespace velmora {

// Shown instead of the program when no single-instance guard could be had:
// two copies on one folder would overwrite each other's records, so this one
// captures nothing and says why. Returns when the user closes it.
int showNotCapturingNotice();

} // namespace velmora
