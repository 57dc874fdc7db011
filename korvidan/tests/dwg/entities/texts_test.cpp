// The text entity readers: the text part of R13/R14 and its data-flag form, attributes with and
// without their R2018 multi-line body, MTEXT backgrounds and columns, the embedded MTEXT body, and
// the three text class entities.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/texts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/entity_record.h"

namespace texts_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::EntityColor;
using korvidan::Vector3;
using orvane::testing::BitWriter;
using orvane::testing::entity_writer;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
using orvane::testing::version_name;
namespace reader = korvidan::object_reader;

// The data-flag text part of R2000+: the fields whose flag bit is clear, in order.
void write_flagged_text(RecordWriter& w, uint8_t flags, const std::string& text) {
  // A set bit in the flags means the field is absent, so 0x00 writes every field and 0xFF the
  // fewest. The order of the writes is the stored order; moving one shifts every field behind it.
  auto& d = w.data();
  d.write_raw_char(flags);
  if ((flags & 0x01) == 0) d.write_raw_double(2.0);  // elevation
  d.write_2rd(10, 20);
  // Each alignment coordinate is stored against the matching insertion coordinate as its default:
  // x 10 against 10 takes only the two-bit code, while y 25 against 20 needs stored bytes. The
  // reader must therefore pass the insertion point it has just read as the default.
  if ((flags & 0x02) == 0) {
    d.write_bit_double_with_default(10, 10);  // equal to the insertion x: DD 00
    d.write_bit_double_with_default(25, 20);
  }
  d.write_bit_extrusion(0, 0, 1, w.version());
  d.write_bit(true);  // no thickness
  if ((flags & 0x04) == 0) d.write_raw_double(0.25);
  if ((flags & 0x08) == 0) d.write_raw_double(0.5);
  d.write_raw_double(3.5);  // height
  if ((flags & 0x10) == 0) d.write_raw_double(0.8);
  w.text(text);
  // The last three shorts are generation flags 2, horizontal alignment 4 and vertical alignment 3.
  // The values differ, so a swap between them shows up in the checks.
  if ((flags & 0x20) == 0) d.write_bit_short(2);
  if ((flags & 0x40) == 0) d.write_bit_short(4);
  if ((flags & 0x80) == 0) d.write_bit_short(3);
}

TEST(TextReaders, DataFlagsLeaveFieldsOut) {
  // One flags byte with the results that need spelling out per case; the test derives the other
  // expectations from the flag bits themselves.
  struct Case {
    uint8_t flags;
    Vector3 alignment;
    double width_factor;
    int16_t horizontal;
  };
  const Case cases[] = {
      {0x00, {10, 25, 2}, 0.8, 4},  // every field; the alignment x a DD equal to its default
      {0xFF, {0, 0, 0}, 1.0, 0},    // only insertion, extrusion, thickness, height and text
      {0x03, {0, 0, 0}, 0.8, 4},    // no elevation and no alignment point: (0, 0), not the insertion
  };
  // R2000 keeps texts in line with the data, while R2007 has a separate string stream. Running the
  // same cases on both shows that the flag handling does not depend on where the text lies.
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(version_name(version) + " flags " + std::to_string(c.flags));
      RecordWriter w = entity_writer(version);
      write_flagged_text(w, c.flags, "Hello");
      w.handle(5, 0x11);
      FramedEntity f = orvane::testing::open_entity(w, 1);
      const reader::TextData t = reader::read_text(f.record, w.format_class());
      // The elevation becomes the z of the insertion point: 2.0 when bit 0x01 is clear, as in case
      // 0x00, and 0 when it is set, as in 0xFF and 0x03.
      const double z = (c.flags & 0x01) == 0 ? 2.0 : 0.0;
      EXPECT_EQ(t.insertion_point, (Vector3{10, 20, z}));
      EXPECT_EQ(t.alignment_point, c.alignment);
      EXPECT_EQ(t.extrusion, (Vector3{0, 0, 1}));
      EXPECT_EQ(t.thickness, 0.0);
      EXPECT_EQ(t.oblique_angle, (c.flags & 0x04) == 0 ? 0.25 : 0.0);
      EXPECT_EQ(t.rotation, (c.flags & 0x08) == 0 ? 0.5 : 0.0);
      EXPECT_EQ(t.height, 3.5);
      // An absent width factor reads as 1.0, not 0, unlike the other optional numbers in this
      // part. Case 0xFF covers that default.
      EXPECT_EQ(t.width_factor, c.width_factor);
      EXPECT_EQ(t.text, "Hello");
      EXPECT_EQ(t.generation_flags, (c.flags & 0x20) == 0 ? 2 : 0);
      EXPECT_EQ(t.horizontal_alignment, c.horizontal);
      EXPECT_EQ(t.vertical_alignment, (c.flags & 0x80) == 0 ? 3 : 0);
      EXPECT_EQ(t.style_handle, 0x11u);
      // The data position must end exactly at the end of the data. This catches a field that is
      // skipped, read twice or read at the wrong size even when the values checked above happen to
      // match.
      EXPECT_EQ(position(f), f.data_end());
    }
  }
}

// R14 has no flags byte: every field is stored, and the single elevation at the front supplies z
// for both points, here 7 for (1, 2) and (3, 4).
TEST(TextReaders, R14TextHasBothPointsAtTheElevation) {
  RecordWriter w = entity_writer(DwgVersion::AC1014);
  auto& d = w.data();
  d.write_bit_double(7.0);
  d.write_2rd(1, 2);
  d.write_2rd(3, 4);
  d.write_3bd(0, 0, 1);
  // Thickness 0.5 comes first and height 2.5 fourth. All five values differ, so reading them in
  // another order breaks the two checks on thickness and height.
  for (double v : {0.5, 0.1, 0.2, 2.5, 1.0}) d.write_bit_double(v);
  w.text("R14");
  // The vertical alignment is the third short, hence the expected 2.
  for (int16_t v : {0, 1, 2}) d.write_bit_short(v);
  w.handle(5, 0x12);
  FramedEntity f = orvane::testing::open_entity(w, 1);
  const reader::TextData t = reader::read_text(f.record, w.format_class());
  EXPECT_EQ(t.insertion_point, (Vector3{1, 2, 7}));
  EXPECT_EQ(t.alignment_point, (Vector3{3, 4, 7}));
  EXPECT_EQ(t.thickness, 0.5);
  EXPECT_EQ(t.height, 2.5);
  EXPECT_EQ(t.text, "R14");
  EXPECT_EQ(t.vertical_alignment, 2);
  EXPECT_EQ(t.style_handle, 0x12u);
  EXPECT_EQ(position(f), f.data_end());
}

// A record without text or handle stream: texts and handles go in line into the data.
struct BareWriter {
  // The members data(), text() and handle() match the calls the templates below make on a
  // RecordWriter, so write_mtext_body and write_columns accept either writer. Because everything
  // lands in one bit sequence here, the order of text and handle calls among the data writes
  // matters.
  DwgVersion version;
  BitWriter bits;
  BitWriter& data() { return bits; }
  void text(const std::string& value) { bits.write_variable_text(value, version); }
  void handle(uint8_t code, uint64_t value) { bits.write_handle_reference(code, value); }
};

// The MTEXT body of rows 1 to 19 as a stand-alone record of `version` stores it; `embedded`
// writes the form kept inside other records (rectangle height, line spacing and background flags
// always). The two extents are the same bytes in both forms, which read them the other way round.
template <class Writer>
void write_mtext_body(Writer& w, DwgVersion version, bool embedded, uint32_t background_flags) {
  // The writes follow the stored order, and the version tests must match those of the reader. An
  // extra or missing field here would move everything after it and fail the position checks of the
  // callers.
  auto& d = w.data();
  d.write_3bd(1, 2, 3);
  d.write_3bd(0, 0, 1);
  d.write_3bd(1, 0, 0);
  d.write_bit_double(40.0);  // rectangle width
  // A stand-alone record has the rectangle height only from R2007 on; for older versions the tests
  // expect the reader to give 0.
  if (embedded || version >= DwgVersion::AC1021) d.write_bit_double(15.0);
  d.write_bit_double(2.5);   // text height
  d.write_bit_short(5);      // attachment
  d.write_bit_short(1);      // drawing direction
  d.write_bit_double(12.0);  // a stand-alone MTEXT's extents height, an embedded one's width
  d.write_bit_double(30.0);
  w.text("Body");
  w.handle(5, 0x21);
  // Stand-alone records before R2000 end after the style handle. The values 2, 1.25 and true
  // differ from the defaults 1, 1.0 and false, so the tests can tell a stored field from a missing
  // one.
  if (embedded || version >= DwgVersion::AC1015) {
    d.write_bit_short(2);  // line-spacing style
    d.write_bit_double(1.25);
    d.write_bit(true);
  }
  if (embedded || version >= DwgVersion::AC1018) d.write_bit_long(static_cast<int32_t>(background_flags));
  // Bit 1 adds the background fields in each version that stores the flags, bit 0x10 only in
  // R2018. With 0x10, AC1027 writes the flags and nothing more, while AC1032 writes scale, colour
  // and transparency too. Do not pass bit 1 for a stand-alone record before AC1018, since the
  // fields would then follow without the flags that announce them.
  const bool background =
      (background_flags & 1) != 0 || ((background_flags & 0x10) != 0 && version >= DwgVersion::AC1032);
  if (background) {
    d.write_bit_double(1.75);
    d.write_cmc_color(3, version);
    d.write_bit_long(0x020000FF);
  }
}

// The R2018 column part: the not-annotative bit, the skipped fields and the columns.
template <class Writer>
void write_columns(Writer& w, int16_t type, int32_t count, bool auto_height,
                   const std::vector<double>& heights) {
  // The caller must have written the MTEXT body first, as this part continues the same record. The
  // first bit is true for not annotative; an annotative MTEXT has a single false bit instead and
  // none of what follows.
  auto& d = w.data();
  d.write_bit(true);
  d.write_bit_short(1);
  d.write_bit(false);
  // The skipped handle 0x99 differs from the style handle 0x21 of the body, so a reader that let
  // it replace the style would fail the style check.
  w.handle(5, 0x99);
  d.write_bit_long(0);
  // Ten doubles that the reader must step over. Skipping too few or too many would make it take
  // the column type from the wrong bits.
  for (int i = 0; i < 10; ++i) d.write_bit_double(i);
  d.write_bit_short(type);
  // Type 0 means no columns, and the record ends here without even a count.
  if (type == 0) return;
  d.write_bit_long(count);
  d.write_bit_double(8.0);
  d.write_bit_double(0.5);
  d.write_bit(auto_height);
  d.write_bit(true);
  // Nothing here ties the heights to the type, count or auto-height bit. The caller has to pass a
  // list that fits: one height per column for type 2 without auto height, and an empty list for
  // type 1 or auto height. Otherwise data is left unread and the position check fails.
  for (double h : heights) d.write_bit_double(h);
}

// Each case writes a body, adds the R2018 tail where the version has one, and checks both the
// stored values and the defaults for fields the version lacks.
TEST(MTextReader, VersionsBackgroundsAndColumns) {
  struct Case {
    DwgVersion version;
    uint32_t background_flags;
    int16_t column_type;  // R2018 only; -1: annotative (bit 0)
    int32_t count;
    bool auto_height;
    // Serves both as the heights to write and as the list the reader must return.
    std::vector<double> heights;
    const char* why;
  };
  const Case cases[] = {
      {DwgVersion::AC1014, 0, -1, 0, false, {}, "R14: no rectangle height, line spacing or background"},
      {DwgVersion::AC1027, 0x10, -1, 0, false, {}, "frame background stores nothing before R2018"},
      {DwgVersion::AC1032, 0x10, -1, 0, false, {}, "R2018 frame background, annotative"},
      {DwgVersion::AC1032, 0x01, 2, 3, false, {4, 5, 6}, "dynamic columns with their heights"},
      {DwgVersion::AC1032, 0x00, 2, 3, true, {}, "auto height: the count kept, no heights"},
      {DwgVersion::AC1032, 0x00, 1, 2, false, {}, "static columns store no heights"},
      {DwgVersion::AC1032, 0x00, 0, 0, false, {}, "no columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(version_name(c.version) + ": " + c.why);
    RecordWriter w = entity_writer(c.version);
    write_mtext_body(w, c.version, false, c.background_flags);
    // Only R2018 records go on after the background. The -1 in the older cases is never written;
    // it just makes the expected column type 0.
    if (c.version >= DwgVersion::AC1032) {
      if (c.column_type < 0) {
        w.data().write_bit(false);
      } else {
        write_columns(w, c.column_type, c.count, c.auto_height, c.heights);
      }
    }
    FramedEntity f = orvane::testing::open_entity(w, 44);
    const reader::MTextData m = reader::read_mtext(f.record, w.format_class(), c.version);
    EXPECT_EQ(m.insertion_point, (Vector3{1, 2, 3}));
    EXPECT_EQ(m.x_axis_direction, (Vector3{1, 0, 0}));
    EXPECT_EQ(m.rect_width, 40.0);
    // The writer stores 15.0 only from AC1021 on, so the AC1014 case expects 0.
    EXPECT_EQ(m.rect_height, c.version >= DwgVersion::AC1021 ? 15.0 : 0.0);
    EXPECT_EQ(m.extents_height, 12.0);
    EXPECT_EQ(m.extents_width, 30.0);
    EXPECT_EQ(m.text, "Body");
    EXPECT_EQ(m.style_handle, 0x21u);
    const bool r2000 = c.version >= DwgVersion::AC1015;
    EXPECT_EQ(m.line_spacing_style, r2000 ? 2 : 1);
    EXPECT_EQ(m.line_spacing_factor, r2000 ? 1.25 : 1.0);
    EXPECT_EQ(m.spacing_bit, r2000);
    // The same condition as in write_mtext_body; the two must be changed together. When it is
    // false, the reader has to leave scale 1.5, colour by layer and transparency 0.
    const bool background = (c.background_flags & 1) != 0 ||
                            ((c.background_flags & 0x10) != 0 && c.version >= DwgVersion::AC1032);
    // The flags are kept even when they bring no further fields: AC1027 with 0x10 returns 0x10
    // while the scale stays 1.5.
    EXPECT_EQ(m.background_flags, c.version >= DwgVersion::AC1018 ? c.background_flags : 0u);
    EXPECT_EQ(m.background_scale, background ? 1.75 : 1.5);
    EXPECT_EQ(m.background_color, background ? EntityColor::from_index(3) : EntityColor::by_layer());
    EXPECT_EQ(m.background_transparency, background ? 0x020000FFu : 0u);
    EXPECT_EQ(m.annotative, c.version >= DwgVersion::AC1032 && c.column_type < 0);
    EXPECT_EQ(m.column_type, c.column_type > 0 ? c.column_type : 0);
    // The count is expected even with auto height, where three columns come with an empty height
    // list.
    EXPECT_EQ(m.column_count, static_cast<uint32_t>(c.column_type > 0 ? c.count : 0));
    EXPECT_EQ(m.column_heights, c.heights);
    EXPECT_EQ(position(f), f.data_end());
  }
}

// An R2018 multi-line attribute: its embedded MTEXT body (extents swapped), the annotative data
// that is skipped, and its text replacing the text part's.
TEST(AttributeReaders, MultiLineAttributesOfR2018) {
  // Attribute and definition share the layout up to the lock bit, so both run with a single-line
  // type 1 and a multi-line type 2.
  for (const bool definition : {false, true}) {
    for (const uint8_t type : {uint8_t{1}, uint8_t{2}}) {
      SCOPED_TRACE(std::string(definition ? "ATTDEF" : "ATTRIB") + " type " + std::to_string(type));
      RecordWriter w = entity_writer(DwgVersion::AC1032);
      // Flags 0xFF keep the text part short. Its text "single" must survive for type 1 and give
      // way to "Body" for type 2.
      write_flagged_text(w, 0xFF, "single");
      auto& d = w.data();
      d.write_raw_char(3);  // version
      d.write_raw_char(type);
      if (type >= 2) {
        d.write_bits(0, 2);  // preamble: BB 0, then a handle
        w.handle(4, 0x50);
        d.write_bit_long(0);
        d.write_bit(false);
        d.write_bit(false);
        d.write_bit_short(0);
        d.write_bit_double(0);
        // All 17 bits are set here and all are clear in the position marker test, so the reader
        // has to skip them by number whatever they hold.
        d.write_bits(0x1FFFF, 17);
        d.write_bit_short(0);
        d.write_raw_char(0);
        w.handle(4, 0x51);
        write_mtext_body(w, DwgVersion::AC1032, true, 0);
        d.write_bit(false);  // annotative: nothing more
        // The short gives the number of bytes that follow, 3 here. These bytes, the handle and the
        // last short appear in no result, but the reader must consume them to reach the tag.
        d.write_bit_short(3);
        for (uint8_t b : {1, 2, 3}) d.write_raw_char(b);
        w.handle(5, 0x52);
        d.write_bit_short(9);
      }
      w.text("TAG");
      d.write_bit_short(12);
      d.write_raw_char(0x0A);
      d.write_bit(true);  // lock position
      // Only a definition has this byte and the prompt; for a plain attribute the prompt must stay
      // empty.
      if (definition) {
        d.write_raw_char(7);
        w.text("Prompt?");
      }
      // The text style handle is written last. For type 2 the handles 0x50, 0x51, 0x21 and 0x52
      // come before it, so the reader finds 0x13 only if it has taken each of them, including
      // those it drops.
      w.handle(5, 0x13);
      FramedEntity f = orvane::testing::open_entity(w, definition ? 3 : 2);
      const reader::AttributeData a =
          definition ? reader::read_attribute_definition(f.record, w.format_class(), w.version())
                     : reader::read_attribute(f.record, w.format_class(), w.version());
      EXPECT_EQ(a.version, 3);
      EXPECT_EQ(a.attribute_type, type);
      EXPECT_EQ(a.text.text, type >= 2 ? "Body" : "single");
      ASSERT_EQ(a.multiline.has_value(), type >= 2);
      if (a.multiline) {
        EXPECT_EQ(a.multiline->extents_width, 12.0);  // the embedded form stores the width first
        EXPECT_EQ(a.multiline->extents_height, 30.0);
        EXPECT_EQ(a.multiline->rect_height, 15.0);
        EXPECT_TRUE(a.multiline->annotative);
      }
      EXPECT_EQ(a.tag, "TAG");
      EXPECT_EQ(a.field_length, 12);
      EXPECT_EQ(a.flags, 0x0A);
      EXPECT_TRUE(a.lock_position);
      EXPECT_EQ(a.prompt, definition ? "Prompt?" : "");
      EXPECT_EQ(a.text.style_handle, 0x13u);
      EXPECT_EQ(position(f), f.data_end());
    }
  }
}

// Before R2018 no type byte is stored, and the reader must report type 1 by itself. The three
// versions add fields step by step: AC1015 has neither version byte nor lock bit, AC1021 adds the
// lock bit, and AC1027 has the version byte as well.
TEST(AttributeReaders, OlderAttributesAreSingleLine) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1027}) {
    SCOPED_TRACE(version_name(version));
    RecordWriter w = entity_writer(version);
    write_flagged_text(w, 0xFF, "value");
    auto& d = w.data();
    if (version >= DwgVersion::AC1024) d.write_raw_char(1);
    w.text("T");
    d.write_bit_short(0);
    d.write_raw_char(0);
    if (version >= DwgVersion::AC1021) d.write_bit(false);
    if (version >= DwgVersion::AC1024) d.write_raw_char(0);  // ATTDEF only: a dropped byte
    w.text("P");
    w.handle(5, 0x14);
    FramedEntity f = orvane::testing::open_entity(w, 3);
    const reader::AttributeData a = reader::read_attribute_definition(f.record, w.format_class(), version);
    EXPECT_EQ(a.attribute_type, 1);
    EXPECT_FALSE(a.multiline.has_value());
    // Without a stored version byte the result is 0.
    EXPECT_EQ(a.version, version >= DwgVersion::AC1024 ? 1 : 0);
    EXPECT_EQ(a.prompt, "P");
    EXPECT_EQ(a.text.style_handle, 0x14u);
    EXPECT_EQ(position(f), f.data_end());
  }
}

// Three independent records, each read by its own function. These readers take no format class,
// and only the position marker reader is given the version.
TEST(TextClassReaders, RTextArcAlignedTextAndPositionMarker) {
  RecordWriter r = entity_writer(DwgVersion::AC1024);
  r.data().write_3bd(1, 2, 3);
  r.data().write_3bd(0, 0, 1);
  r.data().write_bit_double(0.5);
  r.data().write_bit_double(2.0);
  r.data().write_bit_short(1);
  r.text("$(getvar, dwgname)");
  r.handle(5, 0x31);
  FramedEntity fr = orvane::testing::open_entity(r, 500);
  const reader::RTextData rtext = reader::read_rtext(fr.record);
  EXPECT_EQ(rtext.contents, "$(getvar, dwgname)");
  // The record holds a style handle and no style name, so the name stays empty.
  EXPECT_EQ(rtext.style_name, "");
  EXPECT_EQ(rtext.height, 2.0);
  EXPECT_EQ(rtext.flags, 1);
  EXPECT_EQ(rtext.style_handle, 0x31u);
  EXPECT_EQ(position(fr), fr.data_end());

  RecordWriter a = entity_writer(DwgVersion::AC1018);
  auto& d = a.data();
  d.write_bit_double(2.5);
  d.write_bit_double(1.0);
  d.write_bit_double(0.1);
  // The third text is empty and is not checked itself, but it has to be consumed: a reader that
  // left it out would return an empty string for the arc text.
  for (const char* t : {"Standard", "txt", "", "ARC TEXT"}) a.text(t);
  d.write_bit_double(0.2);
  d.write_bit_double(0.3);
  d.write_bit_double(0.4);
  d.write_3bd(5, 5, 0);
  d.write_bit_double(10.0);
  d.write_bit_double(0.0);
  d.write_bit_double(3.0);
  d.write_3bd(0, 0, 1);
  d.write_bit_long(256);
  // The shorts are in the order of the checks from character_set to direction. Where the field is
  // a plain number, the value equals the number in the comment beside its check (77, 78, 72, 73,
  // 71), so a mix-up names the field that was read. The 2 for underline shows that the test is for
  // nonzero, not for 1.
  for (int16_t v : {77, 78, 0, 1, 0, 2, 72, 0, 1, 73, 71}) d.write_bit_short(v);
  a.handle(5, 0x32);
  FramedEntity fa = orvane::testing::open_entity(a, 501);
  const reader::ArcAlignedTextData arc = reader::read_arc_aligned_text(fa.record);
  EXPECT_EQ(arc.style_name, "Standard");
  EXPECT_EQ(arc.font_name, "txt");
  EXPECT_EQ(arc.text, "ARC TEXT");
  EXPECT_EQ(arc.center, (Vector3{5, 5, 0}));
  EXPECT_EQ(arc.end_angle, 3.0);
  EXPECT_EQ(arc.color, 256);
  EXPECT_EQ(arc.character_set, 77);     // 77
  EXPECT_EQ(arc.pitch_and_family, 78);  // 78
  EXPECT_FALSE(arc.font_type);          // 79
  EXPECT_TRUE(arc.bold);                // 74
  EXPECT_FALSE(arc.italic);             // 75
  EXPECT_TRUE(arc.underline);           // 76: any value other than 0
  EXPECT_EQ(arc.alignment, 72);         // 72
  EXPECT_FALSE(arc.reversed_order);     // 70
  EXPECT_TRUE(arc.wizard_flag);         // 280
  EXPECT_EQ(arc.side, 73);              // 73
  EXPECT_EQ(arc.direction, 71);         // 71
  EXPECT_EQ(arc.arc_handle, 0x32u);
  EXPECT_EQ(position(fa), fa.data_end());

  for (const bool has_text : {false, true}) {
    SCOPED_TRACE(has_text ? "with text" : "without text");
    RecordWriter g = entity_writer(DwgVersion::AC1027);
    auto& gd = g.data();
    gd.write_bit_long(2);
    gd.write_3bd(100, 200, 0);
    gd.write_bit_double(1.5);
    g.text("notes");
    gd.write_bit_double(0.25);
    gd.write_bit(true);
    gd.write_raw_char(4);
    gd.write_bit(has_text);
    // The body follows only when the bit before it is set; without it the record ends at that bit
    // and the marker must have no text.
    if (has_text) {
      gd.write_bits(1, 2);  // preamble without a handle after the BB
      gd.write_bit_long(0);
      gd.write_bit(false);
      gd.write_bit(false);
      gd.write_bit_short(0);
      gd.write_bit_double(0);
      gd.write_bits(0, 17);
      gd.write_bit_short(0);
      gd.write_raw_char(0);
      g.handle(4, 0);
      // At AC1027 the embedded argument changes no byte, as the version tests already hold. What
      // differs from a stand-alone record is the preamble in front and the column bit behind,
      // which a stand-alone MTEXT has only from R2018.
      write_mtext_body(g, DwgVersion::AC1027, true, 0);
      gd.write_bit(false);  // the column part is always stored in the embedded form
    }
    FramedEntity fg = orvane::testing::open_entity(g, 502);
    const reader::GeoPositionMarkerData marker =
        reader::read_geo_position_marker(fg.record, DwgVersion::AC1027);
    EXPECT_EQ(marker.marker_type, 2);
    EXPECT_EQ(marker.position, (Vector3{100, 200, 0}));
    EXPECT_EQ(marker.notes, "notes");
    EXPECT_EQ(marker.landing_gap, 0.25);
    EXPECT_TRUE(marker.text_visible);
    EXPECT_EQ(marker.text_alignment, 4);
    EXPECT_EQ(marker.text.has_value(), has_text);
    EXPECT_FALSE(marker.converted_text.has_value());
    if (marker.text) {
      EXPECT_EQ(marker.text->text, "Body");
    }
    EXPECT_EQ(position(fg), fg.data_end());
  }
}

// Short records: an R2018 attribute whose data ends before its type has type 0 and no multi-line
// text; an R2018 MTEXT that ends before the not-annotative bit is annotative; a column count
// beyond the data gives as many heights as the data holds, and keeps the clamped count.
TEST(TextReaders, ShortRecordsReadAsZeros) {
  // No data at all: reads past the end give zeros. The type is therefore 0 here and not the 1 that
  // older versions get, because R2018 takes it from the record.
  korvidan::ObjectRecordReader empty = orvane::testing::bare_record({}, DwgVersion::AC1032);
  const reader::AttributeData a =
      reader::read_attribute(empty, DwgFormatClass::R2010Plus, DwgVersion::AC1032);
  EXPECT_EQ(a.attribute_type, 0);
  EXPECT_FALSE(a.multiline.has_value());
  EXPECT_EQ(a.text.text, "");
  EXPECT_EQ(a.text.style_handle, 0u);

  // The body is written without the R2018 tail. The bit the reader then looks for is missing and
  // reads as 0, which is the annotative form, so no columns are read either.
  BareWriter body{DwgVersion::AC1032, {}};
  write_mtext_body(body, DwgVersion::AC1032, false, 0);
  korvidan::ObjectRecordReader ends_early = orvane::testing::bare_record(body.bits, DwgVersion::AC1032);
  const reader::MTextData annotative =
      reader::read_mtext(ends_early, DwgFormatClass::R2010Plus, DwgVersion::AC1032);
  EXPECT_EQ(annotative.text, "Body");
  EXPECT_TRUE(annotative.annotative);
  EXPECT_EQ(annotative.column_type, 0);

  // The two large counts exceed the two heights stored, and -4 checks a negative count. The height
  // list has to be limited by the data left, not by the count.
  for (const int32_t count : {250000, 100000, -4}) {
    SCOPED_TRACE(count);
    BareWriter w{DwgVersion::AC1032, {}};
    write_mtext_body(w, DwgVersion::AC1032, false, 0);
    write_columns(w, 2, count, false, {7.5, 8.5});
    korvidan::ObjectRecordReader record = orvane::testing::bare_record(w.bits, DwgVersion::AC1032);
    const reader::MTextData m = reader::read_mtext(record, DwgFormatClass::R2010Plus, DwgVersion::AC1032);
    // Both large counts come back unchanged, 250000 as 250000, while -4 becomes 0.
    EXPECT_EQ(m.column_count, count > 0 ? static_cast<uint32_t>(count) : 0u);
    if (count > 0) {
      // The padding bits of the last byte may read as a few zero heights; nothing past them.
      ASSERT_GE(m.column_heights.size(), 2u);
      EXPECT_LT(m.column_heights.size(), 8u);
      // The second stored height must come through intact; the size check above guarantees that
      // this index exists.
      EXPECT_EQ(m.column_heights[1], 8.5);
    } else {
      // The two heights are in the data for count -4 as well, but with the count taken as 0 none
      // of them may be read.
      EXPECT_TRUE(m.column_heights.empty());
    }
  }
}

}  // namespace texts_test
