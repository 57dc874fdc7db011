#include "control/legacy_values.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::control {
namespace legacy_values_test {

// A narrow text value: tags 6 and 7 with a length byte, tags 12 and 20 with a 32-bit length.
EncodedValue Text(uint8_t tag, std::string_view text) {
  std::string bytes(1, static_cast<char>(tag));
  const uint32_t n = static_cast<uint32_t>(text.size());
  const int length_bytes = tag == 6 || tag == 7 ? 1 : 4;
  for (int i = 0; i < length_bytes; ++i) bytes += static_cast<char>(n >> (8 * i));
  bytes += text;
  return EncodedValue(bytes.begin(), bytes.end());
}

TEST(LegacyColor, AcceptsIntegersNamesAndDollarHex) {
  const struct {
    EncodedValue bytes;
    uint32_t color;
    const char* why;
  } accepted[] = {
      {EncodeIdentifierValue("clRed"), 0x000000FF, "a colour name as identifier"},
      {Text(6, "CLWINDOW"), 0x80000005, "a name in any case, as a string"},
      {Text(12, "clMenuBar"), 0x8000001E, "a long string"},
      {Text(20, "clHotLight"), 0x8000001A, "a UTF-8 string"},
      {Text(6, "$ff8000"), 0x00FF8000, "dollar hexadecimal"},
      {Text(7, "$FFFFFFFF"), 0xFFFFFFFF, "eight digits, upper case"},
      {EncodeIntegerValue(4294967295), 0xFFFFFFFF, "the largest unsigned 32-bit value"},
      {EncodeIntegerValue(-1), 0xFFFFFFFF, "a negative integer keeps its low 32 bits"},
      {EncodeIntegerValue(std::numeric_limits<int32_t>::min()), 0x80000000, "the smallest accepted integer"},
  };
  for (const auto& row : accepted) {
    uint32_t color = 0x12345678;
    EXPECT_TRUE(ParseLegacyColor(row.bytes, color)) << row.why;
    EXPECT_EQ(color, row.color) << row.why;
  }
  const struct {
    EncodedValue bytes;
    const char* why;
  } rejected[] = {
      {EncodeIntegerValue(4294967296), "an integer above 2^32 - 1"},
      {EncodeIntegerValue(int64_t{std::numeric_limits<int32_t>::min()} - 1), "an integer below -2^31"},
      {Text(6, "$"), "a dollar sign alone"},
      {Text(6, "$123456789"), "nine digits"},
      {Text(6, "$12g4"), "a digit that is no hexadecimal"},
      {Text(6, "clRedish"), "no colour name"},
      {EncodeBooleanValue(true), "a boolean"},
      {EncodeExtendedValue(255.0), "a float"},
      {EncodeWideStringValue(u"clRed"), "a wide string"},
  };
  for (const auto& row : rejected) {
    uint32_t color = 0x12345678;
    EXPECT_FALSE(ParseLegacyColor(row.bytes, color)) << row.why;
    EXPECT_EQ(color, 0x12345678u) << row.why;
  }
}

TEST(LegacyUnits, ExtentConversionsRoundAndRefuseWhatDoesNotFit) {
  EXPECT_EQ(PixelsToHimetric(400), 10583) << "10583.33";
  EXPECT_EQ(PixelsToHimetric(300), 7938) << "7937.5: a half goes up";
  EXPECT_EQ(PixelsToHimetric(-300), -7938) << "and away from zero below it";
  EXPECT_EQ(PixelsToHimetric(81164736), 2147483640) << "the largest pixel count that fits";
  EXPECT_EQ(PixelsToHimetric(81164737), std::nullopt) << "a result above 2^31 - 1 counts as no integer";
  EXPECT_EQ(PixelsToHimetric(std::numeric_limits<int64_t>::max()), std::nullopt) << "x 2540 would overflow";
  EXPECT_EQ(PixelsToHimetric(std::numeric_limits<int64_t>::min()), std::nullopt);

  EXPECT_EQ(HimetricToPixels(5000), 189) << "188.98";
  EXPECT_EQ(HimetricToPixels(3500), 132) << "132.28";
  EXPECT_EQ(HimetricToPixels(std::numeric_limits<int32_t>::max()), 81164736)
      << "no 32-bit overflow on the way";
  EXPECT_EQ(HimetricToPixels(std::numeric_limits<int32_t>::min()), -81164736);

  // A size taken to HIMETRIC and back, twice, is the size it was: a form saved again and again keeps
  // its control's size.
  for (const int64_t pixels : {1, 23, 24, 399, 400, 1000, -23}) {
    int64_t size = pixels;
    for (int round = 0; round < 2; ++round) {
      const std::optional<int32_t> himetric = PixelsToHimetric(size);
      ASSERT_TRUE(himetric.has_value()) << pixels;
      size = HimetricToPixels(*himetric);
    }
    EXPECT_EQ(size, pixels);
  }
}

TEST(LegacyUnits, FontSizesConvertWithoutOverflow) {
  EXPECT_EQ(FontHeightToSize(-16), 120000) << "16 pixels are 12 points";
  EXPECT_EQ(FontHeightToSize(12), 90000);
  EXPECT_EQ(FontHeightToSize(std::numeric_limits<int64_t>::min()), std::nullopt);
  EXPECT_EQ(FontHeightToSize(std::numeric_limits<int64_t>::max() / 7500 + 1), std::nullopt);

  EXPECT_EQ(FontSizeToHeight(90000), -12);
  EXPECT_EQ(FontSizeToHeight(100000), -13) << "10 points are 13.3 pixels, truncated";
  EXPECT_EQ(FontSizeToHeight(std::numeric_limits<int64_t>::max()), -1229782938247303)
      << "no overflow of x 96";
}

// --- The limits of a legacy state --------------------------------------------------------------

using Bytes = std::vector<uint8_t>;

StreamComponent Root(std::vector<StreamProperty> properties) {
  StreamComponent root;
  root.class_name = "TOrvaneTqX";
  root.object_name = "Viewer1";
  root.properties = std::move(properties);
  return root;
}

// A list of `items` nil values: one element for the list and one an item.
EncodedValue Nils(size_t items) {
  EncodedValue out(items + 2, 13);
  out.front() = 1;
  out.back() = 0;
  return out;
}

EncodedValue Binary(size_t size) {
  EncodedValue out(5 + size, 0xAB);
  out[0] = 10;
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<uint8_t>(size >> (8 * i));
  return out;
}

// The control's own properties as a save writes them at their largest: a value read by its type as
// an extended float, the texts of 255 characters, PrintScale's longest name, the style of all four.
void SetOwnPropertiesAtTheirLargest(StreamComponent& root) {
  const std::u16string text(255, u'W');
  std::string style(1, '\x0B');
  for (const std::string_view name : {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}) {
    style += static_cast<char>(name.size());
    style += name;
  }
  style += '\0';
  for (const LegacyOwnProperty& own : kLegacyOwnProperties) {
    EncodedValue value = EncodeExtendedValue(-1.5);
    if (own.name == "Caption" || own.name == "Font.Name") value = EncodeWideStringValue(text);
    if (own.name == "PrintScale") value = EncodeIdentifierValue("poProportional");
    if (own.name == "Font.Style") value.assign(style.begin(), style.end());
    SetStreamProperty(root, own.name, std::move(value));
  }
}

struct MemorySource {
  const Bytes& bytes;
  size_t pos = 0;
  static bool Read(void* user, uint8_t* buffer, uint32_t wanted, uint32_t* delivered) {
    auto* self = static_cast<MemorySource*>(user);
    const size_t n = std::min<size_t>(wanted, self->bytes.size() - self->pos);
    std::memcpy(buffer, self->bytes.data() + self->pos, n);
    self->pos += n;
    *delivered = static_cast<uint32_t>(n);
    return true;
  }
};

// A stream read as a legacy state is: under the raised limits, then held to the stream limits for
// what the control keeps.
struct LoadedState {
  bool read = false;
  bool fits = false;
  StreamComponent root;
};

LoadedState LoadState(const Bytes& bytes, const ComponentStreamLimits& kept) {
  LoadedState out;
  MemorySource source{bytes};
  uint32_t consumed = 0;
  uint32_t elements = 0;
  ComponentStreamError error;
  out.read = ReadComponentStream(&MemorySource::Read, &source, out.root, consumed, error,
                                 LegacyStateLimits(kept), &elements);
  out.fits = out.read && LegacyStateFits(out.root, consumed, elements, kept);
  return out;
}

Bytes Write(const StreamComponent& root, const ComponentStreamLimits& limits) {
  Bytes out;
  ComponentStreamError error;
  EXPECT_TRUE(WriteComponentStream(root, out, error, limits)) << error.message;
  return out;
}

// A save writes the loaded tree back with the control's own properties set anew (the names of the
// table, appended in its order where the tree lacks them). Held to the limits its load was held to,
// a state loaded at them could not be saved: 999,990 list items, or binary data 100 bytes under
// 64 MiB, took every save past them. The stream limits bind what the control keeps of a stream; its
// own properties have their rooms on top, when it is read and when it is saved, so that a state
// that loads saves, and its save loads again. A caption that the load applies comes back in the
// save as a wide string, twice the bytes of a narrow one, which once took a state that loaded past
// the limits of its save. Small stream limits (4,096 bytes, 64 elements) stand for the product's
// here.
TEST(LegacyStateLimits, WhatLoadsSavesAndLoadsAgain) {
  const ComponentStreamLimits kept{4096, 128, 64};
  // The rooms, by hand: 14 names with their length bytes (144 bytes), ten scalars of 11, two texts
  // of 5 + 510, "poProportional" with its tag and length (16), the style of four names (42); two
  // elements a property, seven for the style (its value, four names and the end).
  const ComponentStreamLimits raised = LegacyStateLimits(kept);
  EXPECT_EQ(raised.max_size, 4096u + 144 + 110 + 1030 + 16 + 42);
  EXPECT_EQ(raised.max_elements, 64u + 13 * 2 + 7);
  EXPECT_EQ(raised.max_depth, 128u);
  const ComponentStreamLimits product = LegacyStateLimits(kComponentStreamLimits);
  EXPECT_EQ(product.max_size, 64u * 1024 * 1024 + 1342);
  EXPECT_EQ(product.max_elements, 1'000'033u);

  // A root of one list at the element limit: the root, the property and its list count 3.
  const StreamComponent items = Root({{"Items", Nils(64 - 3)}});
  // A root of binary data at the size limit: the signature, the root's frame (21 bytes), the
  // property's name (5) and the binary's tag and length (5).
  const StreamComponent blob = Root({{"Blob", Binary(4096 - 4 - 21 - 5 - 5)}});
  StreamComponent saved_blob = blob;
  SetOwnPropertiesAtTheirLargest(saved_blob);
  StreamComponent long_caption = blob;  // 8 + 5 + 512 bytes against a room of 8 + 515
  SetStreamProperty(long_caption, "Caption", EncodeWideStringValue(std::u16string(256, u'W')));
  // The root, the colour's two elements (or four), the items' property and list: 5 (7) and the items.
  const StreamComponent held_colour = Root({{"color", EncodeIntegerValue(7)}, {"Items", Nils(66 - 5)}});
  const StreamComponent listed_colour = Root({{"color", Nils(2)}, {"Items", Nils(67 - 7)}});
  // A caption of 300 characters as a long string: 313 bytes with its name as loaded, 613 as a save
  // writes it back (a wide string), 90 beyond its room of 523. With binary data of 4,096 - 90 bytes
  // beyond the rest of the frame, what the save writes fits the stream limits to the byte.
  const std::string caption_text(300, 'c');
  const EncodedValue narrow_caption = Text(12, caption_text);
  const auto with_caption = [&](size_t blob) {
    return Root({{"Caption", narrow_caption}, {"Blob", Binary(blob)}});
  };
  const size_t caption_blob = 4096 - 4 - 21 - 5 - 5 - 90;
  const struct {
    StreamComponent root;
    bool fits;
    const char* why;
    std::u16string caption = {};  // the caption the load applied, which a save writes back
  } rows[] = {
      {items, true, "list items to the element limit"},
      {blob, true, "binary data to the size limit"},
      {Root({{"Blob", Binary(4096 - 4 - 21 - 5 - 5 - 100)}}), true,
       "binary data 100 bytes under the size limit"},
      {saved_blob, true, "the same with every own property at its largest: as a save writes it"},
      {with_caption(caption_blob), true, "a long narrow caption counts as the save writes it back",
       std::u16string(300, u'c')},
      {with_caption(caption_blob + 1), false, "one byte more: its save would not fit",
       std::u16string(300, u'c')},
      {Root({{"Items", Nils(64 - 2)}}), false, "one list item over the element limit"},
      {Root({{"Blob", Binary(4096 - 4 - 21 - 5 - 4)}}), false, "one byte over the size limit"},
      {long_caption, false, "a caption of 256 characters: the two beyond its room count"},
      {held_colour, true, "66 elements, two of them an own property within its room (any case of its name)"},
      {listed_colour, false, "67 elements, four of them an own property: the two beyond its room count"},
  };
  for (const auto& row : rows) {
    const Bytes stream = Write(row.root, raised);
    LoadedState loaded = LoadState(stream, kept);
    ASSERT_TRUE(loaded.read) << row.why << ": read within the raised limits";
    EXPECT_EQ(loaded.fits, row.fits) << row.why;
    if (!loaded.fits) continue;
    StreamComponent working = loaded.root;
    SetOwnPropertiesAtTheirLargest(working);
    if (!row.caption.empty()) SetStreamProperty(working, "Caption", EncodeWideStringValue(row.caption));
    Bytes out;
    ComponentStreamError error;
    EXPECT_FALSE(WriteComponentStream(working, out, error, kept)) << row.why << ": held to the stream limits";
    const Bytes saved = Write(working, raised);
    const LoadedState again = LoadState(saved, kept);
    EXPECT_TRUE(again.read && again.fits) << row.why << ": the save loads again";
    working = again.root;
    SetOwnPropertiesAtTheirLargest(working);
    if (!row.caption.empty()) SetStreamProperty(working, "Caption", EncodeWideStringValue(row.caption));
    EXPECT_EQ(Write(working, raised), saved) << row.why << ": and saves the same";
  }
}

}  // namespace legacy_values_test
}  // namespace orvane::control
