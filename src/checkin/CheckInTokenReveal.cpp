#include "checkin/CheckInTokenReveal.h"

#include "core/ScheduledAnimation.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Two passes of a box blur over each direction of a premultiplied image: a
// close enough Gaussian for a few pixels of a word coming into focus.
void boxBlur(QImage &image, int radius) {
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        std::vector<QRgb> line(static_cast<size_t>(length));
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> QRgb & {
                return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                                  : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
            };
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = at(i);
            int a = 0, r = 0, g = 0, b = 0;
            const int window = 2 * radius + 1;
            auto add = [&](int i, int sign) {
                if (i < 0 || i >= length)
                    return;
                const QRgb p = line[size_t(i)];
                a += sign * qAlpha(p);
                r += sign * qRed(p);
                g += sign * qGreen(p);
                b += sign * qBlue(p);
            };
            for (int i = -radius; i <= radius; ++i)
                add(i, 1);
            for (int i = 0; i < length; ++i) {
                at(i) = qRgba(r / window, g / window, b / window, a / window);
                add(i - radius, -1);
                add(i + radius + 1, 1);
            }
        }
    };
    for (int round = 0; round < 2; ++round) {
        pass(true);
        pass(false);
    }
}

} // namespace

CheckInTokenReveal::CheckInTokenReveal(Clock &clock, Scheduler &scheduler, const QString &title,
                                       bool reduceMotion, std::function<void()> finished, QWidget *parent)
    : QWidget(parent), m_clock(clock), m_scheduler(scheduler), m_title(title), m_words(splitWords(title)),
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
    m_places.clear();
    m_blurred.clear();
    setAccessibleName(title);
    updateGeometry();
    restart();
}

void CheckInTokenReveal::restart() {
    m_task.reset();
    m_wordSprings.clear();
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
    auto spring = std::make_unique<ScheduledAnimation>(m_clock, m_scheduler);
    // Each frame repaints the word that moved, not the line.
    connect(spring.get(), &ScheduledAnimation::valueChanged, this, [this, index] { update(wordArea(index)); });
    spring->start(0.0, 1.0, WordSpring::curve(), WordSpring::durationMs());
    m_wordSprings.push_back(std::move(spring));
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

CheckInTokenReveal::WordLook CheckInTokenReveal::wordLook(int index) const {
    if (m_reduceMotion)
        return {1, 0, 0};
    if (index < 0 || size_t(index) >= m_wordSprings.size())
        return {};
    // The spring may overshoot a little: the word never gets more than
    // opaque nor sharper than sharp, but rises a hair past its line.
    const double progress = m_wordSprings[size_t(index)]->value().toDouble();
    return {std::clamp(progress, 0.0, 1.0), std::max(0.0, hiddenBlur * (1 - progress)),
            hiddenOffset * (1 - progress)};
}

QSize CheckInTokenReveal::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(shownText()))), int(std::ceil(metrics.height()))};
}

void CheckInTokenReveal::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        m_places.clear();
        m_blurred.clear();
    }
    QWidget::changeEvent(event);
}

const std::vector<CheckInTokenReveal::WordPlace> &CheckInTokenReveal::places() {
    if (m_places.empty() && !m_words.isEmpty()) {
        const QFontMetricsF metrics(font());
        const int n = int(m_words.size());
        double x = 0;
        for (int i = 0; i < n; ++i) {
            QString text = i + 1 < n ? m_words[i] + QLatin1Char(' ') : m_words[i];
            const double advance = metrics.horizontalAdvance(text);
            m_places.push_back({std::move(text), x, advance});
            x += advance;
        }
    }
    return m_places;
}

QRect CheckInTokenReveal::wordArea(int index) {
    const std::vector<WordPlace> &all = places();
    if (index < 0 || size_t(index) >= all.size())
        return {};
    const WordPlace &place = all[size_t(index)];
    const int reach = int(std::ceil(hiddenBlur)) * 2 + 1;
    const int left = int(std::floor(place.x)) - reach;
    const int right = int(std::ceil(place.x + place.advance)) + reach;
    return {left, 0, right - left, height()};
}

const QImage &CheckInTokenReveal::blurredWord(int index, int radius, const QColor &ink) {
    if (m_blurred.size() != size_t(m_words.size()))
        m_blurred.assign(size_t(m_words.size()), {});
    BlurredWord &cached = m_blurred[size_t(index)];
    const qreal dpr = devicePixelRatioF();
    if (cached.radius == radius && cached.ink == ink.rgba() && cached.dpr == dpr)
        return cached.image;
    // The word drawn apart, then blurred.
    const WordPlace &place = places()[size_t(index)];
    const QFontMetricsF metrics(font());
    const int pad = radius * 2;
    QImage image(QSize(int(std::ceil(place.advance)) + 2 * pad, int(std::ceil(metrics.height())) + 2 * pad) * dpr,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter wp(&image);
        wp.setFont(font());
        wp.setPen(ink);
        wp.drawText(QPointF(pad, pad + metrics.ascent()), place.text);
    }
    boxBlur(image, int(std::lround(radius * dpr)));
    ++m_blurredWordsMade;
    cached = {radius, ink.rgba(), dpr, std::move(image)};
    return cached.image;
}

void CheckInTokenReveal::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setFont(font());
    const QFontMetricsF metrics(font());
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const QColor ink = palette().color(QPalette::WindowText);
    const std::vector<WordPlace> &all = places();
    for (int i = 0; i < int(all.size()); ++i) {
        const WordLook look = wordLook(i);
        if (look.opacity <= 0 || !event->region().intersects(wordArea(i)))
            continue;
        const WordPlace &place = all[size_t(i)];
        p.setOpacity(look.opacity);
        const int radius = int(std::lround(look.blur));
        if (radius <= 0) {
            p.setPen(ink);
            p.drawText(QPointF(place.x, baseline + look.offset), place.text);
        } else {
            const int pad = radius * 2;
            p.drawImage(QPointF(place.x - pad, baseline - metrics.ascent() - pad + look.offset),
                        blurredWord(i, radius, ink));
        }
    }
}

} // namespace velmora
