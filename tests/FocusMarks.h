#pragma once

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

// Pixels of `control`'s area, as its window shows it, in the desktop's
// highlight colour: a focus ring around the control's edge gives about four
// times its width plus height.
inline int highlightPixels(QWidget *control) {
    QWidget *window = control->window();
    const QImage image = window->grab(QRect(control->mapTo(window, QPoint(0, 0)), control->size())).toImage();
    const QColor mark = control->palette().color(QPalette::Active, QPalette::Highlight);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            if (std::abs(px.red() - mark.red()) + std::abs(px.green() - mark.green())
                    + std::abs(px.blue() - mark.blue()) < 40)
                ++count;
        }
    return count;
}
