#include "replay/timeline/KindBreakdown.h"

#include "core/ActivityKinds.h"
#include "core/DesktopPalette.h"
#include "core/PopupPlacement.h"
#include "core/TimeTexts.h"
#include "model/AppModel.h"
#include "platform/FocusRing.h"
#include "replay/common/HoverCursorModifier.h"
#include "replay/common/ReplayAccessibility.h"
#include "replay/timeline/ReplayDescriptions.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora {

namespace {

QFont scaledFont(QFont font, double scale, QFont::Weight weight, bool monospacedDigits) {
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    // Qt 6.4 has no font features: the digits keep the font's own widths.
    (void)monospacedDigits;
    return font;
}

// A small filled circle, or a clear square of the same size.
class KindDot final : public QWidget {
public:
    KindDot(std::optional<QColor> color, QWidget *parent) : QWidget(parent), m_color(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!m_color)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(*m_color);
        p.drawEllipse(QRectF(rect()));
    }

private:
    std::optional<QColor> m_color;
};

constexpr int popupGap = 6;

} // namespace

QList<double> stackedBarPieceWidths(const QList<KindShare> &mix, double width) {
    QList<double> widths;
    for (const KindShare &s : mix)
        if (s.share > 0)
            widths.append(std::max(s.share * width - 1, 2.0));
    return widths;
}

QString stillCountText(qint64 count) {
    const qint64 n = std::max<qint64>(count, 0);
    return n == 1 ? QStringLiteral("1 still") : QStringLiteral("%1 stills").arg(n);
}

qint64 breakdownTotalCount(const QList<KindShare> &mix) {
    qint64 total = 0;
    for (const KindShare &s : mix)
        total += s.count;
    return total;
}

QString breakdownTotalAccessibilityText(const QList<KindShare> &mix) {
    const qint64 total = breakdownTotalCount(mix);
    return QStringLiteral("Total, %1, %2")
        .arg(stillCountText(total), aboutDuration(double(std::max<qint64>(total, 0)) * secondsPerStill));
}

QString breakdownRowIdentifier(const QString &kind) {
    return QStringLiteral("breakdown.row.") + kind.trimmed().toLower();
}

// ------------------------------------------------------------------ bar

KindStackedBar::KindStackedBar(int barHeight, QWidget *parent) : QWidget(parent), m_height(barHeight) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KindStackedBar::setMix(const QList<KindShare> &mix) {
    if (mix == m_mix)
        return;
    m_mix = mix;
    update();
}

void KindStackedBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const double h = height();
    capsule.addRoundedRect(QRectF(rect()), h / 2, h / 2);
    p.setClipPath(capsule);
    p.setPen(Qt::NoPen);
    const QList<double> widths = stackedBarPieceWidths(m_mix, width());
    double x = 0;
    qsizetype piece = 0;
    for (const KindShare &s : m_mix) {
        if (s.share <= 0)
            continue;
        p.setBrush(kindColor(s.kind));
        p.drawRect(QRectF(x, 0, widths[piece], h));
        x += widths[piece] + 1;
        ++piece;
    }
}

// ------------------------------------------------------------------ popup

KindBreakdown::KindBreakdown(const QList<KindShare> &mix, QWidget *parent)
    : PopoverWindow(parent) {
    setObjectName(QStringLiteral("breakdown.popover"));
    setAccessibleName(QStringLiteral("Breakdown"));
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(220);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Breakdown"), this);
    title->setFont(scaledFont(title->font(), 1.1, QFont::Bold, false));
    markSingleAccessibleElement(title, QAccessible::Heading);
    title->setAccessibleName(QStringLiteral("Breakdown"));
    m_column->addWidget(title);

    m_bar = new KindStackedBar(8, this);
    markDecorativeAccessibleElement(m_bar);
    m_column->addWidget(m_bar);

    auto *note = new QLabel(stillEstimateText(secondsPerStill), this);
    note->setObjectName(QStringLiteral("breakdown.estimateNote"));
    note->setWordWrap(true);
    note->setFont(scaledFont(note->font(), 0.8, QFont::Normal, false));
    note->setForegroundRole(QPalette::PlaceholderText);
    m_column->addWidget(note);

    showRows(mix);
}

void KindBreakdown::setMix(const QList<KindShare> &mix) {
    if (mix == m_mix)
        return;
    showRows(mix);
    adjustSize();
}

void KindBreakdown::showRows(const QList<KindShare> &mix) {
    m_mix = mix;
    m_bar->setMix(mix);
    // The rows are built anew: their cells' widths depend on every row.
    delete m_rows;
    m_counts.clear();
    m_rows = new QWidget(this);
    m_rows->setObjectName(QStringLiteral("breakdown.rows"));

    // One element per row, read as one; the cells line up in columns.
    struct Row {
        QString identifier, spoken, name, percent, count, time;
        std::optional<QColor> dot;
        bool total = false;
    };
    QList<Row> rows;
    for (const KindShare &s : mix)
        rows.append({breakdownRowIdentifier(s.kind), kindRowAccessibilityText(s.kind, s.count, s.share),
                     kindLabel(s.kind), percentText(s.share), stillCountText(s.count),
                     approximateDuration(double(std::max<qint64>(s.count, 0)) * secondsPerStill), kindColor(s.kind),
                     false});
    const qint64 total = breakdownTotalCount(mix);
    if (!mix.isEmpty())
        rows.append({QStringLiteral("breakdown.row.total"), breakdownTotalAccessibilityText(mix),
                     QStringLiteral("Total"), QStringLiteral("100%"), stillCountText(total),
                     approximateDuration(double(std::max<qint64>(total, 0)) * secondsPerStill), std::nullopt, true});

    auto *rowsLayout = new QVBoxLayout(m_rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(6);
    QList<QList<QLabel *>> columns(3);
    for (const Row &r : rows) {
        if (r.total) {
            auto *divider = new QFrame(m_rows);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Sunken);
            rowsLayout->addWidget(divider);
        }
        auto *element = new QWidget(m_rows);
        markSingleAccessibleElement(element, QAccessible::StaticText);
        element->setObjectName(r.identifier);
        element->setAccessibleName(r.spoken);
        const QFont font = scaledFont(this->font(), 1.0, r.total ? QFont::DemiBold : QFont::Normal, false);
        auto *line = new QHBoxLayout(element);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *nameCell = new QHBoxLayout;
        nameCell->setSpacing(6);
        nameCell->addWidget(new KindDot(r.dot, element));
        auto *name = new QLabel(r.name, element);
        name->setFont(font);
        nameCell->addWidget(name);
        line->addLayout(nameCell);
        line->addStretch(1);
        const QString texts[3] = {r.percent, r.count, r.time};
        for (int c = 0; c < 3; ++c) {
            auto *cell = new QLabel(texts[c], element);
            cell->setFont(scaledFont(font, 1.0, c == 2 && !r.total ? QFont::Medium : font.weight(), true));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The share in the secondary colour, the count fainter still.
            if (c == 0)
                cell->setForegroundRole(QPalette::PlaceholderText);
            else if (c == 1)
                m_counts.append(cell);
            line->addWidget(cell);
            columns[c].append(cell);
        }
        rowsLayout->addWidget(element);
    }
    for (const QList<QLabel *> &column : columns) {
        int widest = 0;
        for (QLabel *cell : column)
            widest = std::max(widest, cell->sizeHint().width());
        for (QLabel *cell : column)
            cell->setFixedWidth(widest);
    }
    // Between the bar and the estimate note.
    m_column->insertWidget(2, m_rows);
    colourCounts();
}

void KindBreakdown::colourCounts() {
    const QColor tertiary = tertiaryTextColor(palette());
    for (QLabel *count : std::as_const(m_counts)) {
        if (!count)
            continue;
        QPalette p = count->palette();
        p.setColor(QPalette::WindowText, tertiary);
        count->setPalette(p);
    }
}

void KindBreakdown::changeEvent(QEvent *event) {
    PopoverWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourCounts();
}

void KindBreakdown::closeEvent(QCloseEvent *event) {
    PopoverWindow::closeEvent(event);
    Q_EMIT closed();
}

// ------------------------------------------------------------------ chip

KindLegend::KindLegend(AppModel &model, QWidget *parent) : QAbstractButton(parent), m_model(&model) {
    // Marked before anything names it: naming a widget can make its
    // accessible interface, which is then kept.
    setAccessibleValueText(this, QString());
    setObjectName(QStringLiteral("replay.breakdownChip"));
    setAccessibleName(QStringLiteral("Breakdown"));
    setToolTip(QStringLiteral("Show breakdown"));
    new HoverCursorModifier(this, Qt::PointingHandCursor, model);
    setFocusPolicy(Qt::TabFocus);
    pressOnReturn(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_bar = new KindStackedBar(5, this);
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, &KindLegend::toggleBreakdown);
    connect(&model, &AppModel::showsBreakdownChanged, this, &KindLegend::followBreakdownFlag);
    connect(&model, &AppModel::showsSettingsChanged, this, [this] {
        if (m_model && m_model->showsSettings())
            m_model->setShowsBreakdown(false);
    });
    updateAccessibility();
}

KindLegend::~KindLegend() {
    if (m_popup) {
        disconnect(m_popup, nullptr, this, nullptr);
        delete m_popup.data();
    }
    if (m_model)
        m_model->setShowsBreakdown(false);
}

void KindLegend::setMix(const QList<KindShare> &mix) {
    if (mix == m_mix)
        return;
    // Only a mix that appears or goes changes the size (a line of text).
    const bool resizes = mix.isEmpty() != m_mix.isEmpty();
    m_mix = mix;
    m_bar->setMix(mix);
    updateAccessibility();
    if (resizes)
        updateGeometry();
    update();
    // An open breakdown shows the day as it is now; with nothing to show it closes.
    if (mix.isEmpty()) {
        if (m_model)
            m_model->setShowsBreakdown(false);
        dismissPopup();
    } else if (m_popup) {
        m_popup->setMix(mix);
        placePopup();
    }
}

QString KindLegend::topKindText() const {
    if (m_mix.isEmpty())
        return {};
    return shortKindLabel(m_mix.first().kind) + QLatin1Char(' ') + percentText(m_mix.first().share);
}

void KindLegend::toggleBreakdown() {
    if (!m_model)
        return;
    if (m_model->showsBreakdown()) {
        m_model->setShowsBreakdown(false);
        return;
    }
    m_model->closeSettings();
    m_model->setShowsBreakdown(true);
}

QSize KindLegend::sizeHint() const {
    QFont small = scaledFont(font(), 0.75, QFont::Medium, true);
    const int line = m_mix.isEmpty() ? 0 : QFontMetrics(small).height() + 4;
    return {64, 4 + 5 + line + 4};
}

void KindLegend::paintEvent(QPaintEvent *) {
    m_bar->setGeometry(4, 4, width() - 8, 5);
    QPainter p(this);
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()), focusRingRadius, palette());
    if (m_mix.isEmpty())
        return;
    const QFont small = scaledFont(font(), 0.75, QFont::Medium, true);
    p.setFont(small);
    const QFontMetrics metrics(small);
    const int baseline = 4 + 5 + 4 + metrics.ascent();
    const QString label = shortKindLabel(m_mix.first().kind);
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(4, baseline, label);
    p.setPen(tertiaryTextColor(palette()));
    p.drawText(4 + metrics.horizontalAdvance(label) + 3, baseline, percentText(m_mix.first().share));
}

void KindLegend::showEvent(QShowEvent *event) {
    QAbstractButton::showEvent(event);
    followBreakdownFlag();
}

void KindLegend::hideEvent(QHideEvent *event) {
    QAbstractButton::hideEvent(event);
    if (event->spontaneous())
        return;
    // The chip going away (the window closes, a day without a mix) closes the breakdown.
    dismissPopup();
    if (m_model)
        m_model->setShowsBreakdown(false);
}

void KindLegend::followBreakdownFlag() {
    updateAccessibility();
    if (m_model && m_model->showsBreakdown()) {
        if (isVisible())
            presentPopup();
    } else {
        dismissPopup();
    }
}

void KindLegend::presentPopup() {
    if (m_popup)
        return;
    auto *popup = new KindBreakdown(m_mix);
    popup->setAnchor(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    connect(popup, &KindBreakdown::closed, this, [this] {
        m_popup = nullptr;
        if (m_model)
            m_model->setShowsBreakdown(false);
    });
    m_popup = popup;
    popup->adjustSize();
    placePopup();
    popup->show();
}

void KindLegend::placePopup() {
    // Beside the chip, towards the slot list, within the window as it shows.
    const QRect wanted(mapToGlobal(QPoint(width() + popupGap, height() / 2 - m_popup->height() / 2)),
                       m_popup->size());
    m_popup->move(placedPopup(this, wanted).topLeft());
}

void KindLegend::dismissPopup() {
    if (!m_popup)
        return;
    KindBreakdown *popup = m_popup;
    m_popup = nullptr;
    disconnect(popup, nullptr, this, nullptr);
    popup->close();
}

void KindLegend::updateAccessibility() {
    const bool open = m_model && m_model->showsBreakdown();
    setAccessibleDescription(open ? QStringLiteral("Closes the breakdown.")
                                  : QStringLiteral("Shows time by kind for this day."));
    setAccessibleValueText(this, mostlyDescription(m_mix));
}

} // namespace velmora
