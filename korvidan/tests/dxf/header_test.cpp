// The HEADER reader: every known variable by its conversion, with samples that must be stored and
// samples that must be ignored, and the section's structure.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace header_test {

using orvane::testing::DxfBuilder;

// The known variables by conversion, as the drawing format lists them.
const std::vector<std::string> kText = {
    "$CANNOSCALE", "$CELTYPE",         "$CLAYER",        "$CMLEADERSTYLE", "$CMLSTYLE",  "$CTABLESTYLE",
    "$DIMAPOST",   "$DIMBLK",          "$DIMBLK1",       "$DIMBLK2",       "$DIMLDRBLK", "$DIMPOST",
    "$DIMSTYLE",   "$FINGERPRINTGUID", "$HYPERLINKBASE", "$LASTSAVEDBY",   "$MENU",      "$PROJECTNAME",
    "$PUCSNAME",   "$STYLESHEET",      "$TEXTSTYLE",     "$UCSBASE",       "$UCSNAME",   "$VERSIONGUID",
};
// Both $PDSIZE and $USERR1 stand in this list, and read_variable uses the same two as its marker,
// so it has to swap them when $PDSIZE itself is under test.
const std::vector<std::string> kReal = {
    "$ANGBASE",    "$CAMERAHEIGHT", "$CANNOSCALEVALUE", "$CELTSCALE",
    "$CHAMFERA",   "$CHAMFERB",     "$CHAMFERC",        "$CHAMFERD",
    "$CMLSCALE",   "$DIMALTF",      "$DIMALTRND",       "$DIMASZ",
    "$DIMCEN",     "$DIMDLE",       "$DIMDLI",          "$DIMEXE",
    "$DIMEXO",     "$DIMGAP",       "$DIMLFAC",         "$DIMRND",
    "$DIMSCALE",   "$DIMTFAC",      "$DIMTM",           "$DIMTP",
    "$DIMTSZ",     "$DIMTVP",       "$DIMTXT",          "$ELEVATION",
    "$FACETRES",   "$FILLETRAD",    "$LATITUDE",        "$LENSLENGTH",
    "$LOFTANG1",   "$LOFTANG2",     "$LOFTMAG1",        "$LOFTMAG2",
    "$LONGITUDE",  "$LTSCALE",      "$NORTHDIRECTION",  "$PDSIZE",
    "$PELEVATION", "$PLINEWID",     "$PSVPSCALE",       "$SHADOWPLANELOCATION",
    "$SKETCHINC",  "$STEPSIZE",     "$STEPSPERSEC",     "$TDCREATE",
    "$TDINDWG",    "$TDUPDATE",     "$TDUSRTIMER",      "$TEXTSIZE",
    "$THICKNESS",  "$TRACEWID",     "$USERR1",          "$USERR2",
    "$USERR3",     "$USERR4",       "$USERR5",          "$VIEWTWIST",
};
// $DIMFIT and $DIMATFIT write one field. Listing both does no harm, because each name is read in a
// document of its own.
const std::vector<std::string> kInt16 = {
    "$ANGDIR",
    "$ATTMODE",
    "$AUNITS",
    "$AUPREC",
    "$CELWEIGHT",
    "$CEPSNTYPE",
    "$CMLJUST",
    "$COORDS",
    "$DIMADEC",
    "$DIMALTD",
    "$DIMALTTD",
    "$DIMALTTZ",
    "$DIMALTU",
    "$DIMALTZ",
    "$DIMASSOC",
    "$DIMATFIT",
    "$DIMAUNIT",
    "$DIMAZIN",
    "$DIMDEC",
    "$DIMFIT",
    "$DIMFRAC",
    "$DIMJUST",
    "$DIMLUNIT",
    "$DIMLWD",
    "$DIMLWE",
    "$DIMTAD",
    "$DIMTDEC",
    "$DIMTMOVE",
    "$DIMTOLJ",
    "$DIMTZIN",
    "$DIMZIN",
    "$DRAGMODE",
    "$ENDCAPS",
    "$HALOGAP",
    "$HIDETEXT",
    "$INDEXCTL",
    "$INSUNITS",
    "$INTERSECTIONCOLOR",
    "$INTERSECTIONDISPLAY",
    "$ISOLINES",
    "$JOINSTYLE",
    "$LOFTNORMALS",
    "$LOFTPARAM",
    "$LUNITS",
    "$LUPREC",
    "$MAXACTVP",
    "$MEASUREMENT",
    "$OBSCOLOR",
    "$OBSLTYPE",
    "$PDMODE",
    "$PICKSTYLE",
    "$PROXYGRAPHICS",
    "$PUCSORTHOVIEW",
    "$SHADEDGE",
    "$SHADEDIF",
    "$SORTENTS",
    "$SPLINESEGS",
    "$SPLINETYPE",
    "$SURFTAB1",
    "$SURFTAB2",
    "$SURFTYPE",
    "$SURFU",
    "$SURFV",
    "$TEXTQLTY",
    "$TREEDEPTH",
    "$UCSORTHOVIEW",
    "$USERI1",
    "$USERI2",
    "$USERI3",
    "$USERI4",
    "$USERI5",
    "$XCLIPFRAME",
};
const std::vector<std::string> kInt32 = {
    "$OSMODE",
    "$TIMEZONE",
};
const std::vector<std::string> kInt64 = {
    "$REQUIREDVERSIONS",
};
// A flag takes a value of another kind as false instead of ignoring it, so the table below has no
// ignored samples for this conversion.
const std::vector<std::string> kFlag = {
    "$ATTDIA",    "$ATTREQ",    "$BLIPMODE", "$DELOBJ",    "$DIMALT",    "$DIMASO",    "$DIMLIM",
    "$DIMSAH",    "$DIMSD1",    "$DIMSD2",   "$DIMSE1",    "$DIMSE2",    "$DIMSHO",    "$DIMSOXD",
    "$DIMTIH",    "$DIMTIX",    "$DIMTOFL",  "$DIMTOH",    "$DIMTOL",    "$DIMUPT",    "$DISPSILH",
    "$FILLMODE",  "$LIMCHECK",  "$MIRRTEXT", "$ORTHOMODE", "$PLIMCHECK", "$PLINEGEN",  "$PSLTSCALE",
    "$QTEXTMODE", "$REGENMODE", "$SPLFRAME", "$TILEMODE",  "$USRTIMER",  "$VISRETAIN", "$WORLDVIEW",
};
const std::vector<std::string> kBoolean = {
    "$CAMERADISPLAY", "$EXTNAMES", "$LWDISPLAY", "$OLESTARTUP", "$PSTYLEMODE", "$XEDIT",
};
const std::vector<std::string> kColour = {
    "$CECOLOR",
    "$DIMCLRD",
    "$DIMCLRE",
    "$DIMCLRT",
};
// The value comes as an integer holding a character code: 44 gives the comma.
const std::vector<std::string> kCharacter = {
    "$DIMDSEP",
};
const std::vector<std::string> kPoint3 = {
    "$EXTMAX",  "$EXTMIN",   "$INSBASE",  "$PEXTMAX", "$PEXTMIN", "$PINSBASE",
    "$PUCSORG", "$PUCSXDIR", "$PUCSYDIR", "$UCSORG",  "$UCSXDIR", "$UCSYDIR",
};
const std::vector<std::string> kPoint2 = {
    "$LIMMAX",
    "$LIMMIN",
    "$PLIMMAX",
    "$PLIMMIN",
};
// These names are recognised but have no effect on the header. Their group must still be consumed
// so that the following variable is read.
const std::vector<std::string> kDropped = {
    "$ACADMAINTVER",
    "$TDUCREATE",
    "$TDUUPDATE",
};

using Group = std::pair<int32_t, std::string>;
using Groups = std::vector<Group>;

// One row of the conversion table: the names that share a conversion and the value groups tried on
// each of them.
struct ConversionSamples {
  const char* conversion;
  // Points at one of the lists above, which live as long as the program, so the row neither copies
  // nor owns the names.
  const std::vector<std::string>* names;
  Groups first;                 // stored
  Groups second;                // stored, and different from the first
  std::vector<Groups> ignored;  // leave the variable as it was
};

// Reads a HEADER section made of one variable with the given value groups, followed by a second
// variable with 2.5: that the second is stored shows the first took exactly its own groups.
HeaderVariables read_variable(const std::string& name, const Groups& value) {
  // The marker must be another variable than the one under test. With $PDSIZE as its own marker,
  // the 2.5 would overwrite the value being examined.
  const bool pdsize = name == "$PDSIZE";
  DxfBuilder b;
  b.section("HEADER").add(9, name);
  // A value may span several groups, as a point does with 10, 20 and 30. They are written in the
  // order given, directly after the name.
  for (const auto& [code, text] : value) b.add(code, text);
  b.variable(pdsize ? "$USERR1" : "$PDSIZE", 40, "2.5").end_section().eof();
  Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(b);
  EXPECT_TRUE(outcome) << name;
  // The failure is already recorded, so an empty header is returned to let the remaining names run
  // instead of dereferencing a failed result.
  if (!outcome) return {};
  // A copy, since the marker field is changed below before the header is returned.
  HeaderVariables header = outcome->document.header;
  // Refers to the field of whichever marker was written above, so the check and the reset below
  // both act on the right one.
  double& marker = pdsize ? header.userr1 : header.pdsize;
  EXPECT_EQ(marker, 2.5) << name << ": the next variable must be read";
  // Without this reset an ignored value could never compare equal to default_header(), because the
  // 2.5 of the marker would remain in the result.
  marker = 0.0;  // the default of both
  return header;
}

// The header of a new document (its defaults include the handles of the default tables).
HeaderVariables default_header() {
  // Returned by value, as the temporary Document is gone once the statement ends.
  return Document().header;
}

// Runs each listed name through read_variable with the samples of its conversion. A name added to
// a list is thereby covered without further code, as long as the samples suit it.
TEST(HeaderSectionTest, EveryKnownVariableByConversion) {
  const HeaderVariables defaults = default_header();
  // The integer rows probe the width of the target. 40000 exceeds the 16-bit maximum of 32767 and
  // is ignored there, but is stored as 32-bit; 5000000000 exceeds 2147483647 and is ignored as
  // 32-bit, but is stored as 64-bit. Values out of range are dropped whole, not clipped. The text
  // row has a real group as its second stored sample, so text is not limited to text groups.
  const ConversionSamples samples[] = {
      {"text", &kText, {{1, "alpha"}}, {{40, "1.5"}}, {}},
      {"real", &kReal, {{40, "12345.5"}}, {{40, "-7.25"}}, {{{70, "5"}}, {{40, "abc"}}}},
      {"int16", &kInt16, {{70, "12345"}}, {{70, "-32768"}}, {{{70, "40000"}}, {{40, "1.5"}}}},
      {"int32", &kInt32, {{90, "40000"}}, {{90, "-5"}}, {{{90, "5000000000"}}, {{40, "1.0"}}}},
      {"int64", &kInt64, {{160, "5000000000"}}, {{160, "1"}}, {{{40, "1.0"}}}},
      {"flag", &kFlag, {{70, "1"}}, {{70, "0"}}, {}},
      {"boolean", &kBoolean, {{290, "1"}}, {{290, "0"}}, {}},
      {"colour", &kColour, {{62, "1"}}, {{62, "256"}}, {{{62, "40000"}}, {{40, "1.0"}}}},
      {"character", &kCharacter, {{70, "44"}}, {{70, "95"}}, {{{70, "70000"}}}},
      {"point3",
       &kPoint3,
       {{10, "1"}, {20, "2"}, {30, "3"}},
       {{10, "4"}, {20, "5"}, {30, "6"}},
       {{{70, "1"}}}},
      {"point2", &kPoint2, {{10, "1"}, {20, "2"}}, {{10, "3"}, {20, "4"}}, {{{10, "x"}, {20, "y"}}}},
  };
  for (const ConversionSamples& s : samples) {
    for (const std::string& name : *s.names) {
      // The same few assertions serve every name, so a failure needs the conversion and the name
      // to be traceable.
      SCOPED_TRACE(std::string(s.conversion) + " " + name);
      const HeaderVariables first = read_variable(name, s.first);
      const HeaderVariables second = read_variable(name, s.second);
      // If neither sample were stored, both headers would equal the defaults and so each other. A
      // difference therefore proves that at least one value arrived.
      EXPECT_NE(first, second) << "the value is stored";
      // Just one sample has to differ from the defaults, since the other may happen to equal them.
      // With a flag this is certain: the default is either true or false, and the samples are 1
      // and 0.
      EXPECT_TRUE(first != defaults || second != defaults);
      // The whole header is compared, so a rejected value that lands in some other field fails
      // here as well.
      for (const Groups& ignored : s.ignored) EXPECT_EQ(read_variable(name, ignored), defaults);
    }
  }
  // The marker check inside read_variable matters as much as the comparison here: it shows that
  // the discarded group was consumed and did not disturb the next variable.
  for (const std::string& name : kDropped) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_variable(name, {{70, "1"}}), defaults) << "read and discarded";
  }
}

// Pins single fields to exact values, where the table test above can tell no more than that
// something changed.
TEST(HeaderSectionTest, ConversionRules) {
  const HeaderVariables defaults = default_header();
  // Flags are written whatever the value: only the integer 1 is true.
  EXPECT_FALSE(read_variable("$FILLMODE", {{70, "2"}}).fillmode);
  // A real 1.0 and, below, a boolean 1 are not the integer 1, so both write false.
  EXPECT_FALSE(read_variable("$FILLMODE", {{40, "1.0"}}).fillmode);
  EXPECT_FALSE(read_variable("$FILLMODE", {{290, "1"}}).fillmode);
  EXPECT_TRUE(read_variable("$DIMASO", {{70, "1"}}).dimaso);
  // Boolean variables take only boolean groups.
  EXPECT_TRUE(read_variable("$LWDISPLAY", {{290, "1"}}).lwdisplay);
  // The 70 group parses as an integer, and a boolean variable does not turn that into true.
  EXPECT_FALSE(read_variable("$XEDIT", {{70, "1"}}).xedit);
  // Only the parsed kind counts, not the group code the format gives the variable.
  EXPECT_EQ(read_variable("$LTSCALE", {{40, "2.5"}}).ltscale, 2.5);
  // An integer is not widened to a real: 2 leaves the scale at its default instead of making it
  // 2.0.
  EXPECT_EQ(read_variable("$LTSCALE", {{70, "2"}}).ltscale, defaults.ltscale);
  // The lowest 16-bit value is still in range.
  EXPECT_EQ(read_variable("$PDMODE", {{70, "-32768"}}).pdmode, -32768);
  // The range follows the variable, not the group code: 40000 in a 70 group is too large for the
  // 16-bit variables above, yet fits this 32-bit one.
  EXPECT_EQ(read_variable("$OSMODE", {{70, "40000"}}).osmode, 40000);
  EXPECT_EQ(read_variable("$DIMFIT", {{70, "5"}}).dimatfit, 5) << "$DIMFIT shares the field of $DIMATFIT";
  EXPECT_EQ(read_variable("$DIMDSEP", {{70, "44"}}).dimdsep, U',');
  // 300 is 256 + 44, so its low byte is the code of the comma, and the result is the same as for
  // 44. Compare 70000 in the table above, which is ignored.
  EXPECT_EQ(read_variable("$DIMDSEP", {{70, "300"}}).dimdsep, U',');
  // Colour numbers have two special values: 256 stands for the colour of the layer and 0 for that
  // of the block. 7 below is an ordinary index.
  EXPECT_EQ(read_variable("$CECOLOR", {{62, "256"}}).cecolor, EntityColor::by_layer());
  EXPECT_EQ(read_variable("$CECOLOR", {{62, "0"}}).cecolor, EntityColor::by_block());
  EXPECT_EQ(read_variable("$CECOLOR", {{62, "7"}}).cecolor, EntityColor::from_index(7));
  EXPECT_EQ(read_variable("$EXTMIN", {{10, "1"}, {20, "2"}, {30, "3"}}).extmin, (Vector3{1, 2, 3}));
  // Coordinates are taken by their order and their kind. The codes 11, 120 and 1030 are all reals,
  // so they fill x, y and z just as 10, 20 and 30 do.
  EXPECT_EQ(read_variable("$EXTMIN", {{11, "1"}, {120, "2"}, {1030, "3"}}).extmin, (Vector3{1, 2, 3}));
}

// The seed is hexadecimal text. A text that is not entirely a valid number leaves the old seed in
// place; no valid leading part is salvaged from it.
TEST(HeaderSectionTest, HandleSeed) {
  // Taken from a new document, so the refused texts are compared with the seed that was there
  // before reading.
  const Handle unchanged = default_header().handseed;
  struct Case {
    const char* text;
    Handle want;
  };
  // A plus sign, lower-case digits and long runs of leading zeros are accepted, while a minus
  // sign, a 0x prefix and a space on either side are refused. The limit is the value, not the
  // length: 1 followed by sixteen zeros is 2 to the 64th, one more than 64 bits can hold, whereas
  // the longer text full of leading zeros is simply 1.
  const Case cases[] = {
      {"1F", 0x1F},       {"+1f", 0x1F},       {"00000000000000000001", 1},
      {"-1", unchanged},  {"0x1F", unchanged}, {"", unchanged},
      {" 1F", unchanged}, {"1F ", unchanged},  {"10000000000000000", unchanged},
  };
  for (const Case& c : cases) EXPECT_EQ(read_variable("$HANDSEED", {{5, c.text}}).handseed, c.want) << c.text;
}

// Wraps the given groups in a HEADER section and reads them as a complete drawing. Unlike
// read_variable it adds no marker and returns the full outcome, so callers can also look at the
// version.
DxfReadOutcome read_header(const DxfBuilder& header_groups) {
  DxfBuilder b;
  b.section("HEADER").append(header_groups).end_section().eof();
  Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(b);
  EXPECT_TRUE(outcome);
  // A failed read is recorded above and yields an empty outcome, so the caller's checks still run
  // and fail without touching a missing value.
  return outcome ? std::move(*outcome) : DxfReadOutcome{};
}

TEST(HeaderSectionTest, Version) {
  struct Case {
    const char* text;
    DwgVersion want;
  };
  // AD1018 is accepted as AC1018, but otherwise the match is exact: lower case or a trailing space
  // makes the version Unknown, and so does the older AC1009.
  const Case cases[] = {{"AC1015", DwgVersion::AC1015},
                        {"AD1018", DwgVersion::AC1018},
                        {"AC1009", DwgVersion::Unknown},
                        {"ac1015", DwgVersion::Unknown},
                        {"AC1015 ", DwgVersion::Unknown}};
  for (const Case& c : cases) {
    const DxfReadOutcome outcome = read_header(DxfBuilder().variable("$ACADVER", 1, c.text));
    EXPECT_EQ(outcome.document.version, c.want) << c.text;
  }
  // With nothing to overwrite it, the version of a new document remains.
  EXPECT_EQ(read_header(DxfBuilder()).document.version, DwgVersion::AC1032) << "no $ACADVER";
  // The text follows the recognised version, not the file: AC1009 is not kept as written.
  EXPECT_EQ(read_header(DxfBuilder().variable("$ACADVER", 1, "AC1009")).version_text, "UNKNOWN");
}

// The raw byte 0xC0 follows the code page, and its decoding tells which one is in force. C3 80 is
// the UTF-8 form of U+00C0, the result when the reader's decoding stays as it was; D0 90 is
// U+0410, from code page 1251; EF BF BD is the replacement character U+FFFD.
TEST(HeaderSectionTest, CodePageSwitchesTheDecodingOfOldDrawings) {
  struct Case {
    const char* version;  // nullptr: no $ACADVER
    const char* code_page;
    const char* project;  // what the byte 0xC0 of the next text becomes
  };
  const Case cases[] = {
      {"AC1015", "ANSI_1251", "\xD0\x90"},  // Cyrillic capital A
      {"AC1018", "big5", "\xEF\xBF\xBD"},   // a lead byte without its trail byte is malformed
      {"AC1015", "UTF-8", "\xC3\x80"},      // Unicode names keep the reader's decoding
      {"AC1024", "ANSI_1251", "\xC3\x80"},  // Unicode drawings keep the reader's decoding
      {nullptr, "ANSI_1251", "\xC3\x80"},   // a new document counts as AC1032
  };
  for (const Case& c : cases) {
    DxfBuilder groups;
    // The version goes first, since whether the code page takes effect depends on it.
    if (c.version) groups.variable("$ACADVER", 1, c.version);
    // The project name has to come after the code page, because the switch applies to text read
    // later.
    groups.variable("$DWGCODEPAGE", 3, c.code_page).variable("$PROJECTNAME", 1, "\xC0");
    const DxfReadOutcome outcome = read_header(groups);
    // The name of the code page is stored as written even in the cases where it leaves the
    // decoding alone.
    EXPECT_EQ(outcome.document.header.dwgcodepage, c.code_page);
    EXPECT_EQ(outcome.document.header.projectname, c.project)
        << (c.version ? c.version : "none") << " " << c.code_page;
  }
}

TEST(HeaderSectionTest, UnknownVariablesAreSkippedWithTheirGroups) {
  // Names match exactly: a different case or a trailing space makes a known name unknown. The very
  // long and the very short name must be skipped like the others.
  for (const char* name : {"$XYZ", "$ltscale", "$LTSCALE ", "$ABCDEFGHIJKLMNOPQRSTU", "$A"}) {
    const DxfReadOutcome outcome =
        read_header(DxfBuilder().add(9, name).add(70, "3").add(40, "9.5").variable("$PDSIZE", 40, "2"));
    // The expected header differs from a new one in $PDSIZE alone, so a 3 or 9.5 that leaks from
    // the skipped groups into another field is noticed.
    HeaderVariables want = default_header();
    want.pdsize = 2.0;
    EXPECT_EQ(outcome.document.header, want) << name;
  }
}

TEST(HeaderSectionTest, AMissingValueNeverTakesTheNextVariable) {
  // A variable without its value group keeps its value, and the next variable is read normally.
  const DxfReadOutcome outcome = read_header(DxfBuilder()
                                                 .add(9, "$CLAYER")
                                                 .variable("$LTSCALE", 40, "2")
                                                 .add(9, "$FILLMODE")
                                                 .add(9, "$LIMMIN")
                                                 .add(10, "1")
                                                 .add(9, "$LIMMAX")
                                                 .add(10, "3")
                                                 .add(20, "4")
                                                 .add(9, "$EXTMIN")
                                                 .add(10, "1")
                                                 .add(20, "2")
                                                 .add(9, "$EXTMAX")
                                                 .add_point(10, 5, 6, 7)
                                                 .add(9, "$ACADMAINTVER")
                                                 .variable("$PDMODE", 70, "3"));
  // The reader has to look at a group before it knows that the value is missing. Each check below
  // fails if the 9 group that ended a search was lost, since the variable it names would then go
  // unread.
  const HeaderVariables& h = outcome.document.header;
  const HeaderVariables defaults = default_header();
  EXPECT_EQ(h.clayer, defaults.clayer);
  EXPECT_EQ(h.ltscale, 2.0);
  EXPECT_EQ(h.fillmode, defaults.fillmode);
  // Coordinates are stored as they come: x is already 1 when the next name turns up in place of y,
  // and y keeps its default.
  EXPECT_EQ(h.limmin, (Vector2{1, defaults.limmin.y}));
  EXPECT_EQ(h.limmax, (Vector2{3, 4}));
  // The same for three coordinates, with z left over. $EXTMAX after it is still read in full.
  EXPECT_EQ(h.extmin, (Vector3{1, 2, defaults.extmin.z}));
  EXPECT_EQ(h.extmax, (Vector3{5, 6, 7}));
  // A discarded variable obeys the rule too: $ACADMAINTVER has no value here and must not swallow
  // the name $PDMODE.
  EXPECT_EQ(h.pdmode, 3);
}

// A DXF header names the current records; their handles, those of the standard linetypes and of the
// standard dictionaries follow from the records the file holds, never from a new document's. The
// current material comes as a handle group.
TEST(HeaderSectionTest, TheCurrentRecordsGiveTheHeaderTheirHandles) {
  // The header comes before the tables and objects, so the names in it cannot be resolved while it
  // is read; the handles are settled from records that appear later in the drawing.
  DxfBuilder b;
  b.section("HEADER")
      .variable("$CLAYER", 8, "Walls")
      .variable("$CELTYPE", 6, "Dashed")
      .variable("$TEXTSTYLE", 7, "Notes")
      .variable("$DIMSTYLE", 2, "ISO-25")
      .variable("$CMLSTYLE", 2, "Double")
      .variable("$CMATERIAL", 347, "5A")
      .end_section();
  b.section("TABLES").table("LTYPE", "5");
  // Handles are hexadecimal text, so "50" is expected as 0x50 below.
  for (const auto& [handle, name] : {std::pair{"50", "ByBlock"}, std::pair{"51", "ByLayer"},
                                     std::pair{"52", "Continuous"}, std::pair{"53", "Dashed"}}) {
    b.add(0, "LTYPE").add(5, handle).add(2, name).add_int(70, 0);
  }
  b.end_table();
  b.table("LAYER", "2").add(0, "LAYER").add(5, "54").add(2, "Walls").add_int(70, 0).end_table();
  b.table("STYLE", "3").add(0, "STYLE").add(5, "55").add(2, "Notes").add_int(70, 0).end_table();
  // A DIMSTYLE record gives its own handle in group 105, where the other records here use group 5.
  b.table("DIMSTYLE", "A").add(0, "DIMSTYLE").add(105, "56").add(2, "ISO-25").add_int(70, 0).end_table();
  b.end_section();
  b.section("OBJECTS");
  // The root dictionary, owned by handle 0. Each entry is a name in group 3 followed by the handle
  // of its object in group 350, which is how the group, multiline style and layout dictionaries
  // are identified.
  b.add(0, "DICTIONARY").add(5, "C").add(330, "0").add(3, "ACAD_GROUP").add(350, "57");
  b.add(3, "ACAD_MLINESTYLE").add(350, "58").add(3, "ACAD_LAYOUT").add(350, "59");
  b.add(0, "DICTIONARY").add(5, "57").add(330, "C");
  // The entry "Double" and the MLINESTYLE object below agree on the name and on the handle 5B.
  b.add(0, "DICTIONARY").add(5, "58").add(330, "C").add(3, "Double").add(350, "5B");
  b.add(0, "DICTIONARY").add(5, "59").add(330, "C");
  b.add(0, "MLINESTYLE").add(5, "5B").add(330, "58").add(2, "Double").add_int(70, 0);
  b.end_section().eof();
  Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(b);
  // Stops the test on failure, because the outcome is dereferenced below.
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const HeaderVariables& h = outcome->document.header;
  EXPECT_EQ(h.clayer_handle, 0x54u);
  EXPECT_EQ(h.celtype_handle, 0x53u);
  EXPECT_EQ(h.textstyle_handle, 0x55u);
  EXPECT_EQ(h.dimstyle_handle, 0x56u);
  EXPECT_EQ(h.cmlstyle_handle, 0x5Bu);
  // Kept as given in the header: no object in this drawing has the handle 5A.
  EXPECT_EQ(h.cmaterial_handle, 0x5Au);
  EXPECT_EQ(h.byblock_linetype_handle, 0x50u);
  EXPECT_EQ(h.bylayer_linetype_handle, 0x51u);
  EXPECT_EQ(h.continuous_linetype_handle, 0x52u);
  EXPECT_EQ(h.group_dictionary_handle, 0x57u);
  EXPECT_EQ(h.mlinestyle_dictionary_handle, 0x58u);
  EXPECT_EQ(h.layout_dictionary_handle, 0x59u);
  // The file has no material dictionary: no handle, rather than a new document's. A new document's
  // dimension linetype handle (19) names no linetype of the file: none either.
  EXPECT_EQ(h.material_dictionary_handle, 0u);
  EXPECT_EQ(h.dimltype_handle, 0u);
}

// The header names the dimension text style and linetypes, which the document keeps by handle
// alone: each gets the handle of the record of its name (names compare without case), and a name
// that no record bears, or an empty one, gives none.
TEST(HeaderSectionTest, TheDimensionTextStyleAndLinetypesGetTheHandlesOfTheirRecords) {
  // The four names cover a match in another case, an exact match, an empty name and a name without
  // a record.
  DxfBuilder b;
  b.section("HEADER")
      .variable("$DIMTXSTY", 7, "romans")
      .variable("$DIMLTYPE", 6, "Center")
      .variable("$DIMLTEX1", 6, "")
      .variable("$DIMLTEX2", 6, "Missing")
      .end_section();
  b.section("TABLES").table("LTYPE", "5");
  for (const auto& [handle, name] : {std::pair{"14", "ByBlock"}, std::pair{"15", "ByLayer"},
                                     std::pair{"16", "Continuous"}, std::pair{"41", "Center"}}) {
    b.add(0, "LTYPE").add(5, handle).add(2, name).add_int(70, 0);
  }
  b.end_table();
  b.table("STYLE", "3");
  b.add(0, "STYLE").add(5, "11").add(2, "Standard").add_int(70, 0);
  // Second in its table, so taking the first text style instead of searching by name would give
  // 0x11 and fail.
  b.add(0, "STYLE").add(5, "40").add(2, "ROMANS").add_int(70, 0);
  b.end_table().end_section().eof();
  Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(b);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const HeaderVariables& h = outcome->document.header;
  EXPECT_EQ(h.dimtxsty_handle, 0x40u);
  EXPECT_EQ(h.dimltype_handle, 0x41u);
  EXPECT_EQ(h.dimltex1_handle, 0u);
  EXPECT_EQ(h.dimltex2_handle, 0u);
}

// The group found in place of the layer name is the ENDSEC itself. It must still close the
// section; if it were consumed as a value, the TABLES section would not be read properly.
TEST(HeaderSectionTest, AMissingValueBeforeEndsecEndsTheSection) {
  DxfBuilder b;
  b.section("HEADER").add(9, "$CLAYER").end_section();
  b.section("TABLES").table("LAYER").add(0, "LAYER").add(2, "Walls").end_table().end_section().eof();
  Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(b);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  // The default stays although the drawing has a layer of its own, "Walls".
  EXPECT_EQ(outcome->document.header.clayer, "0");
  EXPECT_TRUE(outcome->document.layers.get("Walls")) << "the following section is read";
}

// Calls read_header_section directly, with a reader placed after the opening of the section, so
// that its position afterwards can be examined.
TEST(HeaderSectionTest, SectionStructure) {
  // Groups that are no variables are dropped; a HEADER without ENDSEC ends where the next section
  // begins, which is left to the read driver.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder()
                                                              .add(0, "FOO")
                                                              .add(70, "1")
                                                              .variable("$PDMODE", 70, "3")
                                                              .add(0, "SECTION")
                                                              .add(2, "TABLES"));
  Document document;
  ASSERT_TRUE(read_header_section(reader, document));
  EXPECT_EQ(document.header.pdmode, 3);
  // The result can be an error, the end of the input or a pair, so all three are told apart before
  // the pair is used.
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "SECTION")) << "the next section's start is given back";
  // Exactly one note: the dropped FOO and 70 groups are passed over without a message, while the
  // missing ENDSEC is reported.
  ASSERT_EQ(document.notes.entries.size(), 1u);
  EXPECT_EQ(document.notes.entries[0].text, "Section HEADER has no ENDSEC; it ends at the next SECTION");

  // A variable that comes twice is applied twice.
  EXPECT_EQ(read_header(DxfBuilder().variable("$PDMODE", 70, "3").variable("$PDMODE", 70, "5"))
                .document.header.pdmode,
            5);
}

TEST(HeaderSectionTest, ReadErrorsEndTheSection) {
  // Raw text is needed here to place an invalid line. The first four lines form two valid pairs,
  // and the fifth has x where a group code is due.
  DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes("9\n$PDMODE\n70\n3\nx\n"));
  Document document;
  Result<void> read = read_header_section(reader, document);
  // Must stop on failure, as the error is read next.
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "Parse error: Invalid DXF code at line 5: 'x'");
  // Variables are applied as they are read and not rolled back, so callers may find a partly
  // filled header after an error.
  EXPECT_EQ(document.header.pdmode, 3) << "what was stored stays stored";
}

}  // namespace
}  // namespace korvidan
