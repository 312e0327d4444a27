// The floor for probe-drive.sh: a plain Qt scroll area titled "Velmora" whose
// content paints only rows of text on two alternating colours, only where it
// is exposed. Whatever ui-probe measures on it while the wheel drives it is
// the cost of the toolkit, the X server and this machine alone.

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

namespace {

class Rows : public QWidget {
public:
    Rows() { resize(2400, 40000); }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter p(this);
        constexpr int rowHeight = 40;
        const QRect exposed = event->rect();
        for (int y = exposed.top() / rowHeight * rowHeight; y <= exposed.bottom(); y += rowHeight) {
            const int row = y / rowHeight;
            p.fillRect(QRect(0, y, width(), rowHeight), row % 2 ? QColor(245, 245, 245) : QColor(230, 236, 245));
            p.drawText(20, y + 26, QStringLiteral("Row %1, a line of text as a list shows it").arg(row));
        }
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QScrollArea area;
    area.setWindowTitle(QStringLiteral("Velmora"));
    area.setWidget(new Rows);
    area.resize(1200, 800);
    area.show();
    return app.exec();
}
