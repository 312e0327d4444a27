#pragma once

#include "core/StillSample.h"
#include "core/TapeEvent.h"

#include <QByteArrayView>
#include <QList>
#include <optional>

namespace velmora {

// Quick readers for the two large files, straight from the bytes into
// records with no JSON document in between. They read only what they are
// sure the general decoder (decodeStillSamples / decodeTapeEvents over a
// QJsonDocument) reads the same way: plain JSON with the standard escapes,
// well-formed UTF-8, whole numbers without fraction or exponent, each known
// key at most once. On anything else (an unknown key, a repeated key, a
// value of the wrong form, a damaged file, a byte order mark ...) they give
// none, and the caller hands the bytes to the general decoder, which then
// decides, so the rules for what a file may hold stay in one place.
std::optional<QList<StillSample>> readStillSamplesQuickly(QByteArrayView json);
std::optional<QList<TapeEvent>> readTapeEventsQuickly(QByteArrayView json);

} // namespace velmora
