#pragma once

#include "platform/UserDefaults.h"

#include <QHash>

namespace velmora {

// Preferences kept as one flat JSON object in a file, rewritten atomically on
// every change. Numbers stay numbers after a restart (never text).
class JsonFileUserDefaults final : public UserDefaults {
public:
    explicit JsonFileUserDefaults(QString filePath);
    // $XDG_CONFIG_HOME/Velmora/preferences.json (else ~/.config/...).
    static QString defaultFilePath();

    std::optional<DefaultsValue> value(const QString &key) const override;
    void set(const QString &key, const DefaultsValue &value) override;
    void remove(const QString &key) override;
    Origin origin() const override { return m_origin; }

private:
    void load();
    void save() const;

    QString m_path;
    Origin m_origin = Origin::missing;
    // The file is there but not ours to open: changes stay in memory.
    bool m_readOnly = false;
    QHash<QString, DefaultsValue> m_values;
};

} // namespace velmora
