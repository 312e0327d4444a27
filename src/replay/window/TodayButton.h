#pragma once

#include <QToolButton>

namespace velmora {

class Clock;
class DesktopPrefs;
class Scheduler;
class ScheduledAnimation;

// The toolbar's Today button: "Go to today" and "Today" laid over each other,
// the one that applies at full opacity and the other clear, so the button
// keeps the width of the longer text whichever shows. A change of day eases
// in and out from one to the other over 0.15 s, the colour from the accent
// to the secondary one with it (at once under reduced motion).
class TodayButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int changeMs = 150;
    static inline const QString goToTodayText = QStringLiteral("Go to today");
    static inline const QString todayText = QStringLiteral("Today");

    TodayButton(const Clock &clock, Scheduler &scheduler, const DesktopPrefs *prefs, QWidget *parent = nullptr);

    // Whether the shown day is today; a change eases unless `animated` is false.
    void setOnToday(bool onToday, bool animated = true);
    bool isOnToday() const { return m_onToday; }
    // How far the drawing has come towards "Today": 0 shows "Go to today",
    // 1 "Today", between while the change eases.
    double todayShown() const;
    // The colour the texts are drawn in now.
    QColor textColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ScheduledAnimation *m_change = nullptr;
    bool m_onToday = false;
};

} // namespace velmora
