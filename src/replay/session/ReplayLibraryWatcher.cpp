#include "replay/session/ReplayLibraryWatcher.h"

#include "model/AppModel.h"
#include "replay/session/DayReplaySession.h"

namespace velmora {

ReplayLibraryWatcher::ReplayLibraryWatcher(AppModel &model, DayReplaySession &session, QObject *parent)
    : QObject(parent), m_model(&model), m_session(&session) {
    connect(&model, &AppModel::stillsChanged, this, [this](const StillsChange &change) {
        if (m_model && m_session)
            m_session->stillsChanged(*m_model, change);
    });
    connect(&model, &AppModel::slotNotesRevisionChanged, this, &ReplayLibraryWatcher::reload);
}

void ReplayLibraryWatcher::reload() {
    if (m_model && m_session)
        m_session->reload(*m_model, false);
}

} // namespace velmora
