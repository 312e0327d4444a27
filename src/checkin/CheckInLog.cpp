#include "checkin/CheckInLog.h"

namespace velmora {

Q_LOGGING_CATEGORY(checkInLog, "velmora.checkin")

} // namespace velmora
