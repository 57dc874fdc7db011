// Internal type codes of class DXF names: every accepted name, case and Unicode upper-casing, and
// the names that must not match.

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace korvidan {
namespace class_type_code_test {

// Checks how class_type_code turns a class name into its internal code, by running tables of names
// through it and comparing the results. One table pairs accepted names with their codes, and each
// name is tried as written and again in lower case. A second table holds the harder input: mixed
// case, letters whose upper-case form has another length, and names that must give no code at all.
// Expected codes are unsigned 16-bit numbers, so results are cast before comparing, while a
// separate test pins the signed reading of three of them.
struct NameCase {
  const char* name;
  // Negative codes are written here as 65536 plus the code, so -1 stands as 65535. Two names may
  // share one code, as GEODATA and ACDBGEODATA share 131.
  uint16_t code;
};

// The whole table, written out independently of the implementation's list.
const NameCase kAcceptedNames[] = {
    {"ACDBVIEWREPBLOCKREFERENCE", 7},
    {"OLE2FRAME", 74},
    {"LONG_TRANSACTION", 76},
    {"LWPOLYLINE", 77},
    {"HATCH", 78},
    {"XRECORD", 79},
    {"ACDBPLACEHOLDER", 80},
    {"LAYOUT", 82},
    {"TABLECONTENT", 105},
    {"TABLESTYLE", 106},
    {"ACDBDICTIONARYWDFLT", 120},
    {"DICTIONARYVAR", 121},
    {"PLOTSETTINGS", 122},
    {"MLEADERSTYLE", 123},
    {"IMAGEDEF", 124},
    {"IMAGEDEF_REACTOR", 125},
    {"SCALE", 126},
    {"SORTENTSTABLE", 127},
    {"RASTERVARIABLES", 128},
    {"DBCOLOR", 129},
    {"WIPEOUTVARIABLES", 130},
    {"GEODATA", 131},
    {"ACDBGEODATA", 131},
    {"BLOCKVISIBILITYPARAMETER", 132},
    {"BLOCKREPRESENTATION", 133},
    {"ACDB_BLOCKREPRESENTATION_DATA", 133},
    {"SPATIALFILTER", 134},
    {"SPATIAL_FILTER", 134},
    {"PDFDEFINITION", 135},
    {"DWFDEFINITION", 136},
    {"DGNDEFINITION", 137},
    {"FIELD", 138},
    {"ACDBFIELD", 138},
    {"FIELDLIST", 139},
    {"ACDBFIELDLIST", 139},
    {"VISUALSTYLE", 140},
    {"MATERIAL", 141},
    {"OBJECT_PTR", 142},
    {"ACAD_PROXY_ENTITY", 498},
    {"ACAD_PROXY_OBJECT", 499},
    {"MPOLYGON", 65508},
    {"POINTCLOUDEX", 65509},
    {"ACDBPOINTCLOUDEX", 65509},
    {"POINTCLOUD", 65510},
    {"ACDBPOINTCLOUD", 65510},
    {"NAVISWORKSMODEL", 65511},
    {"COORDINATION_MODEL", 65511},
    {"GEOPOSITIONMARKER", 65512},
    {"POSITIONMARKER", 65512},
    {"RTEXT", 65513},
    {"ARCALIGNEDTEXT", 65514},
    {"SECTIONOBJECT", 65515},
    {"CAMERA", 65516},
    {"LARGE_RADIAL_DIMENSION", 65517},
    {"ARC_DIMENSION", 65518},
    {"LIGHT", 65519},
    {"ACAD_TABLE", 65520},
    {"HELIX", 65521},
    {"DGNUNDERLAY", 65522},
    {"DWFUNDERLAY", 65523},
    {"PDFUNDERLAY", 65524},
    {"NURBSURFACE", 65525},
    {"SWEPTSURFACE", 65526},
    {"REVOLVEDSURFACE", 65527},
    {"LOFTEDSURFACE", 65528},
    {"EXTRUDEDSURFACE", 65529},
    {"PLANESURFACE", 65530},
    {"SURFACE", 65531},
    {"WIPEOUT", 65532},
    {"MULTILEADER", 65533},
    {"MESH", 65534},
    {"IMAGE", 65535},
};

// Changes just the bytes A to Z, whatever the locale, and leaves digits and underscores alone: 'H'
// is 72, and 72 - 65 + 97 gives 104, 'h'. The argument is a copy, so the table stays as it is.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace class_type_code_test

TEST(ClassTypeCode, EveryNameGivesItsCodeInAnyAsciiCase) {
  for (const class_type_code_test::NameCase& row : class_type_code_test::kAcceptedNames) {
    const std::optional<InternalTypeCode> upper = class_type_code(row.name);
    // Must be an ASSERT: the next line dereferences the optional, which is undefined when it is
    // empty. A failure here ends the test, so later rows are not tried.
    ASSERT_TRUE(upper.has_value()) << row.name;
    EXPECT_EQ(static_cast<uint16_t>(*upper), row.code) << row.name;
    // Compares whole optionals, so a lower-case name that finds nothing shows up as a mismatch
    // without a dereference.
    EXPECT_EQ(class_type_code(class_type_code_test::lower_ascii(row.name)), upper) << row.name;
  }
}

TEST(ClassTypeCode, ClassEntityCodesReadAsSmallNegatives) {
  // The same 16 bits as 65533 in the table: 65533 - 65536 = -3.
  EXPECT_EQ(class_type_code("MULTILEADER"), InternalTypeCode{-3});
  EXPECT_EQ(class_type_code("MPOLYGON"), InternalTypeCode{-28});
  EXPECT_EQ(class_type_code("IMAGE"), InternalTypeCode{-1});
}

TEST(ClassTypeCode, CaseAndUnicodeRows) {
  struct Row {
    // A std::string, not a char pointer, because one row holds a NUL in the middle and needs its
    // length of 6 kept.
    std::string name;
    std::optional<uint16_t> code;
    const char* why;
  };
  // Literals are split where the next letter is a hex digit, since "\x81eld" would take the e into
  // the escape. The dotless i row goes from 6 bytes to the 5 of IMAGE, so a length check made
  // before upper-casing would wrongly refuse it.
  const Row rows[] = {
      {"Hatch", 78, "mixed case"},
      {"AcDbField", 138, "second name in mixed case"},
      {"aCdBgEoDaTa", 131, "second name in any case"},
      {"AcDbViewRepBlockReference", 7, "view-representation references are INSERTs"},
      {"\xEF\xAC\x81"
       "eld",
       138, "the fi ligature upper-cases to FI"},
      {"\xC4\xB1mage", 65535, "a dotless i upper-cases to I, shortening the text"},
      {"\xC3\x9F"
       "CALE",
       std::nullopt, "sharp s becomes SS, not S"},
      {"HATCH\xC3\xA9", std::nullopt, "a trailing accented letter makes another name"},
      {" HATCH", std::nullopt, "nothing is trimmed at the front"},
      {"HATCH ", std::nullopt, "nothing is trimmed at the end"},
      {"", std::nullopt, "the empty name"},
      {"HATC", std::nullopt, "a prefix does not match"},
      {"MPOLYGONS", std::nullopt, "a longer name does not match"},
      {"DICTIONARY", std::nullopt, "fixed types are never looked up by name"},
      {"INSERT", std::nullopt, "fixed types are never looked up by name"},
      {"LINE", std::nullopt, "fixed types are never looked up by name"},
      {std::string(200, 'A'), std::nullopt, "a long name"},
      {std::string("HAT\0CH", 6), std::nullopt, "an embedded NUL"},
  };
  for (const Row& row : rows) {
    const std::optional<InternalTypeCode> code = class_type_code(row.name);
    if (row.code) {
      ASSERT_TRUE(code.has_value()) << row.why;
      EXPECT_EQ(static_cast<uint16_t>(*code), *row.code) << row.why;
    } else {
      EXPECT_FALSE(code.has_value()) << row.why;
    }
  }
}

}  // namespace korvidan
