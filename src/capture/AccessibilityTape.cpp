#include "capture/AccessibilityTape.h"


namespace velmora {

void AccessibilityTape::start(AppModel *model) { m_model = model; }

void AccessibilityTape::stopObserving() { m_observing = false; }

void AccessibilityTape::recordFrontmost(const FrontApplication &) { m_observing = true; }

void AccessibilityTape::refresh() {}

} // namespace velmora
