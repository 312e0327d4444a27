#pragma once

#include "platform/UserDefaults.h"

#include <QHash>
#include <QList>
#include <utility>

namespace velmora {

// In-memory preferences that record every write, so a test can assert what
// was (or was not) stored.
class MemoryUserDefaults final : public UserDefaults {
public:
    std::optional<DefaultsValue> value(const QString &key) const override {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? std::nullopt : std::optional<DefaultsValue>(*it);
    }
    void set(const QString &key, const DefaultsValue &value) override {
        m_values.insert(key, value);
        writes.append({key, value});
    }
    void remove(const QString &key) override {
        m_values.remove(key);
        writes.append({key, std::nullopt});
    }

    Origin origin() const override { return loadedFrom; }
    // What origin() answers; a test sets it to play a lost preferences file.
    Origin loadedFrom = Origin::stored;

    // Every set (value) and remove (nullopt), in order.
    QList<std::pair<QString, std::optional<DefaultsValue>>> writes;

private:
    QHash<QString, DefaultsValue> m_values;
};

} // namespace velmora
