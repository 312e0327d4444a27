#include "settings/ReadableText.h"

#include "core/TextContrast.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>
#include <optional>

namespace velmora {

namespace {

// The colour behind `widget`: that of the nearest widget, itself included,
// that fills its background (a window always does).
QColor backgroundBehind(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    return QApplication::palette().color(QPalette::Window);
}

// Keeps the text colour of one widget readable; recomputed whenever the
// palette it inherits changes. Owned by the widget.
class ReadableForeground : public QObject {
public:
    ReadableForeground(QWidget *widget, std::optional<QColor> accent)
        : QObject(widget), m_widget(widget), m_accent(accent) {
        widget->setForegroundRole(QPalette::WindowText);
        widget->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::ParentChange:
        case QEvent::Show:
            if (!m_applying)
                apply();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply() {
        m_applying = true;
        // The palette the widget has apart from our colour: its parent's.
        const QWidget *parent = m_widget->parentWidget();
        const QPalette inherited = parent ? parent->palette() : QApplication::palette(m_widget);
        // A line edit draws its text on its own field, even without a frame.
        const QColor background = qobject_cast<QLineEdit *>(m_widget) ? inherited.color(QPalette::Base)
            : parent                                                  ? backgroundBehind(parent)
                                                                      : inherited.color(QPalette::Window);
        QPalette palette = m_widget->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            const QColor ink = inherited.color(group, QPalette::WindowText);
            const QColor wanted = m_accent ? *m_accent : inherited.color(group, QPalette::PlaceholderText);
            const QColor readable = readableOn(wanted, background, ink);
            palette.setColor(group, QPalette::WindowText, readable);
            palette.setColor(group, QPalette::Text, readable);
        }
        // Disabled text keeps the desktop's own look of being disabled.
        palette.setColor(QPalette::Disabled, QPalette::WindowText, inherited.color(QPalette::Disabled, QPalette::WindowText));
        palette.setColor(QPalette::Disabled, QPalette::Text, inherited.color(QPalette::Disabled, QPalette::Text));
        m_widget->setPalette(palette);
        m_applying = false;
    }

    QWidget *m_widget;
    std::optional<QColor> m_accent;
    bool m_applying = false;
};

} // namespace

void makeSecondaryText(QWidget *widget) { new ReadableForeground(widget, std::nullopt); }

void makeAccentText(QWidget *widget, const QColor &accent) { new ReadableForeground(widget, accent); }

} // namespace velmora
