#pragma once

#include <QObject>

namespace velmora {

// The desktop's accessibility preferences that change how windows behave:
// whether the user asked for less motion, for more contrast, and whether a
// screen reader runs. Each reads false when the desktop does not say.
// `changed` is emitted on the main thread whenever any answer changes.
class DesktopPrefs : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reduceMotion() const = 0;
    virtual bool increasedContrast() const = 0;
    virtual bool screenReaderRunning() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace velmora
