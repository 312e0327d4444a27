#pragma once

#include "core/TextContrast.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace velmora::testing {

// What shows behind a widget: the nearest one, itself included, that fills
// its background (a window always does, and so does a widget whose style
// sheet gives it one, the sheet's colour in its palette). A translucent one
// is taken over white, the worst case for light text.
inline QColor backgroundOf(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow() || w->testAttribute(Qt::WA_StyledBackground))
            return composited(w->palette().color(w->backgroundRole()), Qt::white);
    return Qt::white;
}

struct TextReading {
    QString where;
    double ratio;
};

inline TextReading readingOf(const QWidget *widget, const QString &text, QPalette::ColorRole ink,
                             const QColor &background) {
    const QColor drawn = composited(widget->palette().color(QPalette::Active, ink), background);
    return {(widget->objectName().isEmpty() ? QString() : widget->objectName() + ": ") + text,
            contrastRatio(drawn, background)};
}

// Every text that shows in `root` (labels, buttons with text, combo boxes,
// read-only fields), with the contrast its palette draws it at on what lies
// behind it. Texts of disabled controls are left out: they are meant to read
// as off.
inline QList<TextReading> textContrasts(QWidget *root) {
    QList<TextReading> readings;
    const auto shows = [root](QWidget *w) { return w->isVisibleTo(root) && w->isEnabled(); };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!shows(label) || label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            continue;
        label->ensurePolished();
        readings.append(readingOf(label, label->text(), label->foregroundRole(), backgroundOf(label)));
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        auto *tool = qobject_cast<QToolButton *>(button);
        if (!shows(button) || button->text().trimmed().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
            continue;
        button->ensurePolished();
        // A push button draws its own face; other buttons draw on what is behind them.
        auto *push = qobject_cast<QPushButton *>(button);
        const QColor background = push && !push->isFlat()
                                      ? composited(button->palette().color(QPalette::Active, QPalette::Button), Qt::white)
                                      : backgroundOf(button);
        readings.append(readingOf(button, button->text(), button->foregroundRole(), background));
    }
    for (QComboBox *box : root->findChildren<QComboBox *>()) {
        if (!shows(box) || box->currentText().isEmpty())
            continue;
        readings.append(readingOf(box, box->currentText(), QPalette::ButtonText,
                                  composited(box->palette().color(QPalette::Active, QPalette::Button), Qt::white)));
    }
    // Read-only fields (the folder) draw their text on their own field.
    for (QLineEdit *field : root->findChildren<QLineEdit *>()) {
        if (!field->isVisibleTo(root) || !field->isReadOnly() || field->text().isEmpty())
            continue;
        field->ensurePolished();
        readings.append(readingOf(field, field->text(), QPalette::Text,
                                  composited(field->palette().color(QPalette::Active, QPalette::Base), Qt::white)));
    }
    return readings;
}

} // namespace velmora::testing
