#pragma once

#include "core/StillSample.h"
#include "store/StillStore.h"

#include <QUuid>

// The apps a bench's made-up history cycles through.
inline const char *const kBenchApps[] = {"Firefox", "Terminal", "Code", "Slack", "Evince", "Files"};

// Still `i` of `count` made-up stills, one every 30 s and ending at `end`:
// an app for ten minutes at a time, titles that change now and then, a few
// wallpaper-only stills.
inline velmora::StillSample benchStill(int i, int count, velmora::Date end) {
    velmora::StillSample s;
    s.id = QUuid::createUuid();
    s.capturedAt = end.addingTimeInterval(-30.0 * (count - i));
    s.appName = QString::fromLatin1(kBenchApps[(i / 20) % 6]);
    s.bundleID = QStringLiteral("org.example.") + s.appName.toLower();
    s.windowTitle = QStringLiteral("Project notes – draft %1").arg((i / 40) % 97);
    s.setFileName(velmora::stillFileName(s.capturedAt, s.appName));
    s.didVisionSummarize = true;
    s.summaryRevision = velmora::StillSample::currentSummaryRevision;
    s.isWallpaperOnly = i % 50 == 0;
    return s;
}
