#pragma once

#include <QString>

namespace velmora {

class UserDefaults;

// The user's own grants, kept in the preferences. Only a stored Boolean true
// counts: nothing is captured or taped before the user has said yes in
// Velmora's own consent dialog, whatever the desktop allows.
namespace ConsentKey {
inline const QString screenRecordingAllowed = QStringLiteral("screenRecordingAllowed");
inline const QString accessibilityAllowed = QStringLiteral("accessibilityAllowed");
} // namespace ConsentKey

bool userAllowed(const UserDefaults &defaults, const QString &key);

// Whether we may read other windows' pixels: the session must let us (an X11
// display we can read) and the user must have allowed it.
class ScreenCapturePermission {
public:
    explicit ScreenCapturePermission(UserDefaults &defaults) : m_defaults(defaults) {}
    virtual ~ScreenCapturePermission() = default;

    // Checks without asking anyone.
    bool preflight() const { return userAllowed() && displayReadable(); }
    bool userAllowed() const;
    // Whether the session lets us read other windows at all, consent aside.
    virtual bool displayReadable() const = 0;

    // The user's answer "Allow" in the consent or privacy dialog; only a click
    // there calls this. Answers the permission afterwards.
    bool request();
    // The user's "Revoke" in the privacy dialog.
    void revoke();

private:
    UserDefaults &m_defaults;
};

// Whether the tape may read the desktop's accessibility tree: the desktop's
// accessibility bus must be on and the user must have allowed the tape.
class AccessibilityTrust {
public:
    explicit AccessibilityTrust(UserDefaults &defaults) : m_defaults(defaults) {}
    virtual ~AccessibilityTrust() = default;

    // Checks without asking anyone.
    bool isTrusted() const { return userAllowed() && busEnabled(); }
    bool userAllowed() const;
    // Whether the desktop's accessibility support is on, consent aside.
    virtual bool busEnabled() const = 0;

    // The user's "Allow": stores the consent and turns the desktop's
    // accessibility support on. Answers the trust afterwards.
    bool requestTrust();
    // The user's "Revoke". The desktop's accessibility support stays as it is:
    // a screen reader may need it.
    void revoke();

protected:
    // Turns the desktop's accessibility support on.
    virtual void enableBus() = 0;

private:
    UserDefaults &m_defaults;
};

} // namespace velmora
