#include "replay/window/DayTitlePicker.h"

#include "core/DayCalendar.h"
#include "core/TimeTexts.h"
#include "model/AppModel.h"

#include <QSignalBlocker>

namespace velmora {

DayTitlePicker::DayTitlePicker(AppModel &model, QWidget *parent) : QComboBox(parent), m_model(&model) {
    setObjectName(QStringLiteral("replay.dayPicker"));
    setAccessibleName(QStringLiteral("Day"));
    setToolTip(QStringLiteral("Choose a day"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Every input of the model's list of days.
    for (auto signal : {&AppModel::samplesChanged, &AppModel::slotSummariesChanged, &AppModel::todayChanged,
                        &AppModel::selectedDateChanged})
        connect(&model, signal, this, &DayTitlePicker::refresh);
    connect(this, &QComboBox::activated, this, &DayTitlePicker::choose);
    refresh();
}

void DayTitlePicker::refresh() {
    if (!m_model)
        return;
    const QSignalBlocker blocker(this);
    const Date selected = startOfDay(m_model->selectedDate());
    clear();
    int current = -1;
    for (const Date day : m_model->availableDays()) {
        const Date tag = startOfDay(day);
        if (tag == selected)
            current = count();
        addItem(longDayTitle(tag), tag.secondsSince1970);
    }
    setCurrentIndex(current);
}

void DayTitlePicker::choose(int index) {
    if (m_model && index >= 0)
        m_model->selectDay(Date(itemData(index).toDouble()));
}

} // namespace velmora
