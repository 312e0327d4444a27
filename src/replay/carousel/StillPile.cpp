#include "replay/carousel/StillPile.h"

#include "core/ActivityKinds.h"
#include "core/DayCalendar.h"
#include "core/TimeTexts.h"
#include "model/AppModel.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "replay/carousel/PileFrame.h"
#include "replay/carousel/StillThumb.h"
#include "replay/carousel/StillThumbCache.h"
#include "replay/common/ReplayMotion.h"
#include "replay/common/OnScreen.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {

namespace {

// Per whole offset 0, 1, 2, and 3 (where entering and leaving cards fade out).
constexpr std::array<double, 4> shiftPerWidth{0, 0.18, 0.34, 0.50};
constexpr std::array<double, 4> shiftPoints{0, 8, 12, 16};
constexpr std::array<double, 4> scales{1, 0.78, 0.62, 0.46};
constexpr std::array<double, 4> opacities{1, 0.78, 0.55, 0};
constexpr std::array<double, 4> shadowOpacities{0.28, 0.12, 0.12, 0.12};
constexpr std::array<double, 4> shadowRadii{14, 4, 4, 4};
constexpr std::array<double, 4> shadowYs{4, 1, 1, 1};
constexpr std::array<double, 4> borderOpacities{0.85, 0.45, 0.45, 0.45};

double lerpAt(const std::array<double, 4> &table, double distance) {
    const double d = std::clamp(distance, 0.0, 3.0);
    const int lo = std::min(2, static_cast<int>(std::floor(d)));
    const double f = d - lo;
    return table[lo] + (table[lo + 1] - table[lo]) * f;
}

constexpr double cornerRadius = 12;
// The badge's inset from the front card's corner, and the least room
// between it and the note capsule.
constexpr double badgeInset = 10;
constexpr double badgeGap = 6;

} // namespace

// The carousel proper: paints the cards' shadows under them, and speaks for
// the pile to assistive technology (label, value, adjust actions).
class StillPile::Carousel final : public QWidget {
public:
    explicit Carousel(StillPile *pile) : QWidget(pile), m_pile(pile) {}
    StillPile *pile() const { return m_pile; }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter p(this);
        // The cards as drawn off the main thread, when that picture fits;
        // else the shadows here and each card by itself. Over an opaque
        // backdrop nothing is painted under this widget: it fills it itself
        // where its picture does not.
        const bool usable = m_pile->framesUsable();
        const QImage &frame = m_pile->m_frames->frame();
        if (testAttribute(Qt::WA_OpaquePaintEvent) && !(usable && !frame.hasAlphaChannel()))
            p.fillRect(rect(), m_backdrop);
        if (usable) {
            // Rectangle by rectangle: under a clip of several pieces Qt
            // blends an image line by line, handing tall ones to worker
            // threads; within one rectangle it copies it at once.
            for (const QRect &piece : event->region()) {
                p.setClipRect(piece);
                p.drawImage(QPointF(0, 0), frame);
            }
            return;
        }
        for (const CardLook &card : m_pile->currentLook().cards)
            paintCardShadow(p, card);
    }
    void changeEvent(QEvent *event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            followBackdrop();
    }

public:
    const QColor &backdrop() const { return m_backdrop; }
    // Finds what Qt fills under this widget: the background of the nearest
    // ancestor that fills its own (or of the window), when that is one
    // opaque colour. Over it this widget paints opaquely.
    void followBackdrop() {
        QColor found;
        for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (w->testAttribute(Qt::WA_StyledBackground))
                break;
            const bool window = w->isWindow();
            if (!w->autoFillBackground() && !window)
                continue;
            if (window && (w->testAttribute(Qt::WA_TranslucentBackground) || w->testAttribute(Qt::WA_NoSystemBackground)))
                break;
            const QBrush brush = w->palette().brush(w->autoFillBackground() ? w->backgroundRole() : QPalette::Window);
            if (brush.style() == Qt::SolidPattern && brush.isOpaque())
                found = brush.color();
            break;
        }
        if (found == m_backdrop)
            return;
        m_backdrop = found;
        setAttribute(Qt::WA_OpaquePaintEvent, found.isValid());
        m_pile->requestFrame();
        update();
    }

private:
    StillPile *m_pile;
    QColor m_backdrop;
};

namespace {

class CarouselAccessible final : public QAccessibleWidget {
public:
    explicit CarouselAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Graphic) {}
    StillPile *pile() const { return qobject_cast<StillPile *>(widget()->parentWidget()); }
    // One element for the cards and the counter badge, whose label and
    // value say what they show; only the note field on the front card,
    // which takes typing, is an element of its own.
    QList<QAccessibleInterface *> shownChildren() const {
        QList<QAccessibleInterface *> out;
        QWidget *note = pile() ? pile()->noteField() : nullptr;
        if (note && !note->isHidden())
            if (QAccessibleInterface *i = QAccessible::queryAccessibleInterface(note))
                out << i;
        return out;
    }
    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface *child(int index) const override { return shownChildren().value(index); }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return int(shownChildren().indexOf(const_cast<QAccessibleInterface *>(child)));
    }
    QString text(QAccessible::Text t) const override {
        StillPile *p = pile();
        if (!p)
            return QAccessibleWidget::text(t);
        switch (t) {
        case QAccessible::Name:
            return StillPile::accessibleLabel(p->stills(), p->front());
        case QAccessible::Value:
            return StillPile::accessibleValue(p->stills(), p->front());
        case QAccessible::Description:
            return StillPile::accessibleHint(p->stills());
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString &name) override {
        if (StillPile *p = pile(); p && name == increaseAction())
            p->step(+1);
        else if (p && name == decreaseAction())
            p->step(-1);
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *carouselFactory(const QString &, QObject *object) {
    auto *w = qobject_cast<QWidget *>(object);
    if (w && w->objectName() == QStringLiteral("replay.stillCarousel") && qobject_cast<StillPile *>(w->parentWidget()))
        return new CarouselAccessible(w);
    return nullptr;
}

} // namespace

// ------------------------------------------------------------------ rules

QList<StillPile::Card> StillPile::cards(const QList<ReplayStill> &stills, qsizetype stillIndex) {
    QList<Card> out;
    if (stills.isEmpty())
        return out;
    const qsizetype front = std::clamp<qsizetype>(stillIndex, 0, stills.size() - 1);
    for (int offset = -2; offset <= 2; ++offset) {
        const qsizetype i = front + offset;
        if (i >= 0 && i < stills.size())
            out.append(Card{stills.at(i), offset});
    }
    return out;
}

StillPile::Placement StillPile::placement(double offset, double cw) {
    const double d = std::abs(offset);
    const double sign = offset < 0 ? -1 : 1;
    Placement p;
    p.shift = sign * (lerpAt(shiftPerWidth, d) * cw + lerpAt(shiftPoints, d));
    p.scale = lerpAt(scales, d);
    p.opacity = lerpAt(opacities, d);
    p.stacking = 10 - static_cast<int>(std::lround(std::min(d, 3.0)));
    p.shadowOpacity = lerpAt(shadowOpacities, d);
    p.shadowRadius = lerpAt(shadowRadii, d);
    p.shadowY = lerpAt(shadowYs, d);
    p.borderOpacity = lerpAt(borderOpacities, d);
    return p;
}

QRectF StillPile::cardRect(double width, double offset, double top) {
    const double cw = cardWidth(width);
    const double ch = cardHeight(width);
    const Placement p = placement(offset, cw);
    const QPointF centre(width / 2 + p.shift, top + ch / 2);
    const QSizeF size(cw * p.scale, ch * p.scale); // scaled about the card's centre
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

double StillPile::fanWidth(double width) {
    // The outer card's far edge lies (shift + half the scaled width) × cw +
    // points from the centre, with cw = 0.8 × the fan's width.
    const double perCard = shiftPerWidth[2] + scales[2] / 2;
    // Room to spare on either side for the outer card's shadow, and a point
    // as the cards are placed on whole pixels.
    const double spare = shadowRadii[2] + 1;
    return std::clamp((width / 2 - spare - shiftPoints[2]) / (0.8 * perCard), 0.0, std::max(0.0, width));
}

double StillPile::noteMaxWidth(double cardWidth, double badgeWidth) {
    double widest = noteMaxWidth(cardWidth);
    if (badgeWidth > 0) {
        const double capsule = cardWidth - 2 * (badgeInset + badgeWidth + badgeGap);
        widest = std::min(widest, capsule - 2 * SlotNoteField::horizontalPadding);
    }
    return std::max(SlotNoteField::minimumWidth, widest);
}

QString StillPile::accessibleLabel(const QList<ReplayStill> &stills, qsizetype stillIndex) {
    if (stills.isEmpty())
        return QStringLiteral("No stills");
    const qsizetype front = std::clamp<qsizetype>(stillIndex, 0, stills.size() - 1);
    return QStringLiteral("Still %1 of %2").arg(front + 1).arg(stills.size());
}

QString StillPile::accessibleValue(const QList<ReplayStill> &stills, qsizetype stillIndex) {
    if (stills.isEmpty())
        return {};
    const ReplayStill &still = stills.at(std::clamp<qsizetype>(stillIndex, 0, stills.size() - 1));
    const QString captured = QStringLiteral("Captured ") + shortTimeText(still.capturedAt);
    if (!still.kind)
        return captured + QStringLiteral(", desktop only");
    return captured + QStringLiteral(", ") + kindLabel(*still.kind);
}

QString StillPile::accessibleHint(const QList<ReplayStill> &stills) {
    return stills.size() >= 2 ? QStringLiteral("Adjust to see the previous or next still.") : QString();
}

QString StillPile::badgeText(qsizetype stillIndex, qsizetype count) {
    const qsizetype shown = std::clamp<qsizetype>(stillIndex, 0, std::max<qsizetype>(0, count - 1)) + 1;
    return QStringLiteral("%1/%2").arg(shown).arg(count);
}

// ------------------------------------------------------------------ widget

StillPile::StillPile(AppModel &model, DayReplaySession &session, StillThumbCache &cache, Scheduler &scheduler,
                     const Clock &clock, const ScreenScale *screen, std::function<bool()> reduceMotion,
                     SlotNoteField::Environment noteEnvironment, QWidget *parent)
    : QWidget(parent), m_model(&model), m_cache(cache), m_scheduler(scheduler), m_clock(clock), m_screen(screen),
      m_reduceMotion(std::move(reduceMotion)) {
    static const bool installed = [] {
        QAccessible::installFactory(carouselFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(QStringLiteral("Stills"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_carousel = new Carousel(this);
    m_carousel->setObjectName(QStringLiteral("replay.stillCarousel"));
    // A new picture repaints where it differs from the one on screen.
    m_frames = new PileFrames(cache.executor(), [this](const QRect &changed) { m_carousel->update(changed); }, this);
    m_carousel->setToolTip(QStringLiteral("Stills"));

    m_note = new SlotNoteField(model, session, scheduler, clock, Date(), Date(), 160, std::move(noteEnvironment),
                               m_carousel);
    m_note->hide();

    m_badge = new QLabel(m_carousel);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_badge->font();
    font.setPointSizeF(std::max(8.0, font.pointSizeF() * 0.85));
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::Monospace); // steady digits
    m_badge->setFont(font);
    m_badge->hide();
    setContrastIncreased(false);
}

StillPile::~StillPile() = default;

QWidget *StillPile::carousel() const { return m_carousel; }

qsizetype StillPile::front() const {
    return m_stills.isEmpty() ? 0 : std::clamp<qsizetype>(m_stillIndex, 0, m_stills.size() - 1);
}

qsizetype StillPile::indexOf(const QUuid &id) const {
    for (qsizetype i = 0; i < m_stills.size(); ++i)
        if (m_stills.at(i).id == id)
            return i;
    return -1;
}

QRect StillPile::carouselRect() const {
    // The carousel is as tall as its cards need, centred in a taller pile:
    // its picture covers no empty band above and below them.
    const int band = std::min(height(), heightForWidth(width()));
    return QRect(0, (height() - band) / 2, width(), band);
}

QRect StillPile::placedCardRect(double offset) const {
    // The cards are laid out for the fan's width, centred in the carousel;
    // their row is centred in the carousel's height, which leaves their
    // shadows room above and below.
    const double W = fanWidth(width());
    const double inset = (width() - W) / 2;
    const double top = std::floor(std::max(0.0, carouselRect().height() - cardHeight(W)) / 2);
    return cardRect(W, offset, top).translated(inset, 0).toAlignedRect();
}

int StillPile::thumbnailPixels() const { return thumbnailPixelSize(cardWidth(fanWidth(width())), m_screen); }

void StillPile::setStills(const QList<ReplayStill> &stills, qsizetype stillIndex) {
    // The same stills with another front is a step: the cards move there.
    // Another set (another slot or day, a still added or removed) is placed
    // at once, but for stills deleted in the replay spring's scope: what is
    // left moves to its new places.
    const auto sameIDs = [](const ReplayStill &a, const ReplayStill &b) { return a.id == b.id; };
    const bool sameStills = std::equal(stills.cbegin(), stills.cend(), m_stills.cbegin(), m_stills.cend(), sameIDs);
    if (sameStills && !stills.isEmpty()) {
        m_stills = stills;
        setStillIndex(stillIndex);
        return;
    }
    if (inReplaySpringScope() && !stills.isEmpty() && stills.size() < m_stills.size() && takenFrom(m_stills, stills)) {
        moveInReplaySpring(stills, stillIndex);
        return;
    }
    m_stills = stills;
    m_stillIndex = stillIndex;
    m_frame.reset();
    m_springRunning = false;
    m_shifts.clear();
    m_position = static_cast<double>(front());
    layoutCards();
}

bool StillPile::takenFrom(const QList<ReplayStill> &before, const QList<ReplayStill> &after) {
    // Every still of `after` is in `before`, in the same order.
    qsizetype at = 0;
    for (const ReplayStill &still : after) {
        while (at < before.size() && before.at(at).id != still.id)
            ++at;
        if (at == before.size())
            return false;
        ++at;
    }
    return true;
}

bool StillPile::inReplaySpringScope() const { return m_replaySpringScope && m_replaySpringScope() && isVisible(); }

double StillPile::drawnOffset(qsizetype index) const {
    const double offset = static_cast<double>(index) - m_position;
    const auto shift = m_shifts.constFind(m_stills.at(index).id);
    if (shift == m_shifts.cend())
        return offset;
    return offset + *shift * (1 - ReplaySpring::position(m_clock.monotonicSeconds() - m_shiftStart));
}

void StillPile::moveInReplaySpring(const QList<ReplayStill> &stills, qsizetype stillIndex) {
    // Each card that stays starts from where it is drawn now, whatever moved
    // it there; the cards then go to their places together.
    // The cards of stills taken out fade where they are drawn now.
    QSet<QUuid> staying;
    for (const ReplayStill &still : stills)
        staying.insert(still.id);
    const double now = m_clock.monotonicSeconds();
    QHash<QUuid, double> drawn;
    for (qsizetype i = 0; i < m_stills.size(); ++i) {
        const QUuid &id = m_stills.at(i).id;
        if (!m_cardViews.contains(id))
            continue;
        if (staying.contains(id)) {
            drawn.insert(id, drawnOffset(i));
            continue;
        }
        StillThumb *view = m_cardViews.take(id);
        view->setAttribute(Qt::WA_TransparentForMouseEvents); // clicks reach the cards under it
        m_leaving.insert(id, LeavingCard{view, drawnOffset(i), view->opacity(), now});
    }
    m_stills = stills;
    m_stillIndex = stillIndex;
    m_springRunning = false;
    m_position = static_cast<double>(front());
    m_shifts.clear();
    m_moving.clear();
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
        const qsizetype index = indexOf(it.key());
        if (index < 0)
            continue;
        m_shifts.insert(it.key(), it.value() - (static_cast<double>(index) - m_position));
        m_moving.insert(it.key());
    }
    for (const Card &card : cards(m_stills, front()))
        m_moving.insert(card.still.id);
    m_shiftStart = now;
    if (!m_frame)
        m_frame = m_scheduler.every(frameSeconds, this, [this] { frame(); });
    frame();
}

double StillPile::leavingOpacity(const LeavingCard &card) const {
    const double moved = std::clamp(ReplaySpring::position(m_clock.monotonicSeconds() - card.start), 0.0, 1.0);
    return card.opacity * (1 - moved);
}

const StillPile::LeavingCard *StillPile::leavingCard(const StillThumb *view) const {
    for (const LeavingCard &card : m_leaving)
        if (card.view == view)
            return &card;
    return nullptr;
}

void StillPile::dropLeavingCards(bool all) {
    for (auto it = m_leaving.begin(); it != m_leaving.end();) {
        if (all || leavingOpacity(*it) <= 0) {
            delete it->view;
            it = m_leaving.erase(it);
        } else {
            ++it;
        }
    }
}

void StillPile::setStillIndex(qsizetype stillIndex) {
    if (stillIndex == m_stillIndex)
        return;
    if (inReplaySpringScope() && !m_stills.isEmpty()) {
        moveInReplaySpring(m_stills, stillIndex);
        return;
    }
    const double from = m_position;
    m_stillIndex = stillIndex;
    const double target = static_cast<double>(front());
    if (from == target && !m_frame) {
        layoutCards();
        return;
    }
    // Under reduced motion, and out of sight, the cards go to their places at once.
    if ((m_reduceMotion && m_reduceMotion()) || !isVisible()) {
        m_frame.reset();
        m_springRunning = false;
        m_shifts.clear();
        m_position = target;
        layoutCards();
        return;
    }
    // The cards that move: those shown now and those of the new five
    // places. A long step (a wrap from the last still to the first) passes
    // over the stills between without showing, or loading, any of them.
    for (auto it = m_cardViews.cbegin(); it != m_cardViews.cend(); ++it)
        m_moving.insert(it.key());
    for (const Card &card : cards(m_stills, front()))
        m_moving.insert(card.still.id);
    startSpring(from);
}

void StillPile::setNoteSlot(Date day, Date slotStart) { m_note->setSlot(day, slotStart); }

void StillPile::setContrastIncreased(bool increased) {
    m_contrast = increased;
    m_note->setContrastIncreased(increased);
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,%1); border-radius: 8px;"
                                          " padding: 3px 8px; }")
                               .arg(increased ? 0.88 : 0.55));
    layoutCards();
}

void StillPile::step(int direction) {
    if (m_onStep && direction != 0)
        m_onStep(direction < 0 ? -1 : 1);
}

int StillPile::heightForWidth(int width) const {
    // The cards laid out for this width (narrowed so the side cards end
    // inside, never cut), with room for the front card's shadow above and
    // below: however wide, no empty band beside them. A carousel narrower
    // than its smallest card keeps the card's height.
    const double room = 2 * (shadowRadii[0] + shadowYs[0]);
    return static_cast<int>(std::lround(cardHeight(fanWidth(width)) + room));
}

QSize StillPile::sizeHint() const { return QSize(640, heightForWidth(640)); }

void StillPile::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutCards();
}

// ------------------------------------------------------------------ spring

namespace {

struct SpringState {
    double x, v;
};

// A damped spring of the given response (period) and damping fraction,
// from displacement x0 and velocity v0, after t seconds.
SpringState springAt(double x0, double v0, double t) {
    const double w0 = 2 * M_PI / StillPile::springResponse;
    const double z = StillPile::springDamping;
    const double wd = w0 * std::sqrt(1 - z * z);
    const double decay = std::exp(-z * w0 * t);
    const double b = (v0 + z * w0 * x0) / wd;
    const double x = decay * (x0 * std::cos(wd * t) + b * std::sin(wd * t));
    const double v = decay * ((b * wd - z * w0 * x0) * std::cos(wd * t) - (x0 * wd + z * w0 * b) * std::sin(wd * t));
    return {x, v};
}

} // namespace

void StillPile::startSpring(double from) {
    const double target = static_cast<double>(front());
    double velocity = 0;
    if (m_springRunning) {
        const SpringState now = springAt(m_springFrom, m_springVelocity, m_clock.monotonicSeconds() - m_springStart);
        velocity = now.v;
    }
    m_springFrom = from - target;
    m_springVelocity = velocity;
    m_springStart = m_clock.monotonicSeconds();
    m_springRunning = true;
    if (!m_frame)
        m_frame = m_scheduler.every(frameSeconds, this, [this] { frame(); });
    frame();
}

void StillPile::frame() {
    if (m_springRunning) {
        const double target = static_cast<double>(front());
        const SpringState s = springAt(m_springFrom, m_springVelocity, m_clock.monotonicSeconds() - m_springStart);
        if (std::abs(s.x) < 0.001 && std::abs(s.v) < 0.01) {
            m_position = target;
            m_springRunning = false;
        } else {
            m_position = target + s.x;
        }
    }
    if (!m_shifts.isEmpty() && m_clock.monotonicSeconds() - m_shiftStart >= ReplaySpring::settleSeconds())
        m_shifts.clear();
    dropLeavingCards(false);
    if (!m_springRunning && m_shifts.isEmpty() && m_leaving.isEmpty())
        m_frame.reset();
    layoutCards();
}

// ------------------------------------------------------------------ layout

void StillPile::layoutCards() {
    // The cards are laid out for the fan's width, centred in the carousel.
    const double W = fanWidth(width());
    const double inset = (width() - W) / 2;
    const double cw = cardWidth(W);
    const double ch = cardHeight(W);
    const QRect area = carouselRect();
    const double top = std::floor(std::max(0.0, area.height() - ch) / 2);
    m_carousel->setGeometry(area);
    const int pixels = thumbnailPixels();

    // The cards on screen: the five places, and while moving the moving
    // cards within three places of the drawn front (where they have faded out).
    if (!m_frame) {
        m_moving.clear();
        dropLeavingCards(true);
    }
    QList<std::pair<qsizetype, double>> shown; // index, offset from the drawn front
    for (qsizetype i = 0; i < m_stills.size(); ++i) {
        const double offset = drawnOffset(i);
        const bool inPlace = std::abs(static_cast<double>(i - front())) <= 2;
        if (m_frame ? std::abs(offset) < 3 && m_moving.contains(m_stills.at(i).id) : inPlace)
            shown.append({i, offset});
    }
    QHash<QUuid, StillThumb *> keep;
    for (const auto &[index, offset] : shown) {
        const ReplayStill &still = m_stills.at(index);
        StillThumb *view = m_cardViews.take(still.id);
        if (!view) {
            view = new StillThumb(m_cache, m_carousel);
            view->setNearView(m_nearView);
            view->setDrawnElsewhere([this] { return framesUsable(); });
            connect(view, &StillThumb::imageChanged, this, &StillPile::requestFrame);
            view->installEventFilter(this);
            view->setCursor(Qt::PointingHandCursor);
        }
        keep.insert(still.id, view);
        const Placement place = placement(offset, cw);
        view->setGeometry(placedCardRect(offset));
        view->setCornerRadius(cornerRadius * place.scale);
        QColor border(255, 255, 255);
        border.setAlphaF(place.borderOpacity);
        view->setBorder(border, 1);
        view->setOpacity(place.opacity);
        // One size for every place of the fan, so a step loads nothing.
        view->setSource(still.fileName, pixels);
        view->setCursor(index == front() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        view->show();
    }
    for (StillThumb *gone : std::as_const(m_cardViews))
        delete gone;
    m_cardViews = keep;

    // Stacking: nearer the front above; the note field and the badge on top.
    std::sort(shown.begin(), shown.end(),
              [](const auto &a, const auto &b) { return std::abs(a.second) > std::abs(b.second); });
    for (const auto &entry : shown)
        m_cardViews.value(m_stills.at(entry.first).id)->raise();
    // Fading cards under all of them: what stays is never veiled by what goes.
    for (const LeavingCard &card : std::as_const(m_leaving)) {
        const Placement place = placement(card.offset, cw);
        card.view->setGeometry(placedCardRect(card.offset));
        card.view->setCornerRadius(cornerRadius * place.scale);
        card.view->setOpacity(leavingOpacity(card));
        card.view->lower();
    }

    const bool badged = m_stills.size() >= 2;
    if (badged) {
        m_badge->setText(badgeText(m_stillIndex, m_stills.size()));
        m_badge->adjustSize();
        const QSize b = m_badge->size();
        // The carousel's bottom-trailing corner, moved in by the side cards'
        // overhang so that it sits in the front card's corner.
        const double x = inset + W - badgeInset - b.width() - (W - cw) / 2;
        const double y = top + ch - badgeInset - b.height();
        m_badge->move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        m_badge->show();
        m_badge->raise();
    } else {
        m_badge->hide();
    }

    if (m_stills.isEmpty()) {
        m_note->hide();
    } else {
        m_note->setMaxWidth(noteMaxWidth(cw, badged ? m_badge->width() : 0));
        const QRectF frontRect = cardRect(W, drawnOffset(front()), top).translated(inset, 0);
        // The capsule is placed; the field's widget reaches around it for its shadow.
        const QSize size = m_note->sizeHint().shrunkBy(SlotNoteField::shadowMargins());
        int x = static_cast<int>(std::lround(frontRect.center().x() - size.width() / 2.0));
        // A card too small for the narrowed capsule beside the badge: moved
        // left of it rather than under it.
        if (badged)
            x = std::min(x, m_badge->x() - static_cast<int>(badgeGap) - size.width());
        m_note->setGeometry(SlotNoteField::geometryForCapsule(
            QRect(x, static_cast<int>(std::lround(frontRect.bottom() - 8 - size.height())), size.width(), size.height())));
        m_note->show();
        m_note->raise();
        m_badge->raise();
    }

    m_carousel->setAccessibleName(accessibleLabel(m_stills, m_stillIndex));
    m_carousel->setAccessibleDescription(accessibleHint(m_stills));
    // A usable picture is already on screen; the new one repaints when it
    // comes (see PileFrames).
    if (!framesUsable())
        m_carousel->update();
    requestFrame();
}

// ------------------------------------------------------------------ picture

PileLook StillPile::currentLook() const {
    PileLook look;
    look.size = m_carousel->size();
    look.devicePixelRatio = m_carousel->devicePixelRatioF();
    look.backdrop = m_carousel->backdrop();
    const double cw = cardWidth(fanWidth(width()));
    // In stacking order: the carousel's children, farthest card first.
    for (QObject *child : m_carousel->children()) {
        auto *view = qobject_cast<StillThumb *>(child);
        if (!view || view->isHidden())
            continue;
        double offset = 0;
        if (const qsizetype index = indexOf(m_cardViews.key(view)); index >= 0)
            offset = drawnOffset(index);
        else if (const LeavingCard *leaving = leavingCard(view))
            offset = leaving->offset;
        else
            continue;
        const Placement place = placement(offset, cw);
        CardLook card = view->look(QRectF(view->geometry()));
        card.shadowOpacity = place.shadowOpacity;
        card.shadowRadius = place.shadowRadius;
        card.shadowY = place.shadowY;
        card.shadowCorner = cornerRadius * place.scale;
        look.cards.append(card);
    }
    return look;
}

bool StillPile::framesUsable() const {
    const QImage &frame = m_frames->frame();
    return !frame.isNull() && frame.size() == (QSizeF(m_carousel->size()) * m_carousel->devicePixelRatioF()).toSize();
}

void StillPile::requestFrame() {
    if (isOnScreen(*this) && m_nearView && m_inView)
        m_frames->request(currentLook());
}

void StillPile::setNearView(bool near) {
    if (near == m_nearView)
        return;
    m_nearView = near;
    // Cards out of view keep no thumbnails either: a row's five are a few
    // MiB, and the list keeps rows a viewport beyond what it shows.
    for (StillThumb *card : std::as_const(m_cardViews))
        card->setNearView(near);
    if (near)
        requestFrame();
    else
        m_frames->clear();
}

void StillPile::setInView(bool inView) {
    if (inView == m_inView)
        return;
    m_inView = inView;
    // A picture is the carousel's whole size (several MiB at a large
    // window's scale): only the rows being looked at keep one. Until it is
    // drawn again the cards draw themselves from their thumbnails.
    if (inView) {
        requestFrame();
    } else {
        m_frames->clear();
        m_carousel->update();
    }
}

void StillPile::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A minimised window's widgets stay visible; whether they are shown
    // again when it is restored depends on the order in which the window
    // system says so. Its change of state says it for certain.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    m_carousel->followBackdrop();
    requestFrame();
}

void StillPile::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // A hidden row keeps no picture: it is drawn again when it shows.
    m_frames->clear();
}

bool StillPile::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange && isOnScreen(*this)) {
        for (StillThumb *card : std::as_const(m_cardViews))
            card->loadWhenOnScreen();
        requestFrame();
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        for (auto it = m_cardViews.cbegin(); it != m_cardViews.cend(); ++it) {
            if (it.value() != watched || mouse->button() != Qt::LeftButton)
                continue;
            const qsizetype offset = indexOf(it.key()) - front();
            if (offset != 0) {
                step(offset < 0 ? -1 : 1); // two places away still steps once
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
