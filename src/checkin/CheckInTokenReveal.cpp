#include "checkin/CheckInTokenReveal.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

namespace velmora {

CheckInTokenReveal::CheckInTokenReveal(Scheduler &scheduler, const QString &title, bool reduceMotion,
                                       std::function<void()> finished, QWidget *parent)
    : QWidget(parent), m_scheduler(scheduler), m_title(title), m_words(splitWords(title)),
      m_reduceMotion(reduceMotion), m_finished(std::move(finished)) {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    setFont(font);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restart();
}

CheckInTokenReveal::~CheckInTokenReveal() = default;

QStringList CheckInTokenReveal::splitWords(const QString &title) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return title.split(whitespace, Qt::SkipEmptyParts);
}

void CheckInTokenReveal::setTitle(const QString &title) {
    if (title == m_title)
        return;
    m_title = title;
    m_words = splitWords(title);
    setAccessibleName(title);
    updateGeometry();
    restart();
}

void CheckInTokenReveal::restart() {
    m_task.reset();
    const int n = int(m_words.size());
    m_visibleTokens = m_reduceMotion ? n : 0;
    update();
    if (m_reduceMotion) {
        // Everything shows at once, and the question is done at once; the
        // call comes on the next turn so the caller has finished building.
        m_task = m_scheduler.after(0, this, [this] { finish(); });
        return;
    }
    if (n == 0) {
        m_task = m_scheduler.after(finalPause, this, [this] { finish(); });
        return;
    }
    step(0);
}

void CheckInTokenReveal::step(int index) {
    m_visibleTokens = index + 1;
    update();
    const bool last = index + 1 >= m_words.size();
    m_task = m_scheduler.after(wordStep, this, [this, index, last] {
        if (!last) {
            step(index + 1);
            return;
        }
        m_task = m_scheduler.after(finalPause, this, [this] { finish(); });
    });
}

void CheckInTokenReveal::finish() {
    m_task.reset();
    if (auto finished = m_finished)
        finished();
}

QSize CheckInTokenReveal::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(shownText()))), int(std::ceil(metrics.height()))};
}

void CheckInTokenReveal::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(font());
    const QFontMetricsF metrics(font());
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    double x = 0;
    const int n = int(m_words.size());
    for (int i = 0; i < n; ++i) {
        const QString word = i + 1 < n ? m_words[i] + QLatin1Char(' ') : m_words[i];
        if (i < m_visibleTokens) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QPointF(x, baseline), word);
        }
        x += metrics.horizontalAdvance(word);
    }
}

} // namespace velmora
