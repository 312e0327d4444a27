#include "scripting/ScriptCommands.h"

#include "core/DayCalendar.h"
#include "core/Iso8601.h"
#include "model/AppModel.h"
#include "scripting/ScriptingProperties.h"
#include "scripting/ScriptingReferences.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

ScriptOutcome noModelFailure() {
    if (!scriptingModel())
        return ScriptFailure::startingUp();
    return std::nullopt;
}

ScriptWindowAccess *windows() { return scriptingWindows(); }

bool showReplayWindow() { return windows() && windows()->showReplayWindow(); }

std::optional<qint64> parseDecimalText(const QString &text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt; // empty or a lone sign
    // Accumulated as a negative number, whose range reaches one further.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == lowest)
        return std::nullopt;
    return -value;
}

} // namespace

std::optional<qint64> parseScriptInteger(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::LongLong: return value.toLongLong();
    // Every integer type a bus message can carry: y, n, q, i, u, x, t.
    case QMetaType::UChar: return qint64(value.value<uchar>());
    case QMetaType::Short: return qint64(value.value<short>());
    case QMetaType::UShort: return qint64(value.value<ushort>());
    case QMetaType::Int: return qint64(value.toInt());
    case QMetaType::UInt: return qint64(value.toUInt());
    case QMetaType::ULongLong: {
        const quint64 n = value.toULongLong();
        if (n > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    case QMetaType::Double: {
        // Converting NaN, an infinity or a value outside the range to an
        // integer is undefined; they are no number.
        const double d = std::trunc(value.toDouble());
        if (!std::isfinite(d) || d < -0x1p63 || d >= 0x1p63)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString: return parseDecimalText(value.toString());
    default: return std::nullopt;
    }
}

std::optional<Date> scriptDate(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::LongLong: return Date(double(value.toLongLong()));
    case QMetaType::QString: {
        const QString text = value.toString();
        if (const std::optional<Date> date = parseIso8601(text))
            return date;
        static const QRegularExpression calendarDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        if (!calendarDate.match(text).hasMatch())
            return std::nullopt;
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        return appCalendar().startOfDay(day);
    }
    default: return std::nullopt;
    }
}

ScriptOutcome showReplayCommand() {
    if (ScriptOutcome failure = noModelFailure())
        return failure;
    if (!showReplayWindow())
        return ScriptFailure::cannotReopen();
    return std::nullopt;
}

ScriptOutcome checkShowSettings() {
    if (ScriptOutcome failure = noModelFailure())
        return failure;
    if (!windows() || !windows()->canShowReplayWindow())
        return ScriptFailure::cannotReopen();
    return std::nullopt;
}

ScriptOutcome showSettingsCommand() {
    if (ScriptOutcome failure = checkShowSettings())
        return failure;
    scriptingModel()->openSettings();
    return std::nullopt;
}

ScriptOutcome checkHideSettings() { return noModelFailure(); }

ScriptOutcome hideSettingsCommand() {
    if (ScriptOutcome failure = checkHideSettings())
        return failure;
    scriptingModel()->closeSettings();
    return std::nullopt;
}

bool windowsShowSettingsInPlace() { return windows() && windows()->isReplayWindowVisible(); }

ScriptOutcome showBreakdownCommand() {
    const auto context = resolveReplayContext();
    if (const ScriptFailure *failure = std::get_if<ScriptFailure>(&context))
        return *failure;
    const ReplayContext &open = std::get<ReplayContext>(context);
    if (open.session.dayMixIsEmpty())
        return ScriptFailure::noStillsForBreakdown();
    showReplayWindow(); // the breakdown shows once the window is there
    open.model.closeSettings();
    open.model.setShowsBreakdown(true);
    return std::nullopt;
}

ScriptOutcome hideBreakdownCommand() {
    if (ScriptOutcome failure = noModelFailure())
        return failure;
    scriptingModel()->setShowsBreakdown(false);
    return std::nullopt;
}

std::variant<Date, ScriptFailure> checkShowDate(const QVariant &direct) {
    const std::optional<Date> date = scriptDate(direct);
    if (!date)
        return ScriptFailure::showDateNeedsDate();
    if (ScriptOutcome failure = noModelFailure())
        return *failure;
    return *date;
}

ScriptOutcome showDateCommand(const QVariant &direct) {
    const auto checked = checkShowDate(direct);
    if (const ScriptFailure *failure = std::get_if<ScriptFailure>(&checked))
        return *failure;
    showDate(std::get<Date>(checked), *scriptingModel());
    return std::nullopt;
}

ScriptOutcome showSlotCommand(const QVariant &direct) {
    const std::optional<qint64> number = parseScriptInteger(direct);
    if (!number)
        return ScriptFailure::showSlotNeedsNumber();
    const auto context = resolveReplayContext();
    if (const ScriptFailure *failure = std::get_if<ScriptFailure>(&context))
        return *failure;
    ScriptReplayAccess &session = std::get<ReplayContext>(context).session;
    const qint64 count = session.slotCount();
    if (*number < 1 || *number > count)
        return ScriptFailure::noSuchSlot(*number, count);
    session.jumpToSlot(qsizetype(*number - 1));
    return std::nullopt;
}

ScriptOutcome showStillCommand(const QVariant &direct) {
    const std::optional<qint64> number = parseScriptInteger(direct);
    if (!number)
        return ScriptFailure::showStillNeedsNumber();
    const auto context = resolveReplayContext();
    if (const ScriptFailure *failure = std::get_if<ScriptFailure>(&context))
        return *failure;
    ScriptReplayAccess &session = std::get<ReplayContext>(context).session;
    const std::optional<qsizetype> stills = session.currentSlotStillCount();
    if (!stills)
        return ScriptFailure::noSlots();
    if (*number < 1 || *number > *stills)
        return ScriptFailure::noSuchStill(*number, *stills);
    if (session.stillIndex() != qsizetype(*number - 1))
        session.setStillIndex(qsizetype(*number - 1));
    return std::nullopt;
}

} // namespace velmora
