#include "control/legacy_values.h"

#include <cstdint>
#include <limits>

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

}  // namespace
}  // namespace orvane::control
