#include "store/StillFileRead.h"

#include "platform/FileSafety.h"

#include <unistd.h>

namespace velmora {

std::unique_ptr<QFile> openStillFile(const QString &path) {
    RegularFileRead::Outcome whyNot{};
    const int fd = openRegularFile(path, maxStillFileBytes, whyNot);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

} // namespace velmora
