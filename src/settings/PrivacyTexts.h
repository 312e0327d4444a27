#pragma once

#include <QString>

namespace velmora {

// What the consent and privacy dialogs tell the user, in one place so both
// say the same.
namespace PrivacyTexts {
inline const QString screenRecordingRecords = QStringLiteral(
    "Every 30 seconds, while you are at the computer and the screen is unlocked, Velmora keeps a still image "
    "of the window in front, with the app's name and the window's title. Windows of excluded apps, such as "
    "password managers, are never recorded.");
inline const QString accessibilityRecords = QStringLiteral(
    "While capture runs, Velmora notes which app is in front and which control has focus. It never records "
    "keystrokes, the text you type or anything in a password field.");
inline const QString staysHere = QStringLiteral(
    "Everything stays on this computer, in your own folder. Nothing is sent anywhere.");
inline const QString needsX11Session = QStringLiteral(
    "This session can't be recorded: Velmora needs an X11 session. On Wayland (XWayland included) it cannot "
    "read other windows, so nothing is captured until you log in to an X11 session.");
inline const QString accessibilityTurnsOn = QStringLiteral(
    "Allowing also turns on the desktop's accessibility support, which the tape needs.");
inline const QString accessibilityBusOff = QStringLiteral(
    "Allowed, but the desktop's accessibility support is off.");
// Where each grant is changed later: the privacy dialog, which holds both and
// which the Watcher menu opens under the name its item carries.
inline const QString screenRecordingChangeLater = QStringLiteral(
    "You can allow or revoke Screen Recording at any time in Velmora Privacy: Watcher ▸ Open Screen Recording "
    "Settings…");
inline const QString accessibilityChangeLater = QStringLiteral(
    "You can allow or revoke Accessibility at any time in Velmora Privacy, which holds it beside Screen "
    "Recording: Watcher ▸ Open Screen Recording Settings…");
} // namespace PrivacyTexts

} // namespace velmora
