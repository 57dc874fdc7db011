/*
 * Checks how a drawing's six-byte version code is read, once as a version and once as the coarser
 * format class, and how both are shown as text. One table row drives both readings, so a code has
 * to be accepted or refused by the two together. The second test goes from version to class, where
 * Unknown has a display text but gives an error instead of a class.
 */
#include "korvidan/support/dwg_version.h"

#include <gtest/gtest.h>

namespace korvidan {
namespace dwg_version_test {

struct CodeCase {
  std::string_view code;
  std::optional<DwgVersion> version;
  std::optional<DwgFormatClass> format_class;
  const char* why;
};

TEST(DwgVersionFromCode, SixteenCodesAndNothingElse) {
  const CodeCase cases[] = {
      {"AC1012", DwgVersion::AC1012, DwgFormatClass::R13R14, "R13"},
      {"AC1014", DwgVersion::AC1014, DwgFormatClass::R13R14, "R14"},
      {"AC1015", DwgVersion::AC1015, DwgFormatClass::R2000, "R2000"},
      {"AC1018", DwgVersion::AC1018, DwgFormatClass::R2004, "R2004"},
      {"AD1018", DwgVersion::AC1018, DwgFormatClass::R2004, "AD prefix is accepted"},
      {"AC1021", DwgVersion::AC1021, DwgFormatClass::R2007, "R2007"},
      {"AC1024", DwgVersion::AC1024, DwgFormatClass::R2010Plus, "R2010"},
      {"AC1027", DwgVersion::AC1027, DwgFormatClass::R2010Plus, "R2013"},
      {"AD1032", DwgVersion::AC1032, DwgFormatClass::R2010Plus, "R2018 with AD"},
      {"AC1018 ", std::nullopt, std::nullopt, "seven bytes"},
      {"AC101", std::nullopt, std::nullopt, "five bytes"},
      {"ac1018", std::nullopt, std::nullopt, "lower case"},
      {"AC1009", std::nullopt, std::nullopt, "R11 is older than supported"},
      {"AC1013", std::nullopt, std::nullopt, "no such release"},
      {"AE1018", std::nullopt, std::nullopt, "other prefix"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(from_code<DwgVersion>(c.code), c.version) << c.why;
    EXPECT_EQ(from_code<DwgFormatClass>(c.code), c.format_class) << c.why;
  }
}

TEST(DwgVersion, DisplayAndClassOfVersion) {
  EXPECT_EQ(display_text(DwgVersion::Unknown), "Unknown");
  EXPECT_EQ(display_text(DwgVersion::AC1021), "AC1021");
  // A class shows the last two digits of its oldest code in the table above: AC24 stands for
  // AC1024, AC1027 and AC1032, AC12 for AC1012 and AC1014.
  EXPECT_EQ(display_text(DwgFormatClass::R2010Plus), "AC24");
  EXPECT_EQ(display_text(DwgFormatClass::R13R14), "AC12");
  EXPECT_EQ(version_code_text(DwgVersion::Unknown), "UNKNOWN");
  EXPECT_EQ(*from_version(DwgVersion::AC1027), DwgFormatClass::R2010Plus);
  const auto unknown = from_version(DwgVersion::Unknown);
  // Stops the test here if a class came back, since error() is read next.
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "Unsupported CAD version: Unknown");
  // Versions compare by age, so the order of the enumerators matters.
  EXPECT_LT(DwgVersion::AC1018, DwgVersion::AC1021);
}

}  // namespace
}  // namespace korvidan
