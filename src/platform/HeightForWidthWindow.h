#pragma once

class QWidget;

namespace velmora {

// Keeps `window` at least as tall as its layout needs at the window's width.
// Qt gives a window its layout's minimum size, in which wrapped text counts
// as one line, so a window made narrow or low would cut its paragraphs; this
// raises the least height whenever the width or the content changes.
void keepHeightForWidth(QWidget *window);

} // namespace velmora
