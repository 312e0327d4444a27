#pragma once

#include "platform/Date.h"
#include "replay/session/ReplayRecords.h"

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace velmora {

// The still carousel under a slot row's header: the slot's stills with the
// front one first and the slot's note field on it. The list makes one for
// every row that has stills.
class SlotCarousel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setStills(const QList<ReplayStill> &stills, qsizetype front, Date noteDay, Date noteSlotStart) = 0;
    // Gives the keyboard to the slot's note field, when the carousel has one.
    virtual void focusNote() {}
    // Whether the row is in or near the list's visible part: only then is it
    // worth keeping pictures ready.
    virtual void setNearView(bool near) { Q_UNUSED(near); }
    // Whether the row is in the list's visible part or about to scroll in:
    // only then is a picture of the whole carousel worth keeping.
    virtual void setInView(bool inView) { Q_UNUSED(inView); }

Q_SIGNALS:
    // The user stepped the carousel by -1 or +1.
    void stepRequested(int step);
};

using SlotCarouselFactory = std::function<SlotCarousel *(QWidget *parent)>;
// A plain frame, half as high as it is wide, naming the front still.
SlotCarouselFactory placeholderCarouselFactory();

// What a slot row shows.
struct RecapSlotRowInput {
    ReplaySegment segment;
    bool selected = false;
    qsizetype stillIndex = 0; // the still in front when selected; clamped by the row
    bool interactionsEnabled = true;
};

// Whether a row must be redrawn: the slot's id, title, detail, time, apps and
// the ids of its stills in order (a pruned and an added still together are a
// change, though their number stays), then the selection, the still index and
// whether the row takes clicks. The stills' other fields are left out.
bool sameRowContent(const RecapSlotRowInput &a, const RecapSlotRowInput &b);
// The slot's part of that: all but the selection, still index and clicks.
bool sameSlotContent(const ReplaySegment &a, const ReplaySegment &b);

// The header line of a slot row; one accessible element (see RecapSlotRow).
class RecapSlotHeader : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    // The header's texts read together: time, app names, title, detail.
    QString combinedText() const { return m_combinedText; }
    void setCombinedText(const QString &text) { m_combinedText = text; }

Q_SIGNALS:
    // The "Select slot" accessibility action.
    void selectRequested();

private:
    bool m_selected = false;
    QString m_combinedText;
};

// One slot of the Day Replay list: a header (time range, up to six app icons,
// title, detail) and, when the slot has stills, the still carousel. It keeps
// nothing of its own and redraws only when `sameRowContent` says the input
// changed. Carousel steps come out as absolute still indexes clamped to the
// slot's stills; the header's "Select slot" action asks to reveal the slot;
// a click on the row asks to select it.
class RecapSlotRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxAppIcons = 6;

    explicit RecapSlotRow(SlotCarouselFactory carouselFactory = placeholderCarouselFactory(), QWidget *parent = nullptr);

    // Takes a new input; false (and nothing redrawn) when it shows the same.
    bool setInput(const RecapSlotRowInput &input);
    const RecapSlotRowInput &input() const { return m_input; }
    QUuid segmentID() const { return m_input.segment.id; }
    // The still in front: the index clamped to the slot's stills.
    qsizetype frontIndex() const;

    // The widest the carousel gets (centred): the list narrows it where the
    // row would be too tall to show whole.
    void setCarouselWidth(int width);
    RecapSlotHeader *header() const { return m_header; }
    SlotCarousel *carousel() const { return m_carousel; }
    // How many times the row was redrawn (for the list's tests and benchmark).
    int redrawCount() const { return m_redraws; }
    void setNearView(bool near);
    bool isNearView() const { return m_nearView; }
    void setInView(bool inView);
    bool isInView() const { return m_inView; }

Q_SIGNALS:
    void stepRequested(qsizetype stillIndex);
    void selectRequested();
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuild();
    // What the selection, the still index and clicks change: the header's
    // selected state, the carousel's front still, mouse transparency.
    void applyState();
    void carouselStepped(int step);
    void applyInteractions();

    SlotCarouselFactory m_carouselFactory;
    RecapSlotRowInput m_input;
    bool m_hasInput = false;
    bool m_nearView = true;
    bool m_inView = true;
    int m_redraws = 0;
    QVBoxLayout *m_layout;
    RecapSlotHeader *m_header;
    QHBoxLayout *m_headerLayout;
    QLabel *m_time;
    QWidget *m_icons;
    QHBoxLayout *m_iconsLayout;
    QLabel *m_title;
    QLabel *m_detail;
    SlotCarousel *m_carousel = nullptr;
    int m_carouselWidth = QWIDGETSIZE_MAX;
};

} // namespace velmora
