#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace velmora {

class AppModel;
class TimerHandle;

// The note saved by a check-in, shown at the top of the replay window: it
// shows the model's banner text while there is one, goes away when tapped,
// and 8 seconds after its text last changed clears the model's text if that
// is still its own, so an older timer never removes a newer text. Equal
// texts do not extend the time. `cancel` (the window closing) ends the
// wait at once, which counts as finished and clears the text.
class CheckInSaveBanner : public QLabel {
    Q_OBJECT
public:
    static constexpr double visibleSeconds = 8;

    explicit CheckInSaveBanner(AppModel &model, QWidget *parent = nullptr);
    ~CheckInSaveBanner() override;

    void cancel();
    // Where the wait is (for tests): the text it waits for, if any.
    std::optional<QString> waitingFor() const { return m_waitingFor; }

Q_SIGNALS:
    void bannerShownChanged(bool shown);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void follow();
    void expire();

    QPointer<AppModel> m_model;
    std::optional<QString> m_waitingFor;
    std::unique_ptr<TimerHandle> m_task;
};

} // namespace velmora
