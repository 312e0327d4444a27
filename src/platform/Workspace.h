#pragma once

#include <QString>
#include <optional>

namespace velmora {

// The application in front: its process, as the tape needs to observe it.
struct FrontApplication {
    qint64 pid = 0;
    QString name;     // display name; may be empty
    QString bundleID; // desktop-file ID; empty when unknown

    friend bool operator==(const FrontApplication &, const FrontApplication &) = default;
};

// The desktop's notion of which application is in front.
class Workspace {
public:
    virtual ~Workspace() = default;
    virtual std::optional<FrontApplication> frontmostApplication() const = 0;
};

} // namespace velmora
