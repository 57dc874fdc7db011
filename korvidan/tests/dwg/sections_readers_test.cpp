// The frames of the classes and header sections, the classes records, the summary information, the
// preview directory and the SipHash-1-3 fingerprints.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_reader/summary_info_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/classes_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/header_reader.h"
#include "korvidan/io/dwg/preview.h"
#include "korvidan/support/siphash.h"
#include "testing/record_writer.h"

namespace korvidan {
namespace sections_readers_test {

using orvane::testing::BitWriter;

// Builds DWG sections byte by byte in memory, hands them to the readers and compares the decoded
// values or the exact error text. Each builder pairs with a reader: classes_section with
// read_classes, header_of with read_header_variables, summary_bytes with read_summary_info, and
// preview_block with check_image_sentinel and read_preview. Builders and readers must agree on the
// layout, so a change of layout in one needs the same change in the other. Frame errors are made
// by damaging a good section at fixed byte offsets. The tests share no state and may run in any
// order.
struct ClassSpec {
  int16_t number;
  const char* dxf_name;
  uint16_t item_class_id;
};

// A classes section of the version with the given records.
std::vector<uint8_t> classes_section(DwgVersion version, const std::vector<ClassSpec>& classes,
                                     int16_t max = 600, bool high_size_word = false) {
  BitWriter data;
  BitWriter strings;
  // From AC1021 the texts go to a stream of their own, before that they lie between the numbers.
  // The reference lets the record loop below write both layouts without a branch.
  BitWriter& texts = version >= DwgVersion::AC1021 ? strings : data;
  // Only AC1018 and later open with the highest class number; for AC1015 the max argument is not
  // written at all.
  if (version >= DwgVersion::AC1018) {
    data.write_bit_short(max);
    data.write_raw_char(0);
    data.write_raw_char(0);
    data.write_bit(false);
  }
  for (const ClassSpec& c : classes) {
    data.write_bit_short(c.number);
    data.write_bit_short(0);
    texts.write_variable_text("App", version);
    texts.write_variable_text("AcDbThing", version);
    texts.write_variable_text(c.dxf_name, version);
    data.write_bit(false);
    // The cast keeps the bit pattern. The reader's entity flag comes from this number: 0x1F2 marks
    // an entity, 0x1F3 does not.
    data.write_bit_short(static_cast<int16_t>(c.item_class_id));
    if (version >= DwgVersion::AC1018) {
      // All five numbers hold 7, so the instance count must read 7, while AC1015 has none of them
      // and must give 0.
      for (int i = 0; i < 5; ++i) data.write_bit_long(7);
    }
  }
  if (version < DwgVersion::AC1021)
    return orvane::testing::framed_section(true, data.bytes(), high_size_word);
  BitWriter all;
  // The end bit counts from the start of the size word itself: 32 bits for that word, the data,
  // the strings, 16 bits for the string size and 1 flag bit. With 100 data bits and 200 string
  // bits it is 349.
  const uint64_t end = 32 + data.bit_count() + strings.bit_count() + 16 + 1;
  all.write_raw_long(static_cast<int32_t>(end));
  // The streams are joined bit by bit because the data may end inside a byte; joining whole bytes
  // would put padding between the two and shift the strings.
  orvane::testing::append_bits(all, data);
  orvane::testing::append_bits(all, strings);
  // The size and the flag come last, so the strings can be found backwards from the end bit. The
  // size is cut to 16 bits, so the texts of one section must stay short enough to fit.
  all.write_raw_short(static_cast<int16_t>(strings.bit_count()));
  all.write_bit(true);
  return orvane::testing::framed_section(true, all.bytes(), high_size_word);
}

TEST(ClassesSection, RecordsOfEveryLayout) {
  for (const DwgVersion version :
       {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021, DwgVersion::AC1032}) {
    SCOPED_TRACE(std::string(display_text(version)));
    // The first two names differ only in case, and number 499 lies below the first class number,
    // 500. AC1032 gets the extra high size word even though maintenance 0 is passed below; for
    // AC1024 the maintenance number decides.
    const auto section =
        classes_section(version, {{500, "Thing", 0x1F2}, {501, "thing", 0x1F3}, {499, "No", 0}}, 600,
                        version == DwgVersion::AC1032);
    Result<ClassList> list = read_classes(section, version, 0, TextEncoding());
    ASSERT_TRUE(list.has_value()) << list.error().to_string();
    ASSERT_EQ(list->records.size(), 2u);  // 499 ends the list
    EXPECT_EQ(list->records[0].dxf_name, "Thing");
    EXPECT_EQ(list->records[0].application_name, "App");
    EXPECT_TRUE(list->records[0].is_entity);
    EXPECT_FALSE(list->records[1].is_entity);
    EXPECT_EQ(list->records[1].instance_count, version >= DwgVersion::AC1018 ? 7u : 0u);
    // The index is keyed by the upper-case name and gives the position in records, so "Thing" and
    // "thing" share one key and position 1 replaces position 0.
    EXPECT_EQ(list->name_index.at("THING"), 1u);  // the later of two names equal but for case
  }
}

TEST(ClassesSection, FrameErrorsAndLimits) {
  struct Case {
    std::vector<uint8_t> section;
    DwgVersion version;
    const char* error;
  };
  std::vector<uint8_t> negative = classes_section(DwgVersion::AC1015, {});
  // The 16-byte sentinel is followed by a little-endian 32-bit size in bytes 16 to 19. Setting the
  // top bit of byte 19 makes that size negative.
  negative[19] = 0x80;
  std::vector<uint8_t> bad_sentinel = classes_section(DwgVersion::AC1015, {});
  bad_sentinel[3] ^= 1;
  std::vector<uint8_t> short34 = classes_section(DwgVersion::AC1015, {});
  // One byte more than the 33 that count as too short: the section passes the length check and
  // must then fail because its data and closing parts do not fit.
  short34.resize(34);
  // The 33 zero bytes have no valid sentinel either, so their error also fixes the order: length
  // first, sentinel after. The last case has a good frame, which leaves the version as the only
  // thing to reject.
  const Case cases[] = {
      {std::vector<uint8_t>(33, 0), DwgVersion::AC1015, "Parse error: Classes section too short"},
      {short34, DwgVersion::AC1015, "Parse error: Classes section data truncated"},
      {negative, DwgVersion::AC1015, "Parse error: Classes section data truncated"},
      {bad_sentinel, DwgVersion::AC1015, "Invalid sentinel: Classes section start sentinel mismatch"},
      {classes_section(DwgVersion::AC1015, {}), DwgVersion::Unknown, "Unsupported CAD version: Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Result<ClassList> list = read_classes(c.section, c.version, 0, TextEncoding());
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().to_string(), c.error);
  }
  // R2004+: a number above the maximum ends the list; the data of R2010 with maintenance 4 starts at 24.
  auto above = classes_section(DwgVersion::AC1018, {{500, "A", 0}, {520, "B", 0}}, 510);
  EXPECT_EQ(read_classes(above, DwgVersion::AC1018, 0, TextEncoding())->records.size(), 1u);
  // The same bytes are read twice. With maintenance 4 the data begins after sentinel, size and
  // high size word, 16 + 4 + 4 = 24; with 3 the high word is taken as data, which gives an empty
  // list and not an error.
  const auto late = classes_section(DwgVersion::AC1024, {{500, "A", 0}}, 600, true);
  EXPECT_EQ(read_classes(late, DwgVersion::AC1024, 4, TextEncoding())->records.size(), 1u);
  EXPECT_TRUE(read_classes(late, DwgVersion::AC1024, 3, TextEncoding())->records.empty());
}

// A class number names one class: the list ends before a number that comes again, with a note of
// the cut, in every layout; distinct numbers are all read.
TEST(ClassesSection, ARepeatedClassNumberEndsTheList) {
  // One version for each record layout: inline texts without a maximum, inline texts with one, and
  // a separate string stream.
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021}) {
    SCOPED_TRACE(std::string(display_text(version)));
    std::optional<std::string> cut;
    const auto repeated =
        classes_section(version, {{500, "A", 0}, {501, "B", 0}, {500, "C", 0}, {502, "D", 0}});
    Result<ClassList> list = read_classes(repeated, version, 0, TextEncoding(), &cut);
    ASSERT_TRUE(list.has_value()) << list.error().to_string();
    // Class 502 is missing too, although its number is new: the reader stops at the repeated
    // number and does not skip over it.
    ASSERT_EQ(list->records.size(), 2u);
    EXPECT_EQ(list->records[1].dxf_name, "B");
    ASSERT_TRUE(cut.has_value());
    // The note counts records from 1, so the second 500 stands in record 3. Only the start of the
    // note is compared, which leaves its ending free.
    EXPECT_TRUE(cut->starts_with("Class number 500 comes again in record 3; the class list ends before it"))
        << *cut;

    // Clears the note of the first read, so that the check below can only see a note from the
    // second.
    cut.reset();
    // The numbers fall from 502 to 501: they must differ, but need not rise.
    const auto distinct = classes_section(version, {{500, "A", 0}, {502, "B", 0}, {501, "C", 0}});
    list = read_classes(distinct, version, 0, TextEncoding(), &cut);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->records.size(), 3u);
    EXPECT_FALSE(cut.has_value());
  }
}

// From R2004 the section states its highest class number: a record above it ends the list, with a
// note of the cut; before R2004 every number up to 32767 is read.
TEST(ClassesSection, AClassNumberAboveTheMaximumEndsTheListWithANote) {
  for (const DwgVersion version :
       {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021, DwgVersion::AC1032}) {
    SCOPED_TRACE(std::string(display_text(version)));
    const bool bounded = version >= DwgVersion::AC1018;
    std::optional<std::string> cut;
    // 501 is within the maximum of 510 but follows 520, so a bounded read that merely skipped 520
    // would give two records and not one.
    const auto section = classes_section(version, {{500, "A", 0}, {520, "B", 0}, {501, "C", 0}}, 510,
                                         version == DwgVersion::AC1032);
    Result<ClassList> list = read_classes(section, version, 0, TextEncoding(), &cut);
    ASSERT_TRUE(list.has_value()) << list.error().to_string();
    EXPECT_EQ(list->records.size(), bounded ? 1u : 3u);
    EXPECT_EQ(cut.has_value(), bounded);
    if (cut) {
      EXPECT_TRUE(
          cut->starts_with("Class number 520 of record 2 is above the maximum 510; the class list ends "
                           "before it"))
          << *cut;
    }
  }
}

TEST(HeaderSection, FrameErrors) {
  // Forty zero bytes of data in a valid frame; the broken variants are copies of it with one byte
  // changed, so each has a single reason to fail.
  std::vector<uint8_t> good = orvane::testing::framed_section(false, std::vector<uint8_t>(40, 0), false);
  std::vector<uint8_t> negative = good;
  negative[19] = 0x80;
  std::vector<uint8_t> bad_sentinel = good;
  bad_sentinel[0] ^= 1;
  struct Case {
    std::vector<uint8_t> section;
    DwgVersion version;
    const char* error;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(35, 0), DwgVersion::AC1015, "Parse error: Header section too short"},
      {bad_sentinel, DwgVersion::AC1015, "Invalid sentinel: Header section start sentinel mismatch"},
      {negative, DwgVersion::AC1015, "Parse error: Header section data truncated"},
      {good, DwgVersion::Unknown, "Unsupported CAD version: Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Result<HeaderVariables> header = read_header_variables(c.section, c.version, 0, TextEncoding());
    ASSERT_FALSE(header.has_value());
    EXPECT_EQ(header.error().to_string(), c.error);
  }
  // A data stream of zeros gives zeros, also where the defaults differ.
  Result<HeaderVariables> zeros = read_header_variables(good, DwgVersion::AC1015, 0, TextEncoding());
  ASSERT_TRUE(zeros.has_value());
  EXPECT_EQ(zeros->ltscale, 0.0);
  // LWDISPLAY and XEDIT are stored inverted: a clear bit means on, so a zero word gives true for
  // both.
  EXPECT_FALSE(zeros->lwdisplay == false);  // flags word 0: LWDISPLAY set
  EXPECT_TRUE(zeros->xedit);
  EXPECT_EQ(zeros->celweight, 0);
}

// The header variables of a section written with the values.
HeaderVariables header_of(DwgVersion version, const orvane::testing::HeaderSectionValues& values) {
  // An ASSERT macro cannot be used in a function that returns a value, so a failed read is
  // recorded with EXPECT and default variables are returned. The caller then goes on, and its
  // field checks may fail as a consequence.
  Result<HeaderVariables> header =
      read_header_variables(orvane::testing::header_section(version, values), version, 0, TextEncoding());
  EXPECT_TRUE(header.has_value()) << (header ? "" : header.error().to_string());
  return header ? *header : HeaderVariables();
}

// The R2000+ word of line-weight and switch bits, each bit read where it lies.
TEST(HeaderSection, FlagsWord) {
  struct Case {
    int64_t flags;
    int16_t celweight, endcaps, joinstyle;
    bool lwdisplay, xedit, extnames, pstylemode, olestartup;
  };
  // The low five bits are a line-weight code, bits 5-6 the end caps and bits 7-8 the join style.
  // In 0x41E5 the low byte 0xE5 gives code 5 and end caps 3; its top bit joins 0x0100 to give join
  // style 3, and 0x4000 turns on OLESTARTUP. In 0x2A1F the bit 0x0200 turns LWDISPLAY off, while
  // 0x0800 and 0x2000 turn on EXTNAMES and PSTYLEMODE.
  const Case cases[] = {
      {0x0000, 0, 0, 0, true, true, false, false, false},
      {0x2A1F, -3, 0, 0, false, true, true, true, false},   // code 31: the default weight
      {0x41E5, 18, 3, 3, true, true, false, false, true},   // code 5: 0.18 mm
      {0x001D, -1, 0, 0, true, true, false, false, false},  // code 29: by layer
      {0x001E, -2, 0, 0, true, true, false, false, false},  // code 30: by block
  };
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1032}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(display_text(version)) + " flags " + std::to_string(c.flags));
      // INSUNITS is given a non-zero value as a marker: if the flags were read with the wrong
      // width, it would not come back as 4.
      const HeaderVariables h = header_of(version, {{{"FLAGS", c.flags}, {"INSUNITS", 4}}, {}});
      EXPECT_EQ(h.celweight, c.celweight);
      EXPECT_EQ(h.endcaps, c.endcaps);
      EXPECT_EQ(h.joinstyle, c.joinstyle);
      EXPECT_EQ(h.lwdisplay, c.lwdisplay);
      EXPECT_EQ(h.xedit, c.xedit);
      EXPECT_EQ(h.extnames, c.extnames);
      EXPECT_EQ(h.pstylemode, c.pstylemode);
      EXPECT_EQ(h.olestartup, c.olestartup);
      EXPECT_EQ(h.insunits, 4) << "the word is one BL wide";
    }
  }
}

// CEPSNTYPE 3 brings a plot-style handle before FINGERPRINTGUID; any other value does not, whether
// handles share the data stream (R2000) or have their own (R2018).
TEST(HeaderSection, PlotStyleHandleOnlyForCepsntypeThree) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1032}) {
    for (const int64_t type : {3, 1}) {
      SCOPED_TRACE(std::string(display_text(version)) + " CEPSNTYPE " + std::to_string(type));
      // The values after the optional handle are the real check. A handle read too often or too
      // seldom shifts what follows it in the same stream: the two texts where the stream is
      // shared, the model space handle in either layout.
      const HeaderVariables h =
          header_of(version, {{{"CEPSNTYPE", type}, {"CPSNID", 0x4A}, {"MODEL_SPACE_BLOCK", 0x1F}},
                              {{"FINGERPRINTGUID", "{F1}"}, {"VERSIONGUID", "{V2}"}}});
      EXPECT_EQ(h.cepsntype, type);
      EXPECT_EQ(h.fingerprintguid, "{F1}");
      EXPECT_EQ(h.versionguid, "{V2}");
      EXPECT_EQ(h.model_space_block_handle, 0x1Fu);
    }
  }
}

TEST(HeaderSection, CharacterAndSignedValues) {
  // 0x012E keeps only 0x2E, the full stop; the 0x01 above it must not reach the character.
  EXPECT_EQ(header_of(DwgVersion::AC1015, {{{"DIMDSEP", 0x012E}}, {}}).dimdsep, U'.')
      << "the low 8 bits of the number";
  EXPECT_EQ(header_of(DwgVersion::AC1015, {{{"DIMDSEP", 0x2C}}, {}}).dimdsep, U',');
  // 0xFFFF is taken as a signed 16-bit number, giving -1 and not 65535.
  EXPECT_EQ(header_of(DwgVersion::AC1012, {{{"OSMODE", 0xFFFF}}, {}}).osmode, -1) << "sign-extended";
  EXPECT_EQ(header_of(DwgVersion::AC1014, {{{"OSMODE", 37}}, {}}).osmode, 37);
  EXPECT_EQ(header_of(DwgVersion::AC1015, {{{"OSMODE", 37}}, {}}).osmode, 0) << "R2000 stores no OSMODE";
}

// HANDSEED lies in the data stream in every version; the other handles, from R2007 on, in the
// handle stream.
TEST(HeaderSection, HandseedComesFromTheDataStream) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1032}) {
    SCOPED_TRACE(std::string(display_text(version)));
    // Every handle has its own value, so a swap or a shift by one shows. Reading HANDSEED from the
    // handle stream would use up a handle there and move the later ones.
    const HeaderVariables h = header_of(version, {{{"HANDSEED", 0x4321},
                                                   {"CLAYER", 0x10},
                                                   {"TEXTSTYLE", 0x11},
                                                   {"MODEL_SPACE_BLOCK", 0x1F},
                                                   {"LTSCALE", 2}},
                                                  {{"MENUNAME", "acad"}}});
    EXPECT_EQ(h.handseed, 0x4321u);
    EXPECT_EQ(h.clayer_handle, 0x10u);
    EXPECT_EQ(h.textstyle_handle, 0x11u);
    EXPECT_EQ(h.model_space_block_handle, 0x1Fu);
    EXPECT_EQ(h.ltscale, 2.0);
    EXPECT_EQ(h.menu, "acad");
  }
}

// From R2007 on the handle stream begins at the end bit that the section's first word gives, on a
// byte boundary or not; the last handle of the list shows that the stream stays in step.
TEST(HeaderSection, HandleStreamBeginsAtTheEndBit) {
  // The values include 0x269, which needs two bytes, so the handles differ in length and a wrong
  // length would upset those that follow.
  const orvane::testing::HeaderSectionValues values{{{"CLAYER", 0x8A},
                                                     {"TEXTSTYLE", 0x11},
                                                     {"CELTYPE", 0x15},
                                                     {"ACAD_LAYOUT", 0x269},
                                                     {"DIMSTYLE", 0x27},
                                                     {"LAYER_CONTROL", 0x18},
                                                     {"CONTINUOUS_LTYPE", 0x16}},
                                                    {{"MENUNAME", "acad"}}};
  for (const DwgVersion version : {DwgVersion::AC1021, DwgVersion::AC1024, DwgVersion::AC1032}) {
    // Remainder 0 puts the handle stream on a byte boundary and 3 puts it inside a byte; a reader
    // that rounded the end bit to whole bytes would pass only the first.
    for (const unsigned residue : {0u, 3u}) {
      SCOPED_TRACE(std::string(display_text(version)) + ", end bit modulo 8: " + std::to_string(residue));
      // Calls the reader directly because header_of has no way to pass the remainder on to
      // header_section.
      Result<HeaderVariables> h = read_header_variables(
          orvane::testing::header_section(version, values, residue), version, 0, TextEncoding());
      ASSERT_TRUE(h.has_value()) << h.error().to_string();
      EXPECT_EQ(h->clayer_handle, 0x8Au);
      EXPECT_EQ(h->textstyle_handle, 0x11u);
      EXPECT_EQ(h->celtype_handle, 0x15u);
      EXPECT_EQ(h->layout_dictionary_handle, 0x269u);
      EXPECT_EQ(h->dimstyle_handle, 0x27u);
      EXPECT_EQ(h->layer_control_handle, 0x18u);
      EXPECT_EQ(h->continuous_linetype_handle, 0x16u);
      EXPECT_EQ(h->menu, "acad") << "the text stream is placed from the same end bit";
    }
  }
}

// Writes the texts, a fixed gap, the property count and the pairs. The pairs are a flat list of
// name, value, name, value, and the count is passed separately so that a test can make the two
// disagree.
std::vector<uint8_t> summary_bytes(bool wide, const std::vector<std::string>& texts, uint16_t count,
                                   const std::vector<std::string>& pairs) {
  std::vector<uint8_t> out;
  const auto put_text = [&](const std::string& t) {
    // The length counts characters, not bytes, and its high byte is fixed at 0, so a text may have
    // at most 255 characters. A wide character is its byte followed by a zero, little-endian.
    out.push_back(static_cast<uint8_t>(t.size()));
    out.push_back(0);
    for (const char c : t) {
      out.push_back(static_cast<uint8_t>(c));
      if (wide) out.push_back(0);
    }
  };
  for (const std::string& t : texts) put_text(t);
  // These 24 bytes stand between the last text and the count; the reader must step over exactly as
  // many, or the count is read from the wrong place.
  out.insert(out.end(), 24, 0);
  out.push_back(static_cast<uint8_t>(count));
  out.push_back(static_cast<uint8_t>(count >> 8));
  for (const std::string& t : pairs) put_text(t);
  return out;
}

TEST(SummaryInfo, TextsAndProperties) {
  // The explicit length 7 keeps the two zero characters after "Title" in the string; the reader
  // must drop them. The title is the first of the eight texts and the hyperlink base the last.
  const std::vector<std::string> eight = {std::string("Title\0\0", 7), "s", "a", "k", "c", "l", "r", "h"};
  // Three pairs are counted but two are expected: a pair with an empty name and a value is kept, a
  // pair with both sides empty is dropped.
  SummaryInfo info =
      read_summary_info(summary_bytes(true, eight, 3, {"", "x", "n", "v", "", ""}), true, TextEncoding());
  EXPECT_EQ(info.title, "Title");
  EXPECT_EQ(info.hyperlink_base, "h");
  ASSERT_EQ(info.custom_properties.size(), 2u);
  EXPECT_EQ(info.custom_properties[0], (SummaryProperty{"", "x"}));

  // Narrow texts take the drawing's code page: a lone 0xE9 in an ANSI_1252 drawing is "é".
  std::vector<uint8_t> narrow = summary_bytes(false, {"\xE9"}, 0, {});
  EXPECT_EQ(read_summary_info(narrow, false, TextEncoding(EncodingKind::Windows1252)).title, "\xC3\xA9");

  // A wide length past the data gives the units that are there; one byte gives nothing.
  const std::vector<uint8_t> cut = {10, 0, 'a', 0, 'b', 0, 'c', 0};
  EXPECT_EQ(read_summary_info(cut, true, TextEncoding()).title, "abc");
  EXPECT_EQ(read_summary_info(std::vector<uint8_t>{1}, true, TextEncoding()), SummaryInfo{});

  // A count of 300 with 300 pairs: every one is read. A count past the pairs ends where they do.
  std::vector<std::string> many;
  // 300 is 0x012C, so both bytes of the count matter: the low byte alone would give 44. Entry 256
  // is checked because an 8-bit counter would have wrapped to 0 there.
  for (int i = 0; i < 300; ++i) {
    many.push_back("n" + std::to_string(i));
    many.push_back("v" + std::to_string(i));
  }
  const SummaryInfo all = read_summary_info(summary_bytes(true, eight, 300, many), true, TextEncoding());
  ASSERT_EQ(all.custom_properties.size(), 300u);
  EXPECT_EQ(all.custom_properties[256], (SummaryProperty{"n256", "v256"}));
  EXPECT_EQ(all.custom_properties[299], (SummaryProperty{"n299", "v299"}));
  // Uses narrow texts, so the end of the data is also met in the other text width.
  EXPECT_EQ(read_summary_info(summary_bytes(false, eight, 65535, many), false, TextEncoding())
                .custom_properties.size(),
            300u);
}

// Builds a preview block that lies at file offset "at". Entry starts are given relative to the
// block and stored as file offsets; the layout is sentinel, size, entry count, nine-byte entries,
// picture bytes and 16 closing bytes.
std::vector<uint8_t> preview_block(uint64_t at,
                                   const std::vector<std::tuple<uint8_t, uint32_t, uint32_t>>& entries,
                                   std::size_t picture_bytes) {
  std::vector<uint8_t> b = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                            0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
  // The size covers the count byte, the entries and the pictures, but neither sentinel nor itself:
  // two entries and 16 picture bytes give 1 + 18 + 16 = 35.
  const uint32_t size = static_cast<uint32_t>(1 + 9 * entries.size() + picture_bytes);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(size >> (8 * i)));
  b.push_back(static_cast<uint8_t>(entries.size()));
  for (const auto& [code, start, length] : entries) {
    b.push_back(code);
    // The sum is 64 bits wide and only its low four bytes are stored, so a relative start of -4
    // with the block at 1000 is written as 996.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((start + at) >> (8 * i)));
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(length >> (8 * i)));
  }
  for (std::size_t i = 0; i < picture_bytes; ++i) b.push_back(static_cast<uint8_t>(i));
  // The closing 16 bytes are plain zeros, so the successful reads below do not depend on a closing
  // sentinel.
  b.insert(b.end(), 16, 0);
  return b;
}

TEST(Preview, DirectoryRules) {
  const uint64_t at = 1000;
  // 21 is 16 bytes of sentinel, 4 of size and 1 of count; two entries of 9 bytes bring the start
  // to 39.
  const uint32_t pictures = 21 + 9 * 2;  // where the pictures start in a two-entry block
  struct Case {
    std::vector<std::tuple<uint8_t, uint32_t, uint32_t>> entries;
    std::optional<PreviewKind> want;
    const char* why;
  };
  // Code 2 is a BMP and code 6 a PNG, and the first usable entry in directory order wins. An entry
  // without data is skipped, but a start before the block stops the search, so the good PNG after
  // it is not returned.
  const Case cases[] = {
      {{{1, pictures, 4}, {2, pictures, 8}}, PreviewKind::Bmp, "a header entry, then the BMP"},
      {{{6, pictures, 4}, {2, pictures, 8}}, PreviewKind::Png, "the PNG listed first"},
      {{{2, pictures, 0}, {6, pictures, 8}}, PreviewKind::Png, "an empty BMP is passed over"},
      {{{2, static_cast<uint32_t>(-4), 8}, {6, pictures, 8}},
       std::nullopt,
       "a start before the block ends the walk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto block = preview_block(at, c.entries, 16);
    // 36 is the 16-byte sentinel, the 4-byte size and the 16 closing bytes: a block of 71 bytes
    // must state 35.
    EXPECT_EQ(check_image_sentinel(block), std::optional<uint32_t>(static_cast<uint32_t>(block.size() - 36)));
    const auto image = read_preview(block, at);
    ASSERT_EQ(image.has_value(), c.want.has_value());
    if (image) {
      EXPECT_EQ(image->kind, *c.want);
    }
  }
  // The count claims more entries than the block holds: a valid first entry still counts.
  auto block = preview_block(at, {{2, pictures - 9, 4}}, 8);
  // Byte 20 is the entry count, right after sentinel and size. Forty entries would take 360 bytes,
  // while this block has 54 in all; its single picture starts at 30, one entry sooner than in the
  // two-entry blocks.
  block[20] = 40;
  EXPECT_TRUE(read_preview(block, at).has_value());
  // Sentinel and size need 20 bytes, so 19 must give no value and must not be read past their end.
  EXPECT_FALSE(check_image_sentinel(std::vector<uint8_t>(19, 0)).has_value());
}

TEST(SipHash, KnownValuesWithZeroKeys) {
  // Values of SipHash-1-3 with both keys 0 over the bytes 0, 1, ..., n - 1.
  const std::pair<std::size_t, uint64_t> cases[] = {{1, 0x68a914128e01e473ull},
                                                    {7, 0x2f098ab0c751325aull},
                                                    {8, 0xead411e67ebe2eeaull},
                                                    {15, 0xf30eb725bb91c9eaull},
                                                    {63, 0x385d3e39e5f37359ull}};
  for (const auto& [n, want] : cases) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(siphash13(0, 0, bytes), want) << n;
    SipHasher13 pieces(0, 0);
    // The cut at a third falls inside a word for the longer inputs, 2 for n = 8 and 21 for n = 63,
    // so the hasher must carry a partial word into the next update. For n = 1 the first piece is
    // empty and must change nothing.
    pieces.update(std::span<const uint8_t>(bytes).first(n / 3));
    pieces.update(std::span<const uint8_t>(bytes).subspan(n / 3));
    EXPECT_EQ(pieces.finish(), want) << n;
  }
}

}  // namespace
}  // namespace korvidan
