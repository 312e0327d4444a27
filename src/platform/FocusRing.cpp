#include "platform/FocusRing.h"

#include "platform/RowBands.h"

#include <QAbstractButton>
#include <algorithm>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

namespace velmora {

void paintFocusRing(QPainter &painter, const QRectF &bounds, double radius, const QPalette &palette,
                    bool increasedContrast, double opacity) {
    if (opacity <= 0)
        return;
    const double width = increasedContrast ? focusRingContrastWidth : focusRingWidth;
    const QRectF ring = bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    if (ring.width() <= 0 || ring.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.color(QPalette::Highlight), width));
    const double r = std::clamp(radius - width / 2, 0.0, std::min(ring.width(), ring.height()) / 2);
    paintInRowBands(painter, bounds, [&] { painter.drawRoundedRect(ring, r, r); });
    painter.restore();
}

namespace {

bool isPressKey(const QKeyEvent &key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Lives as a child of the control it serves.
class KeyboardManners : public QObject {
public:
    KeyboardManners(QWidget *control, bool ring, double radius)
        : QObject(control), m_control(control), m_ring(ring), m_radius(radius) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_control)
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            if (!m_ring || !m_control->hasFocus())
                return false;
            // The control paints itself first; the ring goes on top.
            static_cast<QObject *>(m_control)->event(event);
            {
                QPainter painter(m_control);
                paintFocusRing(painter, QRectF(m_control->rect()), m_radius, m_control->palette());
            }
            return true;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (m_ring)
                m_control->update();
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto *button = qobject_cast<QAbstractButton *>(m_control);
            auto &key = static_cast<QKeyEvent &>(*event);
            if (!button || !button->isEnabled() || !isPressKey(key))
                return false;
            if (event->type() == QEvent::ShortcutOverride) {
                // The focused button takes the key before a window's own
                // Return (a default action) does, as in a dialog.
                key.accept();
                return true;
            }
            if (!key.isAutoRepeat())
                button->click();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget *m_control;
    bool m_ring;
    double m_radius;
};

} // namespace

void markKeyboardFocus(QWidget *control, double radius) { new KeyboardManners(control, true, radius); }

void pressOnReturn(QAbstractButton *button) { new KeyboardManners(button, false, 0); }

} // namespace velmora
