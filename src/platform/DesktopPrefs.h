#pragma once

#include <QObject>

namespace velmora {

// The colours the user prefers for windows; `noPreference` when the desktop
// does not say (its own palette then stands).
enum class ColorScheme { noPreference, dark, light };

// The desktop's preferences that change how windows behave: whether the user
// asked for less motion, for more contrast, whether a screen reader runs (each
// false when the desktop does not say), and the colour scheme.
// `changed` is emitted on the main thread whenever any answer changes.
class DesktopPrefs : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reduceMotion() const = 0;
    virtual bool increasedContrast() const = 0;
    virtual bool screenReaderRunning() const = 0;
    virtual ColorScheme colorScheme() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace velmora
