#pragma once

#include "platform/Platform.h"

#include <memory>

namespace velmora {

// Owns the Linux implementations of every platform service and exposes them
// as one Platform. Made once in main(), after the QApplication.
class LinuxPlatform {
public:
    LinuxPlatform();
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform &) = delete;
    LinuxPlatform &operator=(const LinuxPlatform &) = delete;

    Platform &platform() { return m_platform; }

private:
    struct Services;
    std::unique_ptr<Services> m_services;
    Platform m_platform;
};

} // namespace velmora
