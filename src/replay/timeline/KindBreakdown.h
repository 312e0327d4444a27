#pragma once

#include "core/KindShare.h"
#include "platform/PopoverWindow.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velmora {

class AppModel;

// Each still stands for this long in the breakdown's estimates.
inline constexpr double secondsPerStill = 30;

// The widths of the bar's pieces in a bar `width` wide: one per share above
// 0, in the mix's order, share × width − 1 but at least 2 points.
QList<double> stackedBarPieceWidths(const QList<KindShare> &mix, double width);
// "1 still", "14 stills"; a negative count reads as 0.
QString stillCountText(qint64 count);
// The sum of the shares' counts.
qint64 breakdownTotalCount(const QList<KindShare> &mix);
// "Total, 22 stills, about 11 minutes".
QString breakdownTotalAccessibilityText(const QList<KindShare> &mix);
// "breakdown.row.coding": the kind trimmed and lower-cased.
QString breakdownRowIdentifier(const QString &kind);

// A thin capsule of the kinds' shares, each in its kind's colour, 1 point apart.
class KindStackedBar : public QWidget {
    Q_OBJECT
public:
    explicit KindStackedBar(int barHeight, QWidget *parent = nullptr);
    void setMix(const QList<KindShare> &mix);
    const QList<KindShare> &mix() const { return m_mix; }
    QSize sizeHint() const override { return {60, m_height}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<KindShare> m_mix;
    int m_height;
};

// The popup's content: "Breakdown", a taller bar, a row per kind (colour,
// name, percent, stills, estimated time), a total row and the estimate note.
// A popover window: a click outside it or Escape closes it.
class KindBreakdown : public PopoverWindow {
    Q_OBJECT
public:
    explicit KindBreakdown(const QList<KindShare> &mix, QWidget *parent = nullptr);

    // Shows another mix: the bar and the rows follow, the popup fits them.
    void setMix(const QList<KindShare> &mix);
    const QList<KindShare> &mix() const { return m_mix; }

Q_SIGNALS:
    // The popup closed itself: a click outside it, or Escape.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The counts' tertiary colour comes from the palette: a new one (the
    // desktop turning dark) gives it again.
    void changeEvent(QEvent *event) override;

private:
    void showRows(const QList<KindShare> &mix);
    void colourCounts();

    QList<KindShare> m_mix;
    QVBoxLayout *m_column = nullptr;
    KindStackedBar *m_bar = nullptr;
    QPointer<QWidget> m_rows;
    QList<QPointer<QLabel>> m_counts; // the rows' counts, in the tertiary colour
};

// The chip under the timeline strip: the day's bar and its leading kind with
// its percent. A click opens the breakdown popup beside it (closing the
// settings first) or closes it. The popup shows exactly while the chip is on
// screen and AppModel::showsBreakdown is true, and always shows the chip's
// current mix; the settings opening, the popup closing itself, the chip going
// away and an empty mix all make it false.
class KindLegend : public QAbstractButton {
    Q_OBJECT
public:
    explicit KindLegend(AppModel &model, QWidget *parent = nullptr);
    ~KindLegend() override;

    void setMix(const QList<KindShare> &mix);
    const QList<KindShare> &mix() const { return m_mix; }
    // The chip's action.
    void toggleBreakdown();
    // The popup while it shows.
    KindBreakdown *popup() const { return m_popup; }
    QString topKindText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void followBreakdownFlag();
    void presentPopup();
    void placePopup();
    void dismissPopup();
    void updateAccessibility();

    QPointer<AppModel> m_model;
    QList<KindShare> m_mix;
    KindStackedBar *m_bar;
    QPointer<KindBreakdown> m_popup;
};

} // namespace velmora
