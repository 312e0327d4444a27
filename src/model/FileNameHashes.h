#pragma once

#include "core/StillSample.h"
#include "core/StillsChange.h"

#include <QList>
#include <QSet>
#include <QString>
#include <vector>

namespace velmora {

// A short hash of every still's file name, in the order of the stills list,
// so that the pruning after each still finds the records of its few files by
// scanning a small array instead of comparing a month of names. A hash that
// matches is confirmed on the name itself, so the answer is exactly that of
// comparing every name.
//
// Follows the list through its changes (stillsChanged); anything it cannot
// follow makes it start over from the list on the next question.
class FileNameHashes {
public:
    void stillsChanged(const StillsChange &change);

    // The positions, ascending, of every still of `samples` whose fileName is
    // in `names`. `samples` is the list the changes were about.
    QList<qsizetype> positionsOf(const QSet<QString> &names, const QList<StillSample> &samples);

private:
    void rebuild(const QList<StillSample> &samples);

    bool m_valid = false;
    std::vector<quint32> m_hashes;
};

} // namespace velmora
