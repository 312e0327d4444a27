#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>

namespace velmora {

class AppModel;

// The toolbar's day menu: closed, the long title of the selected day; open,
// the days that have something to replay (with today and the selected day),
// newest first. Choosing one selects it. Follows the model as it changes.
class DayTitlePicker : public QComboBox {
    Q_OBJECT
public:
    explicit DayTitlePicker(AppModel &model, QWidget *parent = nullptr);

    // Rebuilds the options and the shown day from the model; unchanged ones
    // are left alone (every recorded still asks), so nothing is laid out or
    // drawn again for them.
    void refresh();
    // How many times the day titles were made; a refresh whose days and
    // selected day are the ones shown makes none.
    qint64 titleBuilds() const { return m_titleBuilds; }

private:
    void choose(int index);

    QPointer<AppModel> m_model;
    // The days and the selected day the titles were last made for.
    QList<double> m_shownDays;
    double m_shownSelected = 0;
    qint64 m_titleBuilds = 0;
};

} // namespace velmora
