#include "model/FileNameHashes.h"

#include <QHash>

#include <algorithm>

namespace velmora {

namespace {

quint32 nameHash(const QString &name) { return quint32(qHash(name, 0)); }

} // namespace

void FileNameHashes::stillsChanged(const StillsChange &change) {
    if (!m_valid)
        return;
    switch (change.kind) {
    case StillsChange::Kind::appended:
        for (const StillSample &s : change.stills)
            m_hashes.push_back(nameHash(s.fileName()));
        return;
    case StillsChange::Kind::removed:
    case StillsChange::Kind::pruned:
        m_valid = erasePositions(m_hashes, change.positions);
        return;
    case StillsChange::Kind::replaced:
        m_valid = false;
        m_hashes = {};
        return;
    }
}

void FileNameHashes::rebuild(const QList<StillSample> &samples) {
    m_hashes.clear();
    m_hashes.reserve(size_t(samples.size()));
    for (const StillSample &s : samples)
        m_hashes.push_back(nameHash(s.fileName()));
    m_valid = true;
}

QList<qsizetype> FileNameHashes::positionsOf(const QSet<QString> &names, const QList<StillSample> &samples) {
    QList<qsizetype> positions;
    if (names.isEmpty() || samples.isEmpty())
        return positions;
    if (!m_valid || qsizetype(m_hashes.size()) != samples.size())
        rebuild(samples);
    std::vector<quint32> wanted;
    wanted.reserve(size_t(names.size()));
    for (const QString &name : names)
        wanted.push_back(nameHash(name));
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const auto confirm = [&](size_t i) {
        if (names.contains(samples.at(qsizetype(i)).fileName()))
            positions.append(qsizetype(i));
    };
    if (wanted.size() <= 8) {
        // Usually one name per still: blocks of the array are passed over
        // whole (a loop of fixed length the compiler turns into vector
        // compares), and only a block with a match is looked at closely.
        constexpr size_t block = 64;
        const quint32 *const hashes = m_hashes.data();
        const size_t count = m_hashes.size();
        const auto inBlock = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                if (std::find(wanted.cbegin(), wanted.cend(), hashes[i]) != wanted.cend())
                    confirm(i);
        };
        size_t from = 0;
        for (; from + block <= count; from += block) {
            bool any = false;
            for (quint32 w : wanted) {
                const quint32 *const h = hashes + from;
                bool hit = false;
                for (size_t j = 0; j < block; ++j)
                    hit |= h[j] == w;
                any |= hit;
            }
            if (any)
                inBlock(from, from + block);
        }
        inBlock(from, count);
        return positions;
    }
    for (size_t i = 0; i < m_hashes.size(); ++i)
        if (std::binary_search(wanted.cbegin(), wanted.cend(), m_hashes[i]))
            confirm(i);
    return positions;
}

} // namespace velmora
