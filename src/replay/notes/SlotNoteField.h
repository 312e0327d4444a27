#pragma once

#include "platform/Date.h"
#include "platform/DesktopPrefs.h"

#include <QMargins>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <memory>

namespace velmora {

class AppModel;
class Clock;
class DayReplaySession;
class ReplayAnimation;
class Scheduler;
class TimerHandle;

// The note editor on the front card of a slot's carousel: a capsule of one
// to three lines in which the user writes the slot's note. It owns no note:
// every change of the draft goes to AppModel::setSlotNote at once (the model
// writes the file 0.45 s after the last change), and Return, Escape, submit
// and a loss of the focus commit it (the file is written at once; a blank
// draft keeps a stored note). It keeps the keyboard focus on the selected
// slot's note, and takes it back 0.05 s after a mouse click elsewhere in the
// window took it, but not after a key press moved it. Its delayed steps run
// on timers it owns, so none runs after it is gone. Main thread only.
class SlotNoteField : public QWidget {
    Q_OBJECT
public:
    // What the field learns from the rest of the window. Each has a default
    // for the live program; tests replace them.
    struct Environment {
        // When the replay window last saw a key press, in the clock's
        // monotonic seconds; 0 until the first.
        std::function<double()> lastKeyDownTimestamp;
        // A screen reader runs: the field then never takes the focus by itself.
        std::function<bool()> screenReaderRunning;
        // The active window is the replay window with no dialog over it.
        std::function<bool()> isReplayWindowKey;
        // The desktop's preferences: under reduced motion the capsule's
        // look changes at once. None: it always eases.
        QPointer<const DesktopPrefs> desktopPrefs;
    };
    // Why a commit happens.
    enum class Commit { submit, returnKey, escapeKey, focusLoss };

    static inline const QString placeholder = QStringLiteral("Add a note…");
    static constexpr double minimumWidth = 160;
    // The capsule's room left and right of the text.
    static constexpr double horizontalPadding = 14;
    // The capsule's shadow: blurred over `shadowRadius` and moved down by
    // `shadowY`, at rest and while focused.
    static constexpr double restingShadowRadius = 6, restingShadowY = 2;
    static constexpr double focusedShadowRadius = 10, focusedShadowY = 4;
    // The room the widget leaves around the capsule for its widest shadow;
    // only the capsule takes the pointer.
    static QMargins shadowMargins();
    // The capsule eases out into its focused or hovered look over these.
    static constexpr int focusEaseMs = 150;
    static constexpr int hoverEaseMs = 120;

    SlotNoteField(AppModel &model, DayReplaySession &session, Scheduler &scheduler, const Clock &clock, Date day,
                  Date slotStart, double maxWidth, Environment environment = {}, QWidget *parent = nullptr);
    ~SlotNoteField() override;

    void setSlot(Date day, Date slotStart);
    void setMaxWidth(double maxWidth);
    Date day() const { return m_day; }
    Date slotStart() const { return m_slotStart; }

    QString draft() const;
    QTextEdit *editor() const { return m_editor; }
    bool isFocused() const;
    bool isHovering() const { return m_hovering; }
    bool isCurrentSlot() const;

    void setFocused();
    void moveCaretToEnd();
    void commitDraft(Commit cause);
    void handleFocusRequest();
    void autoFocus();

    // Opacities, border and shadow of the capsule as drawn now: while a
    // focus or hover change eases, between the two looks.
    double backgroundOpacity() const;
    double borderOpacity() const;
    double borderWidth() const;
    double shadowOpacity() const;
    double shadowRadius() const;
    double shadowY() const;
    // The capsule within the widget, and within the widget's parent.
    QRectF capsuleRect() const;
    QRect capsuleGeometry() const { return geometry().marginsRemoved(shadowMargins()); }
    // The widget's geometry for a capsule at `capsule` (parent coordinates).
    static QRect geometryForCapsule(const QRect &capsule) { return capsule.marginsAdded(shadowMargins()); }
    void setContrastIncreased(bool increased);
    bool isContrastIncreased() const { return m_contrast; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Editor;
    friend class Editor;
    QString stored() const;
    void setDraft(const QString &text);
    void draftEdited();
    void storedMaybeChanged();
    void currentSlotMaybeChanged();
    void flagsChanged();
    void focusLost(Qt::FocusReason reason);
    bool blocked() const; // the settings or the breakdown show
    bool screenReader() const;
    bool recentKeyDown() const;
    bool replayWindowKey() const;
    void updateGeometryForText();
    void updateAccessibility();
    // Starts the eases towards the present focus and hover, when they changed.
    void followLook();
    // The pointer over the capsule (not its shadow) or not.
    void setHovering(bool hovering);
    double focusAmount() const;
    double hoverAmount() const;

    QPointer<AppModel> m_model;
    QPointer<DayReplaySession> m_session;
    Scheduler &m_scheduler;
    const Clock &m_clock;
    Environment m_env;
    Date m_day;
    Date m_slotStart;
    double m_maxWidth = minimumWidth;
    QTextEdit *m_editor = nullptr;
    QString m_lastStored;
    std::optional<Date> m_lastCurrentStart;
    bool m_hovering = false;
    mutable QSize m_hint; // measured for m_hintText at m_hintWidth
    mutable QString m_hintText;
    mutable double m_hintWidth = -1;
    bool m_contrast = false;
    ReplayAnimation *m_focusEase = nullptr; // 0 unfocused … 1 focused
    ReplayAnimation *m_hoverEase = nullptr; // 0 … 1 hovering
    std::unique_ptr<TimerHandle> m_caretTimer;
    std::unique_ptr<TimerHandle> m_restoreTimer;
    std::unique_ptr<TimerHandle> m_refocusTimer;
};

} // namespace velmora
