// The floor for probe-drive.sh: a plain Qt scroll area titled "Velmora" whose
// content paints only rows of text on two alternating bands (copied from
// pictures, as the slot list copies its rows' pictures), only where it is
// exposed. The wheel scrolls it as Qt does. ↑ and ↓ move it by about a slot
// row with an eased scroll (0.4 s, the next key retargeting it, as the Day
// Replay list's spring is), and repaint a block the size of a selected row's
// carousel, as a step of the Day Replay does. Whatever ui-probe measures on
// it is the cost of the toolkit, the X server and this machine alone.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>
#include <array>

namespace {

constexpr int rowHeight = 40;

class Rows : public QWidget {
public:
    Rows() {
        resize(2400, 80000);
        const std::array<QColor, 2> colours{QColor(230, 236, 245), QColor(245, 245, 245)};
        for (int i = 0; i < 2; ++i) {
            m_bands[i] = QImage(width(), rowHeight, QImage::Format_RGB32);
            m_bands[i].fill(colours[i]);
        }
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter p(this);
        const QRect exposed = event->rect();
        for (int y = exposed.top() / rowHeight * rowHeight; y <= exposed.bottom(); y += rowHeight) {
            const int row = y / rowHeight;
            p.drawImage(QPoint(0, y), m_bands[row % 2]);
            p.drawText(20, y + 26, QStringLiteral("Row %1, a line of text as a list shows it").arg(row));
        }
    }

private:
    std::array<QImage, 2> m_bands;
};

class Area : public QScrollArea {
public:
    Area() {
        // The slot list's place in the maximised 2560×1440 window: the day
        // timeline to its left, the toolbar above, the notes pane right.
        setViewportMargins(80, 75, 290, 0);
        m_scroll.setDuration(400);
        m_scroll.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_scroll, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
            QScrollArea::keyPressEvent(event);
            return;
        }
        constexpr int step = 8 * rowHeight;
        QScrollBar *bar = verticalScrollBar();
        const int from = m_scroll.state() == QAbstractAnimation::Running ? m_scroll.endValue().toInt() : bar->value();
        const int to = std::clamp(from + (event->key() == Qt::Key_Up ? -step : step), 0, bar->maximum());
        m_scroll.stop();
        m_scroll.setStartValue(bar->value());
        m_scroll.setEndValue(to);
        m_scroll.start();
        // The newly selected row's carousel: drawn again whole.
        widget()->update(QRect(0, bar->value() + 100, 2110, 1030));
    }

private:
    QVariantAnimation m_scroll;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    Area area;
    area.setWindowTitle(QStringLiteral("Velmora"));
    area.setWidget(new Rows);
    area.resize(1200, 800);
    area.show();
    // Room to move by a hundred steps either way, as a day of slots gives.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    return app.exec();
}
