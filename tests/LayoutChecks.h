#pragma once

#include <QAbstractScrollArea>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// The shown labels under `root` that cannot show all of their text: a wrapped
// label lower than its text needs at its width, a one-line label smaller
// than its text, or a label reaching outside `root`. Inside a scroll area
// only the labels scrolled into view count, and they must lie within its
// viewport's width (scrolling moves them up and down, never sideways). Each
// is named by its object name (or text) and geometry.
inline QStringList clippedLabels(const QWidget *root) {
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect inRoot(label->mapTo(root, QPoint(0, 0)), label->size());
        QRect bounds = root->rect();
        for (const QWidget *w = label->parentWidget(); w && w != root; w = w->parentWidget()) {
            const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
            if (area && area->viewport() == w) {
                const QRect viewport(w->mapTo(root, QPoint(0, 0)), w->size());
                bounds = QRect(viewport.left(), inRoot.top(), viewport.width(), inRoot.height());
                if (inRoot.bottom() < viewport.top() || inRoot.top() > viewport.bottom())
                    bounds = QRect(); // scrolled out of view
                break;
            }
        }
        if (bounds.isNull())
            continue;
        bool clipped = !bounds.contains(inRoot);
        if (label->wordWrap())
            clipped = clipped || label->heightForWidth(label->width()) > label->height();
        else
            clipped = clipped || label->sizeHint().width() > label->width() || label->sizeHint().height() > label->height();
        if (clipped)
            out << QStringLiteral("%1 at %2,%3 %4×%5 (needs %6×%7)")
                       .arg(label->objectName().isEmpty() ? label->text() : label->objectName())
                       .arg(inRoot.x())
                       .arg(inRoot.y())
                       .arg(inRoot.width())
                       .arg(inRoot.height())
                       .arg(label->sizeHint().width())
                       .arg(label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height());
    }
    return out;
}

// The empty bands of `area` above and below what `parts` (widgets inside it)
// cover together: how far the highest part's top lies below the area's top,
// and the lowest part's bottom above the area's bottom.
struct EmptyBands {
    int above = 0;
    int below = 0;
};
inline EmptyBands emptyBands(const QWidget *area, const QList<const QWidget *> &parts) {
    QRect covered;
    for (const QWidget *part : parts)
        covered |= QRect(part->mapTo(area, QPoint(0, 0)), part->size());
    if (covered.isNull())
        return {area->height(), area->height()};
    return {covered.top(), area->height() - 1 - covered.bottom()};
}
