#pragma once

#include "platform/Date.h"

#include <QList>
#include <QSet>
#include <QString>
#include <compare>
#include <optional>
#include <vector>

namespace velmora {

struct StillSample;

// The name a still of `appName` taken at `now` gets: the UTC time with ":"
// turned into "-", "_", the app name and ".jpg", e.g.
// 2025-01-31T09-05-00Z_Safari.jpg. "/", NUL and other control characters in
// the app name become "-"; the app name is shortened (at a character
// boundary) so that the whole name, with `suffix` before ".jpg", fits in
// maxFileNameBytes.
QString stillFileName(Date now, const QString &appName, const QString &suffix = QString());

// The largest copy number ("-n" before ".jpg") a still's name is given
// before writing it gives up.
inline constexpr int maxStillNameCopies = 1000;

// A still file's name that begins with the time stamp stillFileName writes,
// held as that second and the rest of the name. The rest ("_Safari.jpg")
// is the same for a month of one app's stills and is held once for them
// all, so the name costs no text of its own.
class StillName {
public:
    // The name as its parts, or none when it does not begin with a stamp
    // written exactly as stillFileName writes one, then "_".
    static std::optional<StillName> of(const QString &name);

    // No name.
    StillName() = default;
    bool isNull() const { return !m_rest; }
    QString text() const;

    friend bool operator==(const StillName &a, const StillName &b) {
        return a.m_second == b.m_second && a.m_rest == b.m_rest;
    }
    // The order of the two names' texts, without making them.
    static bool textBefore(const StillName &a, const StillName &b);

    friend std::strong_ordering operator<=>(const StillName &a, const StillName &b) {
        if (const auto order = a.m_second <=> b.m_second; order != 0)
            return order;
        return std::compare_three_way()(a.m_rest, b.m_rest);
    }

private:
    friend class StillNameSet;
    StillName(qint64 second, const QString *rest) : m_second(second), m_rest(rest) {}
    // With `known`, a name whose rest no name has had so far is none.
    static std::optional<StillName> parse(const QString &name, bool known);

    qint64 m_second = 0;
    const QString *m_rest = nullptr; // one shared copy for every equal rest, never freed
};

// The file names of a list of records, for asking whether a file has a
// record, on any thread: a month of names in a few bytes each.
class StillNameSet {
public:
    StillNameSet() = default;
    explicit StillNameSet(const QList<StillSample> &records);
    explicit StillNameSet(const QStringList &names);

    bool contains(const QString &name) const;
    bool contains(const StillName &name) const;
    qsizetype size() const { return qsizetype(m_parts.size()) + m_others.size(); }

private:
    void add(const QString &name);
    void sort();

    std::vector<StillName> m_parts; // sorted
    QSet<QString> m_others;         // names of no stamp
};

} // namespace velmora
