#pragma once

#include "platform/DesktopPrefs.h"

namespace velmora {

// Preferences the test sets; setting a different value emits `changed`.
class SimDesktopPrefs final : public DesktopPrefs {
public:
    bool reduceMotion() const override { return m_reduceMotion; }
    bool increasedContrast() const override { return m_increasedContrast; }
    bool screenReaderRunning() const override { return m_screenReader; }
    ColorScheme colorScheme() const override { return m_colorScheme; }

    void setReduceMotion(bool on) {
        if (m_reduceMotion == on)
            return;
        m_reduceMotion = on;
        Q_EMIT changed();
    }
    void setIncreasedContrast(bool on) {
        if (m_increasedContrast == on)
            return;
        m_increasedContrast = on;
        Q_EMIT changed();
    }
    void setScreenReaderRunning(bool on) {
        if (m_screenReader == on)
            return;
        m_screenReader = on;
        Q_EMIT changed();
    }

    void setColorScheme(ColorScheme scheme) {
        if (m_colorScheme == scheme)
            return;
        m_colorScheme = scheme;
        Q_EMIT changed();
    }

private:
    ColorScheme m_colorScheme = ColorScheme::noPreference;
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;
    bool m_screenReader = false;
};

} // namespace velmora
