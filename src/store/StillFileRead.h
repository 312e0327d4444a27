#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace velmora {

// The largest still file that is ever decoded. The largest still this
// program writes is a whole screen captured at full JPEG quality: even a
// screen of pure noise, where JPEG does worst, takes about 2 bytes a pixel
// (measured by StillFileRead's test), so a 7680 x 4320 screen comes to some
// 66 MB; a stored still (at most 1280 wide, at quality 0.62) far less. Nearly
// four times that is no still of ours but a damaged or planted file, and
// decoding one would read it whole: gigabytes on every look.
inline constexpr qint64 maxStillFileBytes = qint64(256) << 20;

// A still's file opened for decoding: a regular file (a link in its place is
// never followed, a FIFO never waited on) of at most maxStillFileBytes, its
// size taken from the open file itself. None for anything else; a larger file
// is refused as damaged without a byte of it read.
std::unique_ptr<QFile> openStillFile(const QString &path);

} // namespace velmora
