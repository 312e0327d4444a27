#pragma once

#include <QString>
#include <optional>

namespace velmora {

// One running application as the desktop knows it.
struct RunningApp {
    qint64 pid = 0;
    QString name;     // display name; may be empty
    QString bundleID; // desktop-file ID; empty when unknown

    friend bool operator==(const RunningApp &, const RunningApp &) = default;
};

// The desktop's notion of which application is in front.
class Workspace {
public:
    virtual ~Workspace() = default;
    virtual std::optional<RunningApp> frontmostApplication() const = 0;
};

} // namespace velmora
