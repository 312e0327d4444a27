#pragma once

#include "core/MotionCurves.h"

#include <QObject>
#include <QString>
#include <functional>

namespace velmora {

// The prompt's two motions, shared by the presenter and the prompt view: a
// spring (response 0.3 s, damping fraction 0.92) and an ease-out over
// CheckInPresentation::fadeSeconds.
using CheckInSpring = Spring<300, 920>;
inline QEasingCurve checkInFadeCurve() { return easeOutCurve(); }

// The observable state of one check-in prompt on screen. The presenter moves
// it through its phases and its visibility; the prompt view shows what it
// holds and writes the note field's text, height and live-text provider into
// it. Main thread only.
class CheckInPresentation : public QObject {
    Q_OBJECT
public:
    // What the prompt shows: a small pill, the card with the question being
    // revealed, the card with the note field.
    enum class Phase { pill, question, input };
    Q_ENUM(Phase)

    static constexpr double fadeSeconds = 0.18;
    static constexpr double minimumFieldHeight = 20;

    CheckInPresentation(const QString &title, bool reduceMotion, QObject *parent = nullptr);

    QString text() const { return m_text; }
    QString title() const { return m_title; }
    Phase phase() const { return m_phase; }
    double fieldHeight() const { return m_fieldHeight; }
    bool visible() const { return m_visible; }
    bool reduceMotion() const { return m_reduceMotion; }
    bool hasField() const { return m_hasField; }
    const std::function<QString()> &fieldString() const { return m_fieldString; }

    void setText(const QString &text);
    void setTitle(const QString &title);
    void setPhase(Phase phase);
    void setFieldHeight(double height);
    void setVisible(bool visible);
    void setReduceMotion(bool reduceMotion);
    void setHasField(bool hasField);
    // Notifies on every assignment: a new provider may read another field.
    void setFieldString(std::function<QString()> provider);

    // The note to save: the field's live text once the field has bound
    // itself (it may be ahead of `text`), else `text`.
    QString currentText() const;

Q_SIGNALS:
    void textChanged();
    void titleChanged();
    void phaseChanged();
    void fieldHeightChanged();
    void visibleChanged();
    void reduceMotionChanged();
    void hasFieldChanged();
    void fieldStringChanged();

private:
    QString m_text;
    QString m_title;
    Phase m_phase;
    double m_fieldHeight = minimumFieldHeight;
    bool m_visible = false;
    bool m_reduceMotion;
    std::function<QString()> m_fieldString = [] { return QString(); };
    bool m_hasField = false;
};

} // namespace velmora
