#pragma once

#include <QHashFunctions>
#include <QList>
#include <QtGlobal>
#include <cstddef>
#include <optional>

namespace velmora {

// Combines the fields of a record, in declared order, into one hash. An
// optional adds a presence mark (0/1) and then its value; a list adds its
// length and then its elements, so ["a","b"] and ["ab"] hash apart.
class RecordHasher {
public:
    explicit RecordHasher(size_t seed = 0) : m_hash(seed) {}

    RecordHasher &add(bool value) { return mix(value ? 1u : 0u); }

    template <typename T>
    RecordHasher &add(const T &value) {
        using ::qHash;
        return mix(qHash(value));
    }

    template <typename T>
    RecordHasher &add(const std::optional<T> &value) {
        mix(value.has_value() ? 1u : 0u);
        if (value)
            add(*value);
        return *this;
    }

    template <typename T>
    RecordHasher &add(const QList<T> &values) {
        mix(static_cast<size_t>(values.size()));
        for (const T &v : values)
            add(v);
        return *this;
    }

    size_t value() const { return m_hash; }

private:
    RecordHasher &mix(size_t h) {
        m_hash ^= h + size_t(0x9e3779b97f4a7c15ULL) + (m_hash << 6) + (m_hash >> 2);
        return *this;
    }

    size_t m_hash;
};

} // namespace velmora
