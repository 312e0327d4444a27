#include "core/StillFileName.h"

#include "core/Iso8601.h"
#include "core/StillSample.h"
#include "platform/FileSafety.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace velmora {

namespace {

constexpr qsizetype stampLength = 20; // "2025-01-31T09-05-00Z"

// The stamp of a name: the UTC time with ":" turned into "-".
QByteArray nameStamp(Date at) {
    QByteArray stamp;
    stamp.reserve(stampLength + 1);
    appendIso8601(stamp, at);
    stamp.replace(':', '-');
    return stamp;
}

struct RestHash {
    using is_transparent = void;
    size_t operator()(QStringView text) const { return qHash(text); }
};
struct RestEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

// The one copy of a name's rest. The rests are few (one an app, mostly),
// and a record may point at one from any thread, so none is ever freed.
// With `known`, only a rest that is there already is found.
const QString *sharedRest(QStringView rest, bool known) {
    static std::mutex mutex;
    static std::unordered_set<QString, RestHash, RestEqual> rests;
    const std::lock_guard lock(mutex);
    auto it = rests.find(rest);
    if (it == rests.end()) {
        if (known)
            return nullptr;
        it = rests.insert(rest.toString()).first;
    }
    return &*it;
}

} // namespace

QString stillFileName(Date now, const QString &appName, const QString &suffix) {
    QByteArray prefix = nameStamp(now);
    prefix.append('_');
    const QString tail = suffix + QStringLiteral(".jpg");
    const int budget = maxFileNameBytes - int(prefix.size()) - int(tail.toUtf8().size());
    const QString app = truncatedToUtf8Bytes(fileNameSafeText(appName), std::max(0, budget));
    QString name;
    name.reserve(prefix.size() + app.size() + tail.size());
    name.append(QLatin1StringView(prefix)).append(app).append(tail);
    return name;
}

std::optional<StillName> StillName::of(const QString &name) { return parse(name, false); }

std::optional<StillName> StillName::parse(const QString &name, bool known) {
    if (name.size() <= stampLength || name.at(stampLength) != QLatin1Char('_'))
        return std::nullopt;
    char16_t stamp[stampLength];
    std::copy_n(name.utf16(), stampLength, stamp);
    // The name has "-" where the time has ":".
    for (const qsizetype at : {13, 16}) {
        if (stamp[at] != u'-')
            return std::nullopt;
        stamp[at] = u':';
    }
    const std::optional<Date> date = parseIso8601(QStringView(stamp, stampLength));
    if (!date)
        return std::nullopt;
    const qint64 second = date->wholeSeconds();
    // Only a stamp written back exactly as it reads is taken apart.
    if (QLatin1StringView(nameStamp(Date(double(second)))) != QStringView(name).first(stampLength))
        return std::nullopt;
    const QString *rest = sharedRest(QStringView(name).sliced(stampLength), known);
    if (!rest)
        return std::nullopt;
    return StillName(second, rest);
}

QString StillName::text() const {
    if (!m_rest)
        return {};
    const QByteArray stamp = nameStamp(Date(double(m_second)));
    QString name;
    name.reserve(stamp.size() + m_rest->size());
    name.append(QLatin1StringView(stamp)).append(*m_rest);
    return name;
}

bool StillName::textBefore(const StillName &a, const StillName &b) {
    if (!a.m_rest || !b.m_rest)
        return a.text() < b.text();
    // Every stamp taken apart has a four-digit year: the stamps are all as
    // long and sort as their times.
    if (a.m_second != b.m_second)
        return a.m_second < b.m_second;
    return a.m_rest != b.m_rest && *a.m_rest < *b.m_rest;
}

StillNameSet::StillNameSet(const QList<StillSample> &records) {
    m_parts.reserve(size_t(records.size()));
    for (const StillSample &s : records) {
        if (!s.m_name.isNull())
            m_parts.push_back(s.m_name);
        else
            m_others.insert(s.fileName());
    }
    sort();
}

StillNameSet::StillNameSet(const QStringList &names) {
    for (const QString &name : names)
        add(name);
    sort();
}

void StillNameSet::add(const QString &name) {
    if (const std::optional<StillName> parts = StillName::of(name))
        m_parts.push_back(*parts);
    else
        m_others.insert(name);
}

void StillNameSet::sort() {
    std::sort(m_parts.begin(), m_parts.end());
    m_parts.erase(std::unique(m_parts.begin(), m_parts.end()), m_parts.end());
}

bool StillNameSet::contains(const StillName &name) const {
    return std::binary_search(m_parts.cbegin(), m_parts.cend(), name);
}

bool StillNameSet::contains(const QString &name) const {
    if (m_others.contains(name))
        return true;
    // A name whose rest no record has had is in no record.
    const std::optional<StillName> parts = StillName::parse(name, true);
    return parts && std::binary_search(m_parts.cbegin(), m_parts.cend(), *parts);
}

} // namespace velmora
