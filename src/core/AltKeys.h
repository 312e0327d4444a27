#pragma once

#include <QKeyEvent>

namespace velmora {

// Whether a key press would type text while Alt is held (AltGr is not Alt):
// on the desktops Alt with a letter opens a menu or does nothing, and never
// types the letter into a text field.
inline bool typesUnderAlt(const QKeyEvent &event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace velmora
