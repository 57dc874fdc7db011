#pragma once

// Values of the control's legacy component streams: colours written as integers, colour names or
// "$" hexadecimal, and the pixel sizes (at 96 dots per inch) of the extent and the font, which the
// control keeps in HIMETRIC units and in currency units of points. Every conversion is exact in
// 64-bit arithmetic; a stream value whose result does not fit is refused instead of wrapping.

#include <cstdint>
#include <optional>

#include "control/component_stream.h"

namespace orvane::control {

// An integer value from -2^31 to 2^32 - 1 (its low 32 bits), a colour name such as "clRed" or
// "clWindow" in any case, or "$" followed by one to eight hexadecimal digits. False otherwise.
bool ParseLegacyColor(const EncodedValue& bytes, uint32_t& out);

// Stream pixels to HIMETRIC (x 2540 / 96, to the nearest, halves away from zero); none when the
// result does not fit the control's 32-bit extent.
std::optional<int32_t> PixelsToHimetric(int64_t pixels);
// HIMETRIC to stream pixels (x 96 / 2540, to the nearest); HimetricToPixels(PixelsToHimetric(p)) is p.
int32_t HimetricToPixels(int32_t himetric);

// A stream font height in pixels (negative for a character height) to a size in currency units
// (|height| x 0.75 points x 10000); none when that size overflows.
std::optional<int64_t> FontHeightToSize(int64_t height);
// A font size in currency units to the negative pixel height the stream stores.
int64_t FontSizeToHeight(int64_t size);

}  // namespace orvane::control
