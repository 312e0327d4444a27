#pragma once

#include "scripting/ScriptFailure.h"
#include "platform/Date.h"

#include <QVariant>
#include <optional>
#include <variant>

namespace velmora {

// The script commands. Each answers nothing on success or the failure to
// report; every check runs before the first change, so a failing command
// leaves the model and the replay session as they were. Main thread only.
using ScriptOutcome = std::optional<ScriptFailure>;

ScriptOutcome showReplayCommand();
ScriptOutcome showSettingsCommand();
ScriptOutcome hideSettingsCommand();
// The checks of show settings and of hide settings alone.
ScriptOutcome checkShowSettings();
ScriptOutcome checkHideSettings();
// Whether the settings show and hide inside a window already shown, rather
// than opening one first.
bool windowsShowSettingsInPlace();
ScriptOutcome showBreakdownCommand();
ScriptOutcome hideBreakdownCommand();
// `direct` is the command's parameter as it arrived (see scriptDate and
// parseScriptInteger); an invalid QVariant is no parameter.
ScriptOutcome showDateCommand(const QVariant &direct);
// The checks of show date alone: the date to show, or the failure.
std::variant<Date, ScriptFailure> checkShowDate(const QVariant &direct);
ScriptOutcome showSlotCommand(const QVariant &direct);
ScriptOutcome showStillCommand(const QVariant &direct);

// A whole number from a script's value: an integer as it is (an unsigned one
// only within the signed 64-bit range); a floating-point number cut toward
// zero, unless it is NaN, infinite or outside the 64-bit range; a text of an
// optional "+" or "-" and ASCII digits only, within the 64-bit range.
// Anything else is none.
std::optional<qint64> parseScriptInteger(const QVariant &value);

// A date from a script's value: a signed 64-bit integer is seconds since
// 1970 (UTC); a text is an ISO 8601 date-time ("2025-01-31T09:05:00Z", with
// "Z" or an offset) or a calendar date ("2025-01-31", the start of that day).
// Anything else is none.
std::optional<Date> scriptDate(const QVariant &value);

} // namespace velmora
