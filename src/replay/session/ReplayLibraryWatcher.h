#pragma once

#include <QObject>
#include <QPointer>

namespace velmora {

class AppModel;
class DayReplaySession;

// Brings the replay session up to date, keeping its selection, whenever the
// stills or the slot notes change. Any change of the stills counts, not only
// of their number: a still recorded while another is pruned leaves the
// number equal.
class ReplayLibraryWatcher : public QObject {
    Q_OBJECT
public:
    ReplayLibraryWatcher(AppModel &model, DayReplaySession &session, QObject *parent = nullptr);

private:
    void reload();

    QPointer<AppModel> m_model;
    QPointer<DayReplaySession> m_session;
};

} // namespace velmora
