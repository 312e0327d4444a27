#include "replay/slotlist/RecapSlotRow.h"

#include "replay/common/ReplayAccessibility.h"
#include "replay/slotlist/SlotAppIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora {

namespace {

class PlaceholderCarousel final : public SlotCarousel {
public:
    using SlotCarousel::SlotCarousel;
    void setStills(const QList<ReplayStill> &stills, qsizetype front, Date, Date) override {
        m_text = stills.isEmpty() ? QString()
                                  : QStringLiteral("Still %1 of %2").arg(front + 1).arg(stills.size());
        setAccessibleName(m_text);
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width / 2; }
    QSize sizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(128, 128, 128, 90));
        p.setBrush(QColor(128, 128, 128, 30));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

void makeMonospacedDigits(QLabel *label, double pointScale, QFont::Weight weight) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * pointScale);
    font.setWeight(weight);
    label->setFont(font);
}

void setTransparentForMouse(QWidget *widget, bool transparent) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

} // namespace

SlotCarouselFactory placeholderCarouselFactory() {
    return [](QWidget *parent) -> SlotCarousel * { return new PlaceholderCarousel(parent); };
}

bool sameSlotContent(const ReplaySegment &x, const ReplaySegment &y) {
    if (x.id != y.id || x.title != y.title || x.detail != y.detail || x.timeLabel != y.timeLabel || x.apps != y.apps)
        return false;
    if (x.stills.size() != y.stills.size())
        return false;
    for (qsizetype i = 0; i < x.stills.size(); ++i)
        if (x.stills[i].id != y.stills[i].id)
            return false;
    return true;
}

bool sameRowContent(const RecapSlotRowInput &a, const RecapSlotRowInput &b) {
    return sameSlotContent(a.segment, b.segment) && a.selected == b.selected && a.stillIndex == b.stillIndex &&
           a.interactionsEnabled == b.interactionsEnabled;
}

RecapSlotRow::RecapSlotRow(SlotCarouselFactory carouselFactory, QWidget *parent)
    : QWidget(parent), m_carouselFactory(std::move(carouselFactory)) {
    installReplayAccessibility();
    setObjectName(QStringLiteral("replay.slot"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 10, 8, 10);
    m_layout->setSpacing(8);

    m_header = new RecapSlotHeader(this);
    m_header->setObjectName(QStringLiteral("replay.slotHeader"));
    connect(m_header, &RecapSlotHeader::selectRequested, this, &RecapSlotRow::selectRequested);
    m_headerLayout = new QHBoxLayout(m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(10);

    m_time = new QLabel(m_header);
    makeMonospacedDigits(m_time, 0.85, QFont::DemiBold);
    m_time->setForegroundRole(QPalette::PlaceholderText);
    m_icons = new QWidget(m_header);
    m_iconsLayout = new QHBoxLayout(m_icons);
    m_iconsLayout->setContentsMargins(0, 0, 0, 0);
    m_iconsLayout->setSpacing(5);
    m_title = new QLabel(m_header);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setMinimumWidth(0);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_detail = new QLabel(m_header);
    makeMonospacedDigits(m_detail, 0.85, QFont::Normal);
    m_detail->setForegroundRole(QPalette::PlaceholderText);

    m_headerLayout->addWidget(m_time);
    m_headerLayout->addWidget(m_icons);
    m_headerLayout->addWidget(m_title, 1);
    m_headerLayout->addSpacing(8);
    m_headerLayout->addWidget(m_detail);
    m_layout->addWidget(m_header);
}

qsizetype RecapSlotRow::frontIndex() const {
    const qsizetype count = m_input.segment.stills.size();
    if (count == 0)
        return 0;
    return std::clamp<qsizetype>(m_input.stillIndex, 0, count - 1);
}

bool RecapSlotRow::setInput(const RecapSlotRowInput &input) {
    if (m_hasInput && sameRowContent(m_input, input))
        return false;
    // The selection, the still in front and whether the row takes clicks
    // draw nothing of the row itself: only the carousel moves its stills.
    const bool sameSlot = m_hasInput && sameSlotContent(m_input.segment, input.segment);
    m_input = input;
    m_hasInput = true;
    if (sameSlot)
        applyState();
    else
        rebuild();
    return true;
}

void RecapSlotRow::rebuild() {
    ++m_redraws;
    const ReplaySegment &segment = m_input.segment;
    QStringList spoken;

    m_time->setText(segment.timeLabel);
    spoken.append(segment.timeLabel);

    while (QLayoutItem *item = m_iconsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const qsizetype shown = std::min<qsizetype>(segment.apps.size(), maxAppIcons);
    for (qsizetype i = 0; i < shown; ++i) {
        const ReplayApp &app = segment.apps[i];
        const std::optional<QIcon> icon = slotAppIcon(app.name, app.bundleID);
        if (!icon)
            continue; // an app without an icon takes no place
        auto *label = new QLabel(m_icons);
        label->setPixmap(icon->pixmap(QSize(18, 18), devicePixelRatioF()));
        label->setFixedSize(18, 18);
        label->setScaledContents(true);
        label->setToolTip(app.name);
        label->setAccessibleName(app.name);
        m_iconsLayout->addWidget(label);
        spoken.append(app.name);
    }
    m_icons->setVisible(m_iconsLayout->count() > 0);

    const QString title = segment.title.isEmpty() ? QStringLiteral("Activity") : segment.title;
    m_title->setText(title);
    spoken.append(title);
    m_detail->setText(segment.detail);
    m_detail->setVisible(!segment.detail.isEmpty());
    if (!segment.detail.isEmpty())
        spoken.append(segment.detail);

    m_header->setCombinedText(spoken.join(QStringLiteral(", ")));
    m_header->setAccessibleName(m_header->combinedText());
    setAccessibleName(title);

    if (segment.stills.isEmpty()) {
        delete m_carousel;
        m_carousel = nullptr;
    } else {
        if (!m_carousel) {
            m_carousel = m_carouselFactory(this);
            m_carousel->setObjectName(QStringLiteral("replay.stillCarousel"));
            connect(m_carousel, &SlotCarousel::stepRequested, this, &RecapSlotRow::carouselStepped);
            QSizePolicy policy = m_carousel->sizePolicy();
            policy.setHorizontalPolicy(QSizePolicy::Expanding);
            m_carousel->setSizePolicy(policy);
            m_carousel->setMaximumWidth(m_carouselWidth);
            // Not aligned: the layout then gives it the whole width it may
            // have (centred), not its size hint's.
            m_layout->addWidget(m_carousel);
            m_carousel->setNearView(m_nearView);
            m_carousel->setInView(m_inView);
        }
    }
    applyState();
    update();
}

void RecapSlotRow::setCarouselWidth(int width) {
    m_carouselWidth = std::max(1, width);
    if (m_carousel)
        m_carousel->setMaximumWidth(m_carouselWidth);
}

void RecapSlotRow::applyState() {
    m_header->setSelected(m_input.selected);
    if (m_carousel)
        m_carousel->setStills(m_input.segment.stills, frontIndex(), m_input.segment.start, m_input.segment.start);
    applyInteractions();
}

void RecapSlotRow::setNearView(bool near) {
    if (near == m_nearView)
        return;
    m_nearView = near;
    if (m_carousel)
        m_carousel->setNearView(near);
}

void RecapSlotRow::setInView(bool inView) {
    if (inView == m_inView)
        return;
    m_inView = inView;
    if (m_carousel)
        m_carousel->setInView(inView);
}

void RecapSlotRow::carouselStepped(int step) {
    const qsizetype count = m_input.segment.stills.size();
    if (count == 0)
        return;
    Q_EMIT stepRequested(std::clamp<qsizetype>(frontIndex() + step, 0, count - 1));
}

void RecapSlotRow::applyInteractions() { setTransparentForMouse(this, !m_input.interactionsEnabled); }

void RecapSlotRow::mousePressEvent(QMouseEvent *event) {
    // Taken, so the release comes here too.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void RecapSlotRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

bool RecapSlotRow::event(QEvent *event) {
    // Widgets the carousel adds later take clicks only when the row does.
    if (event->type() == QEvent::ChildAdded && m_hasInput && !m_input.interactionsEnabled)
        applyInteractions();
    return QWidget::event(event);
}

} // namespace velmora
