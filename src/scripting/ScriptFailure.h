#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// What a check or a command answers instead of success: the message the
// script sees and the error number it is told.
struct ScriptFailure {
    QString message;
    qint64 code = 0;

    friend bool operator==(const ScriptFailure &, const ScriptFailure &) = default;

    // The program is not in a state to do what was asked.
    static constexpr qint64 appStateCode = 1001;
    // A parameter is missing or unusable.
    static constexpr qint64 missingParameterCode = -1715;
    // The slot or still asked for does not exist.
    static constexpr qint64 noSuchObjectCode = -1728;
    // The window screenshot failed.
    static constexpr qint64 screenshotFailedCode = 8;

    static ScriptFailure startingUp() { return {QStringLiteral("Velmora is still starting up."), appStateCode}; }
    static ScriptFailure showingSetup() {
        return {QStringLiteral("Velmora is showing setup, so there is no Replay yet. Finish setup in the window first."),
                appStateCode};
    }
    static ScriptFailure windowClosed() {
        return {QStringLiteral("The Velmora window is closed. Run \u201Cshow replay\u201D first."), appStateCode};
    }
    static ScriptFailure cannotReopen() {
        return {QStringLiteral("Velmora could not reopen its window. Choose Open Velmora from its menu bar item."),
                appStateCode};
    }
    static ScriptFailure noStillsForBreakdown() {
        return {QStringLiteral("This day has no stills, so there is no breakdown to show."), appStateCode};
    }
    static ScriptFailure showDateNeedsDate() {
        return {QStringLiteral("show date needs a date, such as: show date 2025-01-31"), missingParameterCode};
    }
    static ScriptFailure showSlotNeedsNumber() {
        return {QStringLiteral("show slot needs a slot number, such as: show slot 1"), missingParameterCode};
    }
    static ScriptFailure showStillNeedsNumber() {
        return {QStringLiteral("show still needs a still number, such as: show still 1"), missingParameterCode};
    }
    static ScriptFailure noSuchSlot(qint64 number, qint64 slotCount) {
        return {QStringLiteral("There is no slot %1. This day has %2.").arg(number).arg(slotCount), noSuchObjectCode};
    }
    static ScriptFailure noSlots() { return {QStringLiteral("This day has no slots."), noSuchObjectCode}; }
    static ScriptFailure noSuchStill(qint64 number, qint64 stillCount) {
        return {QStringLiteral("There is no still %1 in this slot. It has %2.").arg(number).arg(stillCount),
                noSuchObjectCode};
    }
    static ScriptFailure screenshotFailed(const QString &message) { return {message, screenshotFailedCode}; }
};

} // namespace velmora
