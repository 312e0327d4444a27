#pragma once

#include "core/MotionCurves.h"
#include "platform/Scheduler.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class Clock;
class ScheduledAnimation;

// The question revealed word by word: the first word at once, each next one
// 0.075 s later, and `finished` 0.32 s after the last (at once under reduce
// motion). Each word comes in on a spring of its own (response 0.22 s,
// damping fraction 0.96) from faded, blurred by 6 and 3 pixels low. A new title restarts the reveal; a reveal that is restarted or
// whose widget goes away never reports finished. Main thread only.
class CheckInTokenReveal : public QWidget {
    Q_OBJECT
public:
    static constexpr double wordStep = 0.075;
    static constexpr double finalPause = 0.32;
    static constexpr double hiddenBlur = 6;
    static constexpr double hiddenOffset = 3;
    using WordSpring = Spring<220, 960>;

    // How one word is drawn: shown is (1, 0, 0), hidden (0, 6, 3).
    struct WordLook {
        double opacity = 0;
        double blur = hiddenBlur;
        double offset = hiddenOffset;
    };

    CheckInTokenReveal(Clock &clock, Scheduler &scheduler, const QString &title, bool reduceMotion, std::function<void()> finished,
                       QWidget *parent = nullptr);
    ~CheckInTokenReveal() override;

    // The title split at every whitespace character, empty pieces dropped.
    static QStringList splitWords(const QString &title);

    QString title() const { return m_title; }
    // Replaces the title; a different one restarts the reveal from no words.
    void setTitle(const QString &title);
    int visibleTokens() const { return m_visibleTokens; }
    WordLook wordLook(int index) const;
    const QStringList &words() const { return m_words; }
    // The words as shown: single blanks between them, none after the last.
    QString shownText() const { return m_words.join(QLatin1Char(' ')); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restart();
    void step(int index);
    void finish();

    Clock &m_clock;
    Scheduler &m_scheduler;
    QString m_title;
    QStringList m_words;
    bool m_reduceMotion;
    std::function<void()> m_finished;
    int m_visibleTokens = 0;
    std::unique_ptr<TimerHandle> m_task;
    // One spring per word shown so far, in word order.
    std::vector<std::unique_ptr<ScheduledAnimation>> m_wordSprings;
};

} // namespace velmora
