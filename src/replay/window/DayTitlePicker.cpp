#include "replay/window/DayTitlePicker.h"

#include "core/DayCalendar.h"
#include "core/TimeTexts.h"
#include "model/AppModel.h"
#include "platform/AccessibleElement.h"

#include <QSignalBlocker>

namespace velmora {

DayTitlePicker::DayTitlePicker(AppModel &model, QWidget *parent) : QComboBox(parent), m_model(&model) {
    setObjectName(QStringLiteral("replay.dayPicker"));
    setAccessibleName(QStringLiteral("Day"));
    nameComboBoxByLabel(this);
    setToolTip(QStringLiteral("Choose a day"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Every input of the model's list of days. A new day (or a clock or
    // zone change it comes with) may retitle the days already listed.
    for (auto signal : {&AppModel::samplesChanged, &AppModel::slotSummariesChanged, &AppModel::selectedDateChanged})
        connect(&model, signal, this, &DayTitlePicker::refresh);
    connect(&model, &AppModel::todayChanged, this, [this] {
        m_shownDays.clear();
        refresh();
    });
    connect(this, &QComboBox::activated, this, &DayTitlePicker::choose);
    refresh();
}

void DayTitlePicker::refresh() {
    if (!m_model)
        return;
    const Date selected = startOfDay(m_model->selectedDate());
    // Every still recorded asks (twice once the retention is full: the new
    // one and the oldest pruned), nearly always for the same days.
    const QList<Date> days = m_model->availableDays();
    QList<double> tags;
    tags.reserve(days.size());
    for (const Date day : days)
        tags.append(day.secondsSince1970);
    if (!m_shownDays.isEmpty() && tags == m_shownDays && selected.secondsSince1970 == m_shownSelected
        && count() == tags.size() && currentIndex() == tags.indexOf(selected.secondsSince1970))
        return;
    m_shownDays = tags;
    m_shownSelected = selected.secondsSince1970;
    ++m_titleBuilds;
    QList<std::pair<QString, double>> options;
    int current = -1;
    for (const Date day : days) {
        const Date tag = startOfDay(day);
        if (tag == selected)
            current = int(options.size());
        options.append({longDayTitle(tag), tag.secondsSince1970});
    }
    bool same = options.size() == count() && current == currentIndex();
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i) == options[i].first && itemData(i).toDouble() == options[i].second;
    if (same)
        return;
    const QSignalBlocker blocker(this);
    clear();
    for (const auto &[title, tag] : std::as_const(options))
        addItem(title, tag);
    setCurrentIndex(current);
}

void DayTitlePicker::choose(int index) {
    if (m_model && index >= 0)
        m_model->selectDay(Date(itemData(index).toDouble()));
}

} // namespace velmora
