#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace velmora {

// JPEG quality of a freshly captured still, before the store re-encodes it.
inline constexpr double captureJPEGQuality = 1.0;
// A stored still is rewritten at most this wide, at this quality.
inline constexpr int storedStillMaxWidth = 1280;
inline constexpr double storedStillJPEGQuality = 0.62;

// Encodes `image` as baseline JPEG (standard Huffman tables, one scan) with a
// quality in 0...1 (clamped). Any alpha is dropped. Returns none when the
// image is empty or encoding fails.
std::optional<QByteArray> encodeJPEG(const QImage &image, double quality);

// The same as encodeJPEG(downscaleImage(image, maxWidth), quality), without
// the scaled picture ever being held whole: its rows go to the encoder as
// they are made.
std::optional<QByteArray> encodeDownscaledJPEG(const QImage &image, int maxWidth, double quality);

// Scales `image` down to `maxWidth` pixels wide, the height by the same factor
// and truncated (at least 1), as an opaque 32-bit image (any alpha dropped).
// An image no wider than `maxWidth` (or a non-positive `maxWidth`, or a
// failed scale) comes back unchanged. Each pixel is the mean of the area it
// covers (see DownscaledRows).
QImage downscaleImage(const QImage &image, int maxWidth);

// The size downscaleImage gives an image of `size`.
QSize downscaledSize(QSize size, int maxWidth);

} // namespace velmora
