#pragma once

#include "platform/DesktopPrefs.h"

namespace velmora {

// Preferences the test sets; setting a different value emits `changed`.
class SimDesktopPrefs final : public DesktopPrefs {
public:
    bool reduceMotion() const override { return m_reduceMotion; }
    bool increasedContrast() const override { return m_increasedContrast; }
    bool screenReaderRunning() const override { return m_screenReader; }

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

private:
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;
    bool m_screenReader = false;
};

} // namespace velmora
