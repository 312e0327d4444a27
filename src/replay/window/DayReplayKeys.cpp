// The Day Replay window's keys and the deletion of the shown still.
#include "replay/window/DayReplayView.h"

#include "core/DayCalendar.h"
#include "core/TimeTexts.h"
#include "model/AppModel.h"
#include "replay/session/DayReplaySession.h"
#include "replay/slotlist/RecapSlotRow.h"
#include "replay/slotlist/SlotListController.h"
#include "replay/slotlist/SlotListView.h"
#include "replay/window/DayReplayToolbar.h"
#include "replay/window/ReplayKeyView.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <algorithm>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

namespace velmora {

bool DayReplayView::bringSelectionToSlotInView() {
    const std::optional<ReplaySegment> current = m_session->currentSegment();
    std::optional<QUuid> target = mostVisibleSegmentID();
    if (!target && current)
        target = current->id;
    if (!target)
        return false;
    if (!current || current->id != *target)
        m_session->select(*target);
    return true;
}

QList<QWidget *> DayReplayView::readingOrder() const {
    QWidget *top = window();
    const auto inRegion = [this](Region region, const QWidget *w) {
        const QWidget *container = regionContainer(region);
        return container && container->isAncestorOf(w);
    };
    const auto rankOf = [&](const QWidget *w) {
        if (m_toolbar && m_toolbar->isAncestorOf(w))
            return 0;
        if (inRegion(Region::timelineStrip, w))
            return 1;
        if (inRegion(Region::notesPane, w))
            return 3;
        return 4;
    };
    struct Stop {
        int rank;
        QPoint at;
        QWidget *widget;
    };
    QList<Stop> stops;
    const bool listShown = m_slotListView && m_slotListView->isVisible();
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (w == this || w->window() != top || !w->isVisible() || !w->isEnabled()
            || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || qobject_cast<QScrollArea *>(w))
            continue;
        if (listShown && m_slotListView->isAncestorOf(w))
            continue;
        stops.append({rankOf(w), w->mapTo(top, QPoint(0, 0)), w});
    }
    if (listShown)
        stops.append({2, m_slotListView->mapTo(top, QPoint(0, 0)), m_slotListView});
    std::stable_sort(stops.begin(), stops.end(), [](const Stop &a, const Stop &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        // The toolbar is one row: its controls of different heights read
        // from left to right.
        if (a.rank == 0 && a.at.x() != b.at.x())
            return a.at.x() < b.at.x();
        if (a.at.y() != b.at.y())
            return a.at.y() < b.at.y();
        return a.at.x() < b.at.x();
    });
    QList<QWidget *> out;
    for (const Stop &s : stops)
        out << s.widget;
    return out;
}

bool DayReplayView::focusSlotNote(qsizetype index) {
    const QList<ReplaySegment> &segments = m_session->segments();
    if (index < 0 || index >= segments.size() || segments[index].stills.isEmpty())
        return false;
    const ReplaySegment &segment = segments[index];
    const std::optional<QUuid> inView = mostVisibleSegmentID();
    if (!inView || *inView != segment.id)
        m_slotList->reveal(segment.id);
    else if (const auto current = m_session->currentSegment(); !current || current->id != segment.id)
        m_session->select(segment.id);
    m_session->setNoteFocusRequest(segment.start);
    // The note took the keyboard when its row is there (the slot in view and
    // its neighbours always are).
    QWidget *focus = window()->focusWidget();
    return focus && m_slotListView && m_slotListView->isAncestorOf(focus);
}

bool DayReplayView::moveFocusInReadingOrder(bool forward) {
    QWidget *focus = window()->focusWidget();
    const QList<ReplaySegment> &segments = m_session->segments();
    // Inside the list: the neighbouring slot's note, when there is one.
    if (focus && m_slotListView && m_slotListView->isAncestorOf(focus)) {
        RecapSlotRow *row = nullptr;
        for (QWidget *w = focus; w && !row; w = w->parentWidget())
            row = qobject_cast<RecapSlotRow *>(w);
        qsizetype at = -1;
        for (qsizetype i = 0; row && i < segments.size(); ++i)
            if (segments[i].id == row->segmentID())
                at = i;
        for (qsizetype i = at + (forward ? 1 : -1); at >= 0 && i >= 0 && i < segments.size(); i += forward ? 1 : -1)
            if (focusSlotNote(i))
                return true;
    }
    const QList<QWidget *> stops = readingOrder();
    const qsizetype n = stops.size();
    qsizetype at = -1;
    for (QWidget *w = focus; w && at < 0; w = w->parentWidget())
        at = stops.indexOf(w);
    for (qsizetype step = 1; step <= n; ++step) {
        const qsizetype i = at < 0 ? (forward ? step - 1 : n - step) : ((at + (forward ? step : -step)) % n + n) % n;
        QWidget *stop = stops[i];
        if (stop == m_slotListView) {
            // Entered at the slot in view.
            if (bringSelectionToSlotInView() && focusSlotNote(m_session->slotIndex()))
                return true;
            continue;
        }
        stop->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

QMessageBox *DayReplayView::deleteConfirmation() const { return m_confirmation; }

bool DayReplayView::handleKey(const QKeyEvent &event, bool isEditingText) {
    if (!m_model || m_model->showsSettings() || !m_pendingDelete.isEmpty())
        return false;
    const Qt::KeyboardModifiers mods = ReplayKeyView::significantModifiers(event);
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return moveFocusInReadingOrder(event.key() == Qt::Key_Tab && mods == Qt::NoModifier);
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Plain Delete and Backspace edit a note; outside text they ask too.
        if (!isDeleteStillKey(event) && (mods != Qt::NoModifier || isEditingText))
            return false;
        return askToDeleteShownStill();
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (mods != Qt::NoModifier || !bringSelectionToSlotInView())
            return false;
        m_session->stepStill(event.key() == Qt::Key_Left ? -1 : +1, true, event.isAutoRepeat());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (mods != Qt::NoModifier)
            return false;
        const bool handled = moveSlot(event.key() == Qt::Key_Up ? -1 : +1);
        if (isEditingText && mostVisibleSegmentID()) {
            // The note of the slot now in view takes the keyboard.
            for (const ReplaySegment &s : m_session->segments())
                if (s.id == *mostVisibleSegmentID()) {
                    m_session->setNoteFocusRequest(s.start);
                    break;
                }
        }
        return handled;
    }
    default:
        return false;
    }
}

bool DayReplayView::isDeleteStillKey(const QKeyEvent &event) {
    return deleteStillShortcut[0] == QKeyCombination(ReplayKeyView::significantModifiers(event), Qt::Key(event.key()));
}

bool DayReplayView::askToDeleteShownStill() {
    if (!m_model || m_model->showsSettings() || !m_pendingDelete.isEmpty() || !bringSelectionToSlotInView())
        return false;
    const std::optional<ReplayStill> still = m_session->currentStill();
    if (!still)
        return false;
    setPendingDelete({*still});
    return true;
}

void DayReplayView::setPendingDelete(QList<ReplayStill> stills) {
    if (stills == m_pendingDelete)
        return;
    m_pendingDelete = std::move(stills);
    Q_EMIT pendingDeleteChanged();
    if (!m_pendingDelete.isEmpty())
        presentConfirmation();
    else if (m_confirmation)
        m_confirmation->close();
}

QString DayReplayView::deleteTitle(qsizetype count) {
    if (count < 2)
        return QStringLiteral("Delete this still?");
    return QStringLiteral("Delete %1 stills?").arg(count);
}

std::optional<QString> DayReplayView::deleteMessage(const QList<ReplayStill> &stills) {
    if (stills.isEmpty())
        return std::nullopt;
    if (stills.size() >= 2)
        return QStringLiteral("%1 screenshots are removed from this computer. This can't be undone.").arg(stills.size());
    return QStringLiteral("The screenshot from %1 is removed from this computer. This can't be undone.")
        .arg(shortTimeText(stills.constFirst().capturedAt));
}

void DayReplayView::presentConfirmation() {
    if (m_confirmation)
        return;
    const QList<ReplayStill> presented = m_pendingDelete;
    auto *box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("replay.deleteConfirmation"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(deleteTitle(presented.size()));
    box->setText(deleteTitle(presented.size()));
    if (const std::optional<QString> message = deleteMessage(presented))
        box->setInformativeText(*message);
    QPushButton *remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("replay.deleteConfirmation.delete"));
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("replay.deleteConfirmation.cancel"));
    box->setDefaultButton(remove);
    box->setEscapeButton(cancel);
    // Wide enough that the title reads whole in the window's title bar and the
    // message does not wrap into a narrow column.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(deleteConfirmationWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation = box;
    connect(box, &QMessageBox::finished, this, [this, box, remove, presented] {
        const bool confirmed = box->clickedButton() == remove;
        m_confirmation = nullptr;
        if (confirmed)
            confirmDelete(presented);
        else
            cancelDelete(); // "Cancel", Escape, or the dialog closed otherwise
    });
    box->open();
}

void DayReplayView::confirmDelete(const QList<ReplayStill> &stills) {
    const qsizetype oldIndex = m_session->stillIndex();
    const std::optional<ReplaySegment> current = m_session->currentSegment();
    const qsizetype oldCount = current ? current->stills.size() : 0;
    // What the deletion changes moves in the replay spring, under reduced motion too.
    m_deletingStills = true;
    deletePending(stills, oldIndex, oldCount);
    m_deletingStills = false;
    setPendingDelete({});
}

void DayReplayView::deletePending(const QList<ReplayStill> &stills, qsizetype oldIndex, qsizetype oldCount) {
    if (!m_model)
        return;
    QSet<QUuid> ids;
    for (const ReplayStill &s : stills)
        ids.insert(s.id);
    m_model->deleteStills(ids);
    m_session->reload(*m_model, false);
    // The still that followed the deleted one takes its place; the index is
    // kept inside the slot now selected, which need not be the old one.
    if (oldIndex < oldCount - 1 && m_session->stillIndex() != oldIndex) {
        const std::optional<ReplaySegment> current = m_session->currentSegment();
        const qsizetype count = current ? current->stills.size() : 0;
        m_session->setStillIndex(std::clamp<qsizetype>(oldIndex, 0, std::max<qsizetype>(count - 1, 0)));
    }
}

void DayReplayView::cancelDelete() { setPendingDelete({}); }

} // namespace velmora
