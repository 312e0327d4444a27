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

    // Blurred word pictures made so far; each word's is made once per blur
    // step and colour, not once per frame.
    int blurredWordsMade() const { return m_blurredWordsMade; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Where each word sits, measured once per title and font.
    struct WordPlace {
        QString text; // the word and the blank after it, if any
        double x = 0;
        double advance = 0;
    };
    // A word drawn blurred, kept while its blur, ink and scale stay.
    struct BlurredWord {
        int radius = -1;
        QRgb ink = 0;
        qreal dpr = 0;
        QImage image;
    };

    void restart();
    void step(int index);
    void finish();
    const std::vector<WordPlace> &places();
    // The area a word can cover at any point of its reveal: its advance
    // widened by the furthest blur, the widget's full height.
    QRect wordArea(int index);
    const QImage &blurredWord(int index, int radius, const QColor &ink);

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
    std::vector<WordPlace> m_places; // empty until measured
    std::vector<BlurredWord> m_blurred;
    int m_blurredWordsMade = 0;
};

} // namespace velmora
