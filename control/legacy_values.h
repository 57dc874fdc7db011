#pragma once

// Values of the control's legacy component streams: colours written as integers, colour names or
// "$" hexadecimal, and the pixel sizes (at 96 dots per inch) of the extent and the font, which the
// control keeps in HIMETRIC units and in currency units of points. Every conversion is exact in
// 64-bit arithmetic; a stream value whose result does not fit is refused instead of wrapping.

#include <cstdint>
#include <optional>
#include <string_view>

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

// The control's own properties in a legacy stream: a save writes the loaded tree back with these
// set anew (legacy_state.cpp), the eight it reads through its automation interface, the extent's two
// and, when it holds a legacy font, the font's four; those the tree lacks are appended in this
// order. Each has the room of the largest value a save writes: an integer, a float or a boolean
// read by its type at most an extended float's 11 bytes, a text the wide string of 255 characters
// (the longest a short string of a stream holds; a host may set a longer one), an identifier its
// longest name, the style the set of all four names.
struct LegacyOwnProperty {
  std::string_view name;
  std::optional<int32_t> dispid;  // the automation property a save reads, for the first eight
  uint32_t value_bytes;
  uint32_t value_elements;    // the value and what it holds, as a reader counts them
  bool applied_text = false;  // a text the load applies and a save writes back as the control holds it
};
inline constexpr uint32_t kLegacyScalarRoom = 11;
inline constexpr uint32_t kLegacyTextRoom = 5 + 2 * 255;
inline constexpr LegacyOwnProperty kLegacyOwnProperties[] = {
    {"Color", -501, kLegacyScalarRoom, 1},
    {"Caption", -518, kLegacyTextRoom, 1, true},
    {"KeyPreview", 205, kLegacyScalarRoom, 1},
    {"PixelsPerInch", 206, kLegacyScalarRoom, 1},
    {"PrintScale", 207, 2 + 14, 1},  // "poProportional"
    {"Scaled", 208, kLegacyScalarRoom, 1},
    {"BackgroundColor", 258, kLegacyScalarRoom, 1},
    {"BorderWidth", 271, kLegacyScalarRoom, 1},
    {"Width", std::nullopt, kLegacyScalarRoom, 1},
    {"Height", std::nullopt, kLegacyScalarRoom, 1},
    {"Font.Name", std::nullopt, kLegacyTextRoom, 1, true},
    {"Font.Height", std::nullopt, kLegacyScalarRoom, 1},
    {"Font.Charset", std::nullopt, kLegacyScalarRoom, 1},
    {"Font.Style", std::nullopt, 1 + 7 + 9 + 12 + 12 + 1, 6},  // the set of all four, its end
};

// The limits a legacy state is read and saved with: `kept` (kComponentStreamLimits in the product)
// binds what the control keeps of a loaded stream beyond its own properties, which have their rooms
// on top. A save adds what a loaded tree lacks of its own properties, or holds smaller: held to the
// same limits as the load, a state loaded near them could never be saved.
ComponentStreamLimits LegacyStateLimits(const ComponentStreamLimits& kept);

// Whether a stream read under LegacyStateLimits(kept), of `bytes` bytes and `elements` elements with
// `root` its root, keeps within `kept` when each of the control's own properties in the root (the
// first of its name in any case, which a save replaces) counts only beyond its room. A text that the
// load applies (the caption, the font's name) counts as the save writes it back, a wide string of as
// many characters as the text: a narrow text of a long string, longer than a short string can be,
// may fit its room as loaded and not as saved. Any such state saves within LegacyStateLimits(kept)
// as long as the texts the host sets later fit their rooms (a save writes each own property within
// its room, as the load applied it, or as loaded), and the saved stream fits again.
bool LegacyStateFits(const StreamComponent& root, uint64_t bytes, uint64_t elements,
                     const ComponentStreamLimits& kept);

}  // namespace orvane::control
