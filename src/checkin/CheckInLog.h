#pragma once

#include <QLoggingCategory>

namespace velmora {

// The check-in feature's log ("velmora.checkin"), which reaches the journal.
Q_DECLARE_LOGGING_CATEGORY(checkInLog)

} // namespace velmora
