#pragma once

#include "platform/AccessibilityBackend.h"

#include <memory>

namespace velmora {

class AtSpiBusProbe;
class X11ActivationWatcher;
class X11Display;

// The accessibility layer over AT-SPI 2 (libatspi) on the accessibility bus.
//
// While any application is observed we listen to two events of every
// application: "window:activate" (delivered as applicationActivated) and
// "object:state-changed:focused" (focusedElementChanged), and hand on those of
// the observed process. AT-SPI reports no reliable "menu item chosen", so that
// notification cannot be added and no menu choice is ever reported. Nothing
// listens to keys, text or caret movement, and no element's text or value is
// ever read: only role, name, description and the placeholder attribute,
// and not even those of a password field beyond its role.
//
// Events of our own process are dropped before anything is asked of them:
// a synchronous call into our own accessible objects from the main thread
// would wait on itself. Every call has a short timeout, so a hung
// application costs a moment, not the main thread.
//
// libatspi dispatches on GLib's default main context, which Qt's GLib event
// dispatcher runs on the main thread; under another dispatcher the context is
// pumped by a timer.
//
// libatspi is started only once the accessibility bus has been seen to
// answer (AtSpiBusProbe): it ends the process when it cannot connect.
// Observers made before that wait, and hear their application once the bus
// is there; until then it is looked for again every half minute. A bus that
// goes away later (its connection closes: the session restarts its launcher)
// is let go of the same way: libatspi is stopped, the observers wait, and
// libatspi is started afresh on the bus found answering next.
//
// Activations come from the window manager (X11ActivationWatcher), so apps
// that do not speak AT-SPI are noticed too. Secure event input is on while a
// password field has the focus or a password prompt is in front.
class AtSpiAccessibilityBackend final : public AccessibilityBackend {
    Q_OBJECT
public:
    AtSpiAccessibilityBackend(const Workspace &workspace, const X11Display &display, QObject *parent = nullptr);
    ~AtSpiAccessibilityBackend() override;

    std::unique_ptr<AccessibilityObserver> createObserver(qint64 pid, QObject *context,
                                                          AccessibilityCallback callback) override;
    AccessibilityElementRef applicationElement(qint64 pid) override;
    bool isSecureEventInputEnabled() const override;
    // Events of the accessibility bus are listened to now.
    bool isListening() const;

    struct State;

private:
    const Workspace &m_workspace;
    std::shared_ptr<State> m_state;
    X11ActivationWatcher *m_activations = nullptr;
    AtSpiBusProbe *m_busProbe = nullptr;
};

} // namespace velmora
