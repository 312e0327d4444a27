#include "core/StillSample.h"

namespace velmora {

namespace {

const std::optional<QString> noText;

} // namespace

// (QSharedDataPointer copies its block on every non-const access, so what
// only reads goes through constData().)

QString StillSample::fileName() const {
    if (!m_name.isNull())
        return m_name.text();
    return m_rare ? m_rare->fileName : QString();
}

void StillSample::setFileName(const QString &name) {
    m_name = StillName::of(name).value_or(StillName());
    // An empty name is held as none.
    const QString own = m_name.isNull() && !name.isEmpty() ? name : QString();
    const Rare *held = m_rare.constData();
    if ((held ? held->fileName : QString()) == own)
        return;
    rare().fileName = own;
    dropEmptyRare();
}

const std::optional<QString> &StillSample::summary() const { return m_rare ? m_rare->summary : noText; }

void StillSample::setSummary(std::optional<QString> text) { setRareText(&Rare::summary, std::move(text)); }

const std::optional<QString> &StillSample::kind() const { return m_rare ? m_rare->kind : noText; }

void StillSample::setKind(std::optional<QString> text) { setRareText(&Rare::kind, std::move(text)); }

void StillSample::setRareText(std::optional<QString> Rare::*field, std::optional<QString> text) {
    const Rare *held = m_rare.constData();
    if ((held ? held->*field : noText) == text)
        return;
    rare().*field = std::move(text);
    dropEmptyRare();
}

StillSample::Rare &StillSample::rare() {
    if (!m_rare.constData())
        m_rare = new Rare;
    return *m_rare;
}

void StillSample::dropEmptyRare() {
    const Rare *held = m_rare.constData();
    if (held && !held->summary && !held->kind && held->fileName.isEmpty())
        m_rare.reset();
}

void StillSample::shareEqualTexts(const StillSample &like) {
    for (auto [text, same] : {std::pair{&appName, &like.appName}, std::pair{&bundleID, &like.bundleID},
                              std::pair{&windowTitle, &like.windowTitle}})
        if (*text == *same)
            *text = *same;
    const Rare *mine = m_rare.constData();
    const Rare *theirs = like.m_rare.constData();
    if (!mine || !theirs || mine == theirs)
        return;
    if (*mine == *theirs)
        m_rare = like.m_rare;
    else if (mine->kind && theirs->kind && *mine->kind == *theirs->kind && !mine->kind->isSharedWith(*theirs->kind))
        rare().kind = theirs->kind;
}

bool operator==(const StillSample &a, const StillSample &b) {
    if (a.id != b.id || a.capturedAt != b.capturedAt || a.appName != b.appName || a.bundleID != b.bundleID ||
        a.windowTitle != b.windowTitle || a.summaryRevision != b.summaryRevision ||
        a.didVisionSummarize != b.didVisionSummarize || a.isWallpaperOnly != b.isWallpaperOnly ||
        a.summary() != b.summary() || a.kind() != b.kind())
        return false;
    if (!a.m_name.isNull() && !b.m_name.isNull())
        return a.m_name == b.m_name;
    return a.fileName() == b.fileName();
}

} // namespace velmora
