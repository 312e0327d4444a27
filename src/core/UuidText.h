#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace velmora {

// The 36-character form, upper-case hex, no braces:
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
QString uuidText(const QUuid &id);

// Reads exactly the 8-4-4-4-12 hex form (either letter case); braces, URNs,
// missing hyphens or any other length give nullopt.
std::optional<QUuid> parseUuidText(QStringView text);

} // namespace velmora
