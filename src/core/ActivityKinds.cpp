#include "core/ActivityKinds.h"

#include "core/AppKey.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

// How a row's needles are found in a name.
enum class Match {
    anywhere,   // inside any text, as the first rows always have been
    wholeWord,  // only with no letter right before or after it
};

struct KeywordRow {
    QString kind;
    std::vector<const char16_t *> needles;
    Match match = Match::anywhere;
};

// Searched row by row, needle by needle; the first hit wins, so a name holding
// needles of several rows takes the earliest row. The last rows name the
// common Linux apps (their desktop entry names, and the desktop-file IDs or
// WM_CLASS a name falls back to when no entry is found); they come after the
// first six so that every name those rows knew keeps its kind. Their needles
// are short words found inside unrelated names ("xed" in "Boxed", "kate" in
// "Skate"), so they match whole words only.
const std::array<KeywordRow, 12> &kindKeywords() {
    static const std::array<KeywordRow, 12> rows{{
        {QStringLiteral("ai"), {u"chatgpt", u"claude", u"grok", u"perplexity", u"gemini"}},
        {QStringLiteral("coding"),
         {u"cursor", u"xcode", u"visual studio code", u"code", u"zed", u"terminal", u"iterm", u"warp", u"simulator",
          u"instruments", u"android studio", u"intellij", u"goland", u"webstorm", u"copilot"}},
        {QStringLiteral("communication"),
         {u"slack", u"mail", u"messages", u"discord", u"telegram", u"whatsapp", u"zoom", u"teams", u"facetime",
          u"signal"}},
        {QStringLiteral("design"),
         {u"figma", u"sketch", u"paper", u"pixelmator", u"affinity", u"photoshop", u"illustrator"}},
        {QStringLiteral("reading"), {u"preview", u"books", u"notion", u"obsidian", u"reader", u"kindle"}},
        {QStringLiteral("browsing"), {u"safari", u"chrome", u"firefox", u"arc", u"brave", u"edge", u"orion"}},
        {QStringLiteral("ai"), {u"ollama", u"alpaca", u"lm studio", u"jan.ai"}, Match::wholeWord},
        {QStringLiteral("coding"),
         {u"konsole", u"gnome-terminal", u"ptyxis", u"console", u"xterm", u"uxterm", u"kitty", u"alacritty",
          u"terminator",
          u"tilix", u"wezterm", u"guake", u"yakuake", u"kate", u"kwrite", u"gedit", u"emacs", u"neovim", u"gvim",
          u"geany", u"kdevelop", u"qt creator", u"qtcreator", u"gnome builder", u"org.gnome.builder", u"pycharm",
          u"clion", u"rider", u"vscodium", u"sublime text", u"sublime merge", u"gitg", u"meld",
          // Plain text editors, by entry name, desktop-file ID or WM_CLASS.
          u"text editor", u"gnome-text-editor", u"org.gnome.texteditor", u"mousepad", u"xed", u"pluma",
          u"featherpad", u"leafpad", u"l3afpad", u"notepadqq"},
         Match::wholeWord},
        {QStringLiteral("communication"),
         {u"thunderbird", u"evolution", u"geary", u"kmail", u"kontact", u"claws", u"element", u"fractal", u"pidgin",
          u"hexchat", u"polari", u"konversation", u"quassel", u"quasselclient", u"mattermost", u"rocket.chat",
          u"skype", u"jitsi", u"nheko", u"chatty", u"tuba", u"tokodon"},
         Match::wholeWord},
        {QStringLiteral("design"),
         {u"gimp", u"gnu image manipulation", u"inkscape", u"krita", u"darktable", u"rawtherapee", u"blender",
          u"kdenlive", u"scribus", u"pinta", u"mypaint", u"penpot", u"libreoffice draw", u"glaxnimate"},
         Match::wholeWord},
        {QStringLiteral("reading"),
         {u"okular", u"evince", u"document viewer", u"atril", u"xreader", u"zathura", u"foliate", u"calibre",
          u"e-book viewer", u"libreoffice", u"onlyoffice", u"zotero", u"xournal", u"xournalpp", u"joplin",
          u"logseq", u"apostrophe"},
         Match::wholeWord},
        {QStringLiteral("browsing"),
         {u"chromium", u"epiphany", u"vivaldi", u"falkon", u"konqueror", u"midori", u"librewolf", u"waterfox",
          u"qutebrowser", u"opera", u"floorp", u"web browser"},
         Match::wholeWord},
    }};
    return rows;
}

// Browsers whose names would otherwise match another row, or none.
const QHash<QString, QString> &kindOverrides() {
    static const QHash<QString, QString> overrides{
        {QStringLiteral("dia"), QStringLiteral("browsing")},
        {QStringLiteral("comet"), QStringLiteral("browsing")},
        {QStringLiteral("chatgpt atlas"), QStringLiteral("browsing")},
        // GNOME's browser is called just "Web".
        {QStringLiteral("web"), QStringLiteral("browsing")},
    };
    return overrides;
}

const QHash<QString, int> &kindPriorities() {
    static const QHash<QString, int> priorities{
        {QStringLiteral("coding"), 6},        {QStringLiteral("design"), 5},
        {QStringLiteral("ai"), 4},            {QStringLiteral("communication"), 3},
        {QStringLiteral("reading"), 2},       {QStringLiteral("browsing"), 1},
        {QStringLiteral("other"), 0},
    };
    return priorities;
}

const QHash<QString, QColor> &kindPalette() {
    static const QHash<QString, QColor> palette{
        {QStringLiteral("coding"), QColor::fromRgb(59, 91, 219)},
        {QStringLiteral("ai"), QColor::fromRgb(18, 184, 134)},
        {QStringLiteral("browsing"), QColor::fromRgb(77, 171, 247)},
        {QStringLiteral("communication"), QColor::fromRgb(250, 176, 5)},
        {QStringLiteral("reading"), QColor::fromRgb(247, 103, 7)},
        {QStringLiteral("design"), QColor::fromRgb(230, 73, 128)},
        {QStringLiteral("other"), QColor::fromRgb(173, 181, 189)},
    };
    return palette;
}

// Whether `needle` stands in `name` with no letter right before or after it.
// Digits and punctuation part words, so "org.kde.kmail2" and "gimp-2.10"
// still name their apps.
bool containsWord(QStringView name, QStringView needle) {
    for (qsizetype at = name.indexOf(needle); at >= 0; at = name.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if ((at == 0 || !name.at(at - 1).isLetter()) && (end == name.size() || !name.at(end).isLetter()))
            return true;
    }
    return false;
}

QString normalizedKind(const QString &kind) { return kind.trimmed().toLower(); }

template <typename T, typename TimeOf>
void stableSortByTime(QList<T> &items, TimeOf timeOf) {
    std::stable_sort(items.begin(), items.end(), [&](const T &a, const T &b) { return timeOf(a) < timeOf(b); });
}

} // namespace

QString capitalizedWords(const QString &text) {
    const QLocale locale;
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            result.append(text.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const qsizetype firstLength = (text.at(i).isHighSurrogate() && i + 1 < end) ? 2 : 1;
        result.append(locale.toUpper(text.mid(i, firstLength)));
        result.append(locale.toLower(text.mid(i + firstLength, end - i - firstLength)));
        i = end;
    }
    return result;
}


int kindPriority(const QString &kind) { return kindPriorities().value(kind, 0); }

QString kindOfApp(const QString &appName) {
    // Lower-cased but not trimmed: overrides match the exact name only, while
    // containment still finds keywords inside padded names.
    const QString name = appName.toLower();
    if (const auto it = kindOverrides().constFind(name); it != kindOverrides().constEnd())
        return *it;
    for (const KeywordRow &row : kindKeywords()) {
        for (const char16_t *needle : row.needles) {
            const bool found = row.match == Match::wholeWord ? containsWord(name, QStringView(needle))
                                                              : name.contains(QStringView(needle));
            if (found)
                return row.kind;
        }
    }
    return ActivityKind::other;
}

std::optional<std::pair<QString, qint64>> dominantKind(const KindCounts &counts) {
    std::optional<std::pair<QString, qint64>> best;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (!best || it.value() > best->second
            || (it.value() == best->second && kindPriority(it.key()) > kindPriority(best->first)))
            best = std::make_pair(it.key(), it.value());
    }
    return best;
}

QString slotKind(const KindCounts &counts, qint64 total) {
    const qint64 coding = counts.value(ActivityKind::coding, 0);
    const qint64 browsing = counts.value(ActivityKind::browsing, 0);
    // Coding with its look-ups in the browser wins a slot once the two make up
    // two thirds of it.
    if (coding > 0 && 3 * (coding + browsing) >= 2 * total)
        return ActivityKind::coding;
    if (const auto dominant = dominantKind(counts))
        return dominant->first;
    return ActivityKind::other;
}

SlotKindSummary summarizeSlot(const QList<StillSample> &stills, QList<TapeEvent> events) {
    QList<StillSample> visible;
    visible.reserve(stills.size());
    for (const StillSample &s : stills) {
        if (!s.isWallpaperOnly)
            visible.append(s);
    }

    SlotKindSummary summary;
    QSet<QString> seen;
    const auto addApp = [&](const QString &name) {
        const QString app = name.trimmed();
        if (!app.isEmpty() && !seen.contains(appKey(app))) {
            seen.insert(appKey(app));
            summary.apps.append(app);
        }
    };
    QList<StillSample> byTime = visible;
    sortByTime(byTime);
    for (const StillSample &s : byTime)
        addApp(s.appName);
    sortByTime(events);
    for (const TapeEvent &e : events)
        addApp(e.appName);

    // Counted by app name first: a slot holds many stills of few apps, and
    // each name's kind is looked up once.
    QHash<QString, qint64> perApp;
    if (!visible.isEmpty()) {
        for (const StillSample &s : visible)
            perApp[s.appName] += 1;
    } else {
        for (const TapeEvent &e : events)
            perApp[e.appName] += 1;
    }
    KindCounts counts;
    for (auto it = perApp.constBegin(); it != perApp.constEnd(); ++it)
        counts[kindOfApp(it.key())] += it.value();
    const qint64 total = std::max<qint64>(visible.size(), events.size());
    summary.kind = slotKind(counts, total);
    return summary;
}

void sortByTime(QList<StillSample> &stills) {
    stableSortByTime(stills, [](const StillSample &s) { return s.capturedAt; });
}

void sortByTime(QList<TapeEvent> &events) {
    stableSortByTime(events, [](const TapeEvent &e) { return e.at; });
}

QList<KindShare> kindShares(const KindCounts &counts, qint64 total) {
    QList<KindShare> shares;
    shares.reserve(counts.size());
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        shares.append(KindShare{it.key(), it.value(), static_cast<double>(it.value()) / static_cast<double>(total)});
    return shares;
}

void sortKindShares(QList<KindShare> &shares) {
    std::stable_sort(shares.begin(), shares.end(), [](const KindShare &a, const KindShare &b) {
        if (a.count != b.count)
            return a.count > b.count;
        return kindPriority(a.kind) > kindPriority(b.kind);
    });
}

QList<KindShare> kindMixOfKinds(const QStringList &kinds) {
    if (kinds.isEmpty())
        return {};
    KindCounts counts;
    for (const QString &kind : kinds)
        counts[kind] += 1;
    QList<KindShare> shares = kindShares(counts, kinds.size());
    sortKindShares(shares);
    return shares;
}

QList<KindShare> kindMix(const QList<StillSample> &stills) {
    // Each app name's kind is looked up once, as in summarizeSlot.
    QHash<QString, qint64> perApp;
    qint64 total = 0;
    for (const StillSample &s : stills) {
        if (!s.isWallpaperOnly) {
            perApp[s.appName] += 1;
            ++total;
        }
    }
    if (total == 0)
        return {};
    KindCounts counts;
    for (auto it = perApp.constBegin(); it != perApp.constEnd(); ++it)
        counts[kindOfApp(it.key())] += it.value();
    QList<KindShare> shares = kindShares(counts, total);
    sortKindShares(shares);
    return shares;
}

QString kindLabel(const QString &kind) {
    const QString k = normalizedKind(kind);
    if (k == ActivityKind::ai)
        return QStringLiteral("AI");
    if (k == ActivityKind::browsing)
        return QStringLiteral("Web");
    if (k.isEmpty())
        return QStringLiteral("Other");
    return capitalizedWords(k);
}

QString shortKindLabel(const QString &kind) {
    if (normalizedKind(kind) == ActivityKind::communication)
        return QStringLiteral("Comms");
    return kindLabel(kind);
}

QColor kindColor(const QString &kind) {
    const auto &palette = kindPalette();
    return palette.value(normalizedKind(kind), palette.value(ActivityKind::other));
}

QString percentText(double fraction) {
    // Shares are finite fractions; anything else has no whole percent and
    // reads as none.
    const double percent = std::round(fraction * 100.0); // halves away from zero
    if (!std::isfinite(percent))
        return QStringLiteral("0%");
    // + 0.0 turns a rounded -0 into 0.
    return QString::number(percent + 0.0, 'f', 0) + QLatin1Char('%');
}

} // namespace velmora
