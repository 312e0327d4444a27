#pragma once

#include "core/CapturedJPEG.h"
#include "core/FrontmostInfo.h"
#include "model/AppModel.h"
#include "platform/sim/SimWorld.h"
#include "store/JpegEncoding.h"

#include <QImage>

namespace velmora::testing {

// Records a small still of a window of `app` at `at`, as a capture does:
// already in the form the store keeps.
inline void recordSmallStill(AppModel &model, SimWorld &world, Date at, const QString &app,
                             bool wallpaperOnly = false) {
    static const QByteArray jpeg = [] {
        QImage image(16, 10, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return *encodeJPEG(image, storedStillJPEGQuality);
    }();
    world.clock.setNow(at);
    CapturedJPEG still{jpeg, 16, 10, wallpaperOnly};
    still.isStoredForm = true;
    model.recordStill(still, FrontmostInfo{app, "org.example." + app, "Window", 7u});
}

} // namespace velmora::testing
