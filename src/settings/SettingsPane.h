#pragma once

#include <QString>
#include <array>
#include <optional>

namespace velmora {

// The sections of the settings popover, in the order the section picker
// lists them.
enum class SettingsPane { general, privacy };

inline constexpr std::array<SettingsPane, 2> allSettingsPanes{SettingsPane::general, SettingsPane::privacy};

inline QString rawValue(SettingsPane pane) {
    return pane == SettingsPane::general ? QStringLiteral("general") : QStringLiteral("privacy");
}

inline QString settingsPaneTitle(SettingsPane pane) {
    return pane == SettingsPane::general ? QStringLiteral("General") : QStringLiteral("Privacy");
}

inline std::optional<SettingsPane> settingsPaneFromRawValue(const QString &raw) {
    for (SettingsPane pane : allSettingsPanes)
        if (rawValue(pane) == raw)
            return pane;
    return std::nullopt;
}

} // namespace velmora
