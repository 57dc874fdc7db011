// Texts, attributes, block references and shapes written both as DWG records and as DXF groups read
// alike, field by field, with the values the corpus drawings never hold: angles that are not 0,
// every alignment, flags set, non-uniform and negative scales, tilted normals, arrays, background
// fills, columns and the multi-line attributes of R2018.
//
// Every DXF angle below is written in degrees and every DWG angle in radians, as the two formats
// store them; the insertion, alignment and x-axis points are the same numbers in both files (the
// formats store them in the same frame). A section without table records cannot resolve names:
// the layer, block and shape-file names are left out of the comparison, and each style handle
// names no record, so the DWG read holds "Standard", the name the DXF groups give.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"
#include "testing/twin_fixture.h"

namespace korvidan {
namespace texts_inserts_twin_test {

using orvane::testing::DxfBuilder;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) {
  return degrees * kPi / 180.0;
}

std::string hex(uint64_t handle) {
  char text[17];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(handle));
  return text;
}

// The common data of an entity record; attributes and SEQEND name their INSERT as owner.
EntityCommonSpec common_of(uint64_t handle, uint64_t owner = 0) {
  EntityCommonSpec spec;
  spec.handle = handle;
  if (owner != 0) {
    spec.entity_mode = 0;
    spec.owner = owner;
  }
  return spec;
}

// The shared text part of TEXT, ATTRIB and ATTDEF.
struct TextSpec {
  std::string value = "Twin";
  double elevation = 1.25;
  double x = 3.0, y = -4.5;
  double align_x = 9.5, align_y = 2.75;
  Vector3 normal{0.0, -0.6, 0.8};
  double thickness = 0.4;
  double oblique_degrees = 15.0;
  double rotation_degrees = 30.0;
  double height = 2.2;
  double width_factor = 0.7;
  int16_t generation_flags = 2 | 4;  // backward, upside down
  int16_t horizontal = 1;
  int16_t vertical = 2;

  bool aligned() const { return horizontal != 0 || vertical != 0; }
};

// The DWG text part: the plain layout of R13/R14, the data-flag layout after it (every field
// stored, the alignment point only when an alignment asks for it).
void write_text_part(RecordWriter& w, const TextSpec& s) {
  auto& d = w.data();
  if (w.format_class() == DwgFormatClass::R13R14) {
    d.write_bit_double(s.elevation);
    d.write_2rd(s.x, s.y);
    d.write_2rd(s.align_x, s.align_y);
    d.write_3bd(s.normal.x, s.normal.y, s.normal.z);
    d.write_bit_double(s.thickness);
    d.write_bit_double(radians(s.oblique_degrees));
    d.write_bit_double(radians(s.rotation_degrees));
    d.write_bit_double(s.height);
    d.write_bit_double(s.width_factor);
    w.text(s.value);
  } else {
    d.write_raw_char(s.aligned() ? 0x00 : 0x02);
    d.write_raw_double(s.elevation);
    d.write_2rd(s.x, s.y);
    if (s.aligned()) {
      d.write_bit_double_with_default(s.align_x, s.x);
      d.write_bit_double_with_default(s.align_y, s.y);
    }
    d.write_bit_extrusion(s.normal.x, s.normal.y, s.normal.z, w.version());
    d.write_bit(false);  // thickness follows
    d.write_bit_double(s.thickness);
    d.write_raw_double(radians(s.oblique_degrees));
    d.write_raw_double(radians(s.rotation_degrees));
    d.write_raw_double(s.height);
    d.write_raw_double(s.width_factor);
    w.text(s.value);
  }
  d.write_bit_short(s.generation_flags);
  d.write_bit_short(s.horizontal);
  d.write_bit_short(s.vertical);
}

// The DXF groups of the text part, as the AcDbText subclass holds them (the vertical alignment of
// a TEXT comes after a second marker; attributes write theirs as 74 in their own subclass).
void add_text_groups(DxfBuilder& g, const TextSpec& s, bool with_thickness) {
  g.add(100, "AcDbText");
  if (with_thickness) g.add_real(39, s.thickness);
  g.add_point(10, s.x, s.y, s.elevation)
      .add_real(40, s.height)
      .add(1, s.value)
      .add_real(50, s.rotation_degrees)
      .add_real(41, s.width_factor)
      .add_real(51, s.oblique_degrees)
      .add(7, "Standard")
      .add_int(71, s.generation_flags)
      .add_int(72, s.horizontal);
  if (s.aligned()) g.add_point(11, s.align_x, s.align_y, s.elevation);
  g.add_point(210, s.normal.x, s.normal.y, s.normal.z);
}

void add_entity_head(DxfBuilder& g, std::string_view name, uint64_t handle, uint64_t owner = 0) {
  g.add(0, name).add(5, hex(handle));
  if (owner != 0) g.add(330, hex(owner));
  g.add(100, "AcDbEntity").add(8, "0");
}

std::string trace(DwgVersion version, const std::string& what) {
  return orvane::testing::version_name(version) + " " + what;
}

// --- TEXT -------------------------------------------------------------------------------------

TEST(TextsInsertsTwin, TextWithEveryAlignmentReadsAlikeFromBothFormats) {
  struct Case {
    DwgVersion version;
    int16_t horizontal;
    int16_t vertical;
  };
  const Case cases[] = {
      {DwgVersion::AC1015, 0, 0}, {DwgVersion::AC1015, 1, 0}, {DwgVersion::AC1015, 2, 1},
      {DwgVersion::AC1015, 3, 0}, {DwgVersion::AC1015, 4, 0}, {DwgVersion::AC1015, 5, 0},
      {DwgVersion::AC1015, 0, 1}, {DwgVersion::AC1015, 0, 2}, {DwgVersion::AC1015, 2, 3},
      {DwgVersion::AC1014, 1, 2}, {DwgVersion::AC1021, 1, 3}, {DwgVersion::AC1032, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.version, "h " + std::to_string(c.horizontal) + " v " + std::to_string(c.vertical)));
    TextSpec s;
    s.horizontal = c.horizontal;
    s.vertical = c.vertical;
    SectionFixture section(c.version);
    RecordWriter w = orvane::testing::entity_writer(c.version, common_of(0x2A));
    write_text_part(w, s);
    w.handle(5, 0x13);  // a style the section does not hold
    section.add_raw(0x2A, w.finish(type_code::kText));

    DxfBuilder text;
    add_entity_head(text, "TEXT", 0x2A);
    add_text_groups(text, s, true);
    text.add(100, "AcDbText").add_int(73, s.vertical);

    const auto twins = orvane::testing::compare_twins(section, text, 0x2A);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// --- MTEXT ------------------------------------------------------------------------------------

struct MTextSpec {
  std::string value = "{\\fArial|b1;Twin}\\Pnext line";
  Vector3 insertion{5.0, 6.5, -1.5};
  Vector3 normal{0.0, 0.6, 0.8};
  Vector3 x_axis{-0.5, 0.0, 0.0};     // points along -x: rotation 180 degrees
  double dxf_rotation_degrees = 0.0;  // when not 0, the DXF gives the rotation as 50 instead of 11
  bool dxf_direction = true;          // false: the DXF gives neither 11 nor 50
  double rect_width = 45.0;
  double rect_height = 18.0;
  double height = 3.5;
  int16_t attachment = 6;
  int16_t direction = 3;
  double extents_height = 7.25;
  double extents_width = 38.5;
  int16_t spacing_style = 2;
  double spacing_factor = 1.6;
  uint32_t background_flags = 0;
  int16_t background_color = 5;
  uint32_t background_rgb = 0;  // R2004+: a true colour (0xRRGGBB) instead of the index when not 0
  double background_scale = 1.8;
  int32_t background_transparency = 0x02000040;
  int16_t column_type = 0;  // R2018: 1 static, 2 dynamic
  int32_t column_count = 0;
  bool auto_height = false;
  bool flow_reversed = true;
  double column_width = 14.0;
  double gutter = 1.5;
  std::vector<double> column_heights;
};

// The MTEXT body: as a stand-alone record of the writer's version stores it, or `embedded` as a
// multi-line attribute holds it (an entity-style preamble first; rectangle height, line spacing,
// background flags and the R2018 part always stored; the extents width before the height).
void write_mtext(RecordWriter& w, const MTextSpec& m, bool embedded = false) {
  auto& d = w.data();
  const DwgVersion version = embedded ? DwgVersion::AC1032 : w.version();
  if (embedded) {  // read and dropped: BB 0 and a handle, ..., seventeen bits, ..., a handle
    d.write_bits(0, 2);
    w.handle(4, 0x50);
    d.write_bit_long(0);
    d.write_bit(false);
    d.write_bit(false);
    d.write_bit_short(0);
    d.write_bit_double(0);
    d.write_bits(0x1FFFF, 17);
    d.write_bit_short(0);
    d.write_raw_char(0);
    w.handle(4, 0x51);
  }
  d.write_3bd(m.insertion.x, m.insertion.y, m.insertion.z);
  d.write_3bd(m.normal.x, m.normal.y, m.normal.z);
  d.write_3bd(m.x_axis.x, m.x_axis.y, m.x_axis.z);
  d.write_bit_double(m.rect_width);
  if (embedded || w.format_class() >= DwgFormatClass::R2007) d.write_bit_double(m.rect_height);
  d.write_bit_double(m.height);
  d.write_bit_short(m.attachment);
  d.write_bit_short(m.direction);
  d.write_bit_double(embedded ? m.extents_width : m.extents_height);
  d.write_bit_double(embedded ? m.extents_height : m.extents_width);
  w.text(m.value);
  w.handle(5, 0x13);
  if (embedded || w.format_class() >= DwgFormatClass::R2000) {  // R13 and R14: single spacing only
    d.write_bit_short(m.spacing_style);
    d.write_bit_double(m.spacing_factor);
    d.write_bit(false);
  }
  if (embedded || w.format_class() >= DwgFormatClass::R2004) {
    d.write_bit_long(static_cast<int32_t>(m.background_flags));
    if ((m.background_flags & 1) != 0 ||
        ((m.background_flags & 0x10) != 0 && version >= DwgVersion::AC1032)) {
      d.write_bit_double(m.background_scale);
      if (m.background_rgb != 0) {
        d.write_cmc_color(0xC2000000u | m.background_rgb, 0, "", "", version);
      } else {
        d.write_cmc_color(m.background_color, version);
      }
      d.write_bit_long(m.background_transparency);
    }
  }
  if (version >= DwgVersion::AC1032) {
    d.write_bit(true);  // not annotative: the column part follows
    d.write_bit_short(1);
    d.write_bit(false);
    w.handle(5, 0x99);
    d.write_bit_long(0);
    for (int i = 0; i < 10; ++i) d.write_bit_double(i);
    d.write_bit_short(m.column_type);
    if (m.column_type != 0) {
      d.write_bit_long(m.column_count);
      d.write_bit_double(m.column_width);
      d.write_bit_double(m.gutter);
      d.write_bit(m.auto_height);
      d.write_bit(m.flow_reversed);
      for (const double h : m.column_heights) d.write_bit_double(h);
    }
  }
}

// The groups of an MTEXT after its subclass marker; a multi-line attribute holds the same after 101.
void add_mtext_groups(DxfBuilder& g, const MTextSpec& m, DwgVersion version) {
  g.add_point(10, m.insertion.x, m.insertion.y, m.insertion.z)
      .add_real(40, m.height)
      .add_real(41, m.rect_width);
  if (version >= DwgVersion::AC1021) g.add_real(46, m.rect_height);
  g.add_int(71, m.attachment).add_int(72, m.direction).add(1, m.value).add(7, "Standard");
  g.add_point(210, m.normal.x, m.normal.y, m.normal.z);
  if (m.dxf_rotation_degrees != 0.0) {
    g.add_real(50, m.dxf_rotation_degrees);
  } else if (m.dxf_direction) {
    g.add_point(11, m.x_axis.x, m.x_axis.y, m.x_axis.z);
  }
  g.add_real(42, m.extents_width).add_real(43, m.extents_height);
  if (version >= DwgVersion::AC1015) g.add_int(73, m.spacing_style).add_real(44, m.spacing_factor);
  if (m.background_flags != 0) {
    g.add_int(90, m.background_flags).add_int(63, m.background_color).add_real(45, m.background_scale);
    if (m.background_rgb != 0) g.add_int(421, m.background_rgb);
    g.add_int(441, m.background_transparency);
  }
  if (m.column_type != 0) {
    g.add(101, "Embedded Object")
        .add_int(71, m.column_type)
        .add_int(72, m.column_count)
        .add_real(44, m.column_width)
        .add_real(45, m.gutter)
        .add_int(73, m.auto_height ? 1 : 0)
        .add_int(74, m.flow_reversed ? 1 : 0);
    for (const double h : m.column_heights) g.add_real(46, h);
  }
}

// --- ATTDEF and ATTRIB ------------------------------------------------------------------------

struct AttributeSpec {
  TextSpec text;
  std::string tag = "PART_NO";
  std::string prompt = "Part number?";
  int16_t field_length = 12;
  uint8_t flags = 1 | 4;  // invisible, verify
  bool lock_position = true;
  bool multiline = false;  // R2018: the value is an MTEXT held in the record
};

// The MTEXT a multi-line attribute holds: in its attribute's plane, without fill or columns.
MTextSpec held_mtext(const TextSpec& text) {
  MTextSpec m;
  m.value = "First line\\PSecond line";
  m.insertion = {text.x, text.y, text.elevation};
  m.normal = text.normal;
  m.x_axis = {0.8660254037844386, 0.5, 0.0};
  m.attachment = 4;
  m.direction = 5;
  return m;
}

void write_attribute(RecordWriter& w, const AttributeSpec& a, bool definition) {
  auto& d = w.data();
  write_text_part(w, a.text);
  if (w.format_class() >= DwgFormatClass::R2010Plus) d.write_raw_char(0);  // version
  if (w.version() >= DwgVersion::AC1032) {
    d.write_raw_char(a.multiline ? 2 : 1);
    if (a.multiline) {
      write_mtext(w, held_mtext(a.text), true);
      d.write_bit_short(0);  // no annotative data
    }
  }
  w.text(a.tag);
  d.write_bit_short(a.field_length);
  d.write_raw_char(a.flags);
  if (w.format_class() >= DwgFormatClass::R2007) d.write_bit(a.lock_position);
  if (definition) {
    if (w.format_class() >= DwgFormatClass::R2010Plus) d.write_raw_char(0);
    w.text(a.prompt);
  }
  w.handle(5, 0x13);
}

void add_attribute_groups(DxfBuilder& g, const AttributeSpec& a, bool definition, DwgVersion version) {
  add_text_groups(g, a.text, false);
  g.add(100, definition ? "AcDbAttributeDefinition" : "AcDbAttribute");
  if (version >= DwgVersion::AC1024) g.add_int(280, 0);  // the record's version
  if (definition) g.add(3, a.prompt);
  g.add(2, a.tag).add_int(70, a.flags).add_int(73, a.field_length).add_int(74, a.text.vertical);
  if (version >= DwgVersion::AC1021) g.add_int(280, a.lock_position ? 1 : 0);
  if (a.multiline) {
    g.add_int(71, 2);  // multi-line
    g.add(101, "Embedded Object");
    add_mtext_groups(g, held_mtext(a.text), DwgVersion::AC1032);
  }
}

TEST(TextsInsertsTwin, AttributeDefinitionsReadAlikeFromBothFormats) {
  struct Case {
    DwgVersion version;
    uint8_t flags;
    bool multiline;
  };
  const Case cases[] = {
      {DwgVersion::AC1014, 1 | 4, false},
      {DwgVersion::AC1015, 2 | 8, false},
      {DwgVersion::AC1021, 1 | 2 | 4 | 8, false},
      {DwgVersion::AC1024, 8, false},
      {DwgVersion::AC1032, 4, false},
      {DwgVersion::AC1032, 1 | 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.version, "flags " + std::to_string(c.flags) + (c.multiline ? " multi-line" : "")));
    AttributeSpec a;
    a.flags = c.flags;
    a.multiline = c.multiline;
    SectionFixture section(c.version);
    RecordWriter w = orvane::testing::entity_writer(c.version, common_of(0x2A));
    write_attribute(w, a, true);
    section.add_raw(0x2A, w.finish(type_code::kAttdef));

    DxfBuilder attdef;
    add_entity_head(attdef, "ATTDEF", 0x2A);
    add_attribute_groups(attdef, a, true, c.version);

    // The x-axis direction of the held MTEXT: a DWG record stores it, DXF turns it into the rotation.
    const auto twins =
        orvane::testing::compare_twins(section, attdef, 0x2A, {"common", "mtext.x_axis_direction"});
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// --- INSERT, MINSERT and the attributes of an INSERT --------------------------------------------

struct InsertSpec {
  Vector3 insertion{12.5, -3.0, 0.75};
  Vector3 scale{2.0, -0.5, 3.0};
  unsigned scale_code = 0;  // R2000+: 0 all stored, 1 x is 1, 2 uniform (x alone)
  double rotation_degrees = 120.0;
  Vector3 normal{0.6, 0.0, -0.8};
  int16_t columns = 0;  // MINSERT when not 0
  int16_t rows = 0;
  double column_spacing = 0.0;
  double row_spacing = 0.0;
};

void write_insert(RecordWriter& w, const InsertSpec& s, int attributes, uint64_t first, uint64_t seqend) {
  auto& d = w.data();
  d.write_3bd(s.insertion.x, s.insertion.y, s.insertion.z);
  if (w.format_class() == DwgFormatClass::R13R14) {
    d.write_3bd(s.scale.x, s.scale.y, s.scale.z);
  } else {
    d.write_bits(s.scale_code, 2);
    if (s.scale_code == 0) {  // x stored, y and z with x as their default
      d.write_raw_double(s.scale.x);
      d.write_bit_double_with_default(s.scale.y, s.scale.x);
      d.write_bit_double_with_default(s.scale.z, s.scale.x);
    } else if (s.scale_code == 1) {  // x is 1, y and z with 1 as their default
      d.write_bit_double_with_default(s.scale.y, 1.0);
      d.write_bit_double_with_default(s.scale.z, 1.0);
    } else {
      d.write_raw_double(s.scale.x);
    }
  }
  d.write_bit_double(radians(s.rotation_degrees));
  d.write_3bd(s.normal.x, s.normal.y, s.normal.z);
  d.write_bit(attributes > 0);
  if (attributes > 0 && w.format_class() >= DwgFormatClass::R2004) d.write_bit_long(attributes);
  if (s.columns != 0) {
    d.write_bit_short(s.columns);
    d.write_bit_short(s.rows);
    d.write_bit_double(s.column_spacing);
    d.write_bit_double(s.row_spacing);
  }
  w.handle(5, 0x30);  // a block the section does not hold
  if (attributes > 0) {
    if (w.format_class() >= DwgFormatClass::R2004) {
      for (int i = 0; i < attributes; ++i) w.handle(3, first + i);
    } else {
      w.handle(4, first);
      w.handle(4, first + attributes - 1);
    }
    w.handle(3, seqend);
  }
}

void add_insert_groups(DxfBuilder& g, const InsertSpec& s, bool attributes) {
  g.add(100, s.columns != 0 ? "AcDbMInsertBlock" : "AcDbBlockReference");
  if (attributes) g.add_int(66, 1);
  g.add(2, "Door")
      .add_point(10, s.insertion.x, s.insertion.y, s.insertion.z)
      .add_real(41, s.scale.x)
      .add_real(42, s.scale.y)
      .add_real(43, s.scale.z)
      .add_real(50, s.rotation_degrees);
  if (s.columns != 0) {
    g.add_int(70, s.columns).add_int(71, s.rows).add_real(44, s.column_spacing).add_real(45, s.row_spacing);
  }
  g.add_point(210, s.normal.x, s.normal.y, s.normal.z);
}

TEST(TextsInsertsTwin, InsertsAndArraysReadAlikeFromBothFormats) {
  struct Case {
    DwgVersion version;
    InsertSpec insert;
  };
  InsertSpec array;
  array.columns = 3;
  array.rows = 4;
  array.column_spacing = 7.5;
  array.row_spacing = -2.25;
  InsertSpec mirrored;
  mirrored.scale = {-1.0, 1.0, 1.0};
  mirrored.rotation_degrees = 270.0;
  InsertSpec unit_x;
  unit_x.scale = {1.0, 2.5, -1.0};
  unit_x.scale_code = 1;
  InsertSpec uniform;
  uniform.scale = {-1.5, -1.5, -1.5};
  uniform.scale_code = 2;
  const Case cases[] = {
      {DwgVersion::AC1014, InsertSpec{}}, {DwgVersion::AC1015, InsertSpec{}}, {DwgVersion::AC1015, mirrored},
      {DwgVersion::AC1015, unit_x},       {DwgVersion::AC1015, uniform},      {DwgVersion::AC1015, array},
      {DwgVersion::AC1018, array},        {DwgVersion::AC1032, array},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.version, c.insert.columns != 0 ? "MINSERT" : "INSERT"));
    SectionFixture section(c.version);
    RecordWriter w = orvane::testing::entity_writer(c.version, common_of(0x2A));
    write_insert(w, c.insert, 0, 0, 0);
    section.add_raw(0x2A, w.finish(c.insert.columns != 0 ? type_code::kMinsert : type_code::kInsert));

    DxfBuilder insert;
    add_entity_head(insert, "INSERT", 0x2A);
    add_insert_groups(insert, c.insert, false);

    // DXF has no name of its own for an array: an INSERT with counts is one, so only the DWG read
    // knows that the record was a MINSERT.
    const auto twins =
        orvane::testing::compare_twins(section, insert, 0x2A, {"common", "block_name", "is_minsert"});
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// From R2004 an array stores the count of its attributes before its columns, as an INSERT does.
TEST(TextsInsertsTwin, AnInsertWithItsAttributesReadsAlikeFromBothFormats) {
  struct Case {
    DwgVersion version;
    InsertSpec insert;
  };
  InsertSpec array;
  array.columns = 3;
  array.rows = 4;
  array.column_spacing = 7.5;
  array.row_spacing = -2.25;
  const Case cases[] = {
      {DwgVersion::AC1015, InsertSpec{}}, {DwgVersion::AC1018, InsertSpec{}},
      {DwgVersion::AC1021, InsertSpec{}}, {DwgVersion::AC1027, InsertSpec{}},
      {DwgVersion::AC1032, InsertSpec{}}, {DwgVersion::AC1015, array},
      {DwgVersion::AC1018, array},        {DwgVersion::AC1024, array},
      {DwgVersion::AC1032, array},
  };
  for (const Case& c : cases) {
    const DwgVersion version = c.version;
    SCOPED_TRACE(
        trace(version, c.insert.columns != 0 ? "MINSERT with attributes" : "INSERT with attributes"));
    AttributeSpec first;
    AttributeSpec second;
    second.tag = "NOTE";
    second.flags = 8;  // preset
    second.field_length = 0;
    second.lock_position = false;
    second.text.value = "Left as is";
    second.text.horizontal = 5;
    second.text.vertical = 0;
    second.text.rotation_degrees = 300.0;
    second.multiline = version >= DwgVersion::AC1032;
    const InsertSpec& s = c.insert;

    SectionFixture section(version);
    RecordWriter w = orvane::testing::entity_writer(version, common_of(0x2A));
    write_insert(w, s, 2, 0x2B, 0x2D);
    section.add_raw(0x2A, w.finish(s.columns != 0 ? type_code::kMinsert : type_code::kInsert));
    RecordWriter a1 = orvane::testing::entity_writer(version, common_of(0x2B, 0x2A));
    write_attribute(a1, first, false);
    section.add_raw(0x2B, a1.finish(type_code::kAttrib));
    RecordWriter a2 = orvane::testing::entity_writer(version, common_of(0x2C, 0x2A));
    write_attribute(a2, second, false);
    section.add_raw(0x2C, a2.finish(type_code::kAttrib));
    section.add_raw(
        0x2D, orvane::testing::entity_writer(version, common_of(0x2D, 0x2A)).finish(type_code::kSeqend));

    DxfBuilder insert;
    add_entity_head(insert, "INSERT", 0x2A);
    add_insert_groups(insert, s, true);
    add_entity_head(insert, "ATTRIB", 0x2B, 0x2A);
    add_attribute_groups(insert, first, false, version);
    add_entity_head(insert, "ATTRIB", 0x2C, 0x2A);
    add_attribute_groups(insert, second, false, version);
    add_entity_head(insert, "SEQEND", 0x2D, 0x2A);

    // The attributes' own common data holds their layer, which needs the tables, as the INSERT's;
    // only the DWG read knows an array as a MINSERT (above).
    const auto twins = orvane::testing::compare_twins(
        section, insert, 0x2A,
        {"common", "block_name", "is_minsert", "attributes[].common", "attributes[].mtext.x_axis_direction"});
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

TEST(TextsInsertsTwin, MTextsReadAlikeFromBothFormats) {
  struct Case {
    DwgVersion version;
    MTextSpec mtext;
    std::string what;
  };
  MTextSpec tilted;
  tilted.x_axis = {0.0, 0.8, -0.6};  // in the plane of the normal (0, 0.6, 0.8)
  tilted.attachment = 9;
  tilted.direction = 5;
  MTextSpec by_angle;
  by_angle.normal = {0.0, 0.0, 1.0};
  by_angle.x_axis = {0.5, 0.8660254037844386, 0.0};
  by_angle.dxf_rotation_degrees = 60.0;
  // Past a half turn: the DWG record's direction gives an angle between -180 and 180 degrees.
  MTextSpec by_large_angle = by_angle;
  by_large_angle.x_axis = {-0.8660254037844386, -0.5, 0.0};
  by_large_angle.dxf_rotation_degrees = 210.0;
  // Without a direction (a zero one in DWG, neither 11 nor 50 in DXF), along the plane's X axis.
  MTextSpec undirected_below;
  undirected_below.normal = {0.0, 0.0, -1.0};
  undirected_below.x_axis = {0.0, 0.0, 0.0};
  undirected_below.dxf_direction = false;
  MTextSpec undirected_tilted = undirected_below;
  undirected_tilted.normal = {-0.48, 0.6, 0.64};
  // In the plane x = 0, seen on edge: the DWG record's direction, and the angle in the plane that
  // gives it.
  MTextSpec on_edge_by_angle;
  on_edge_by_angle.normal = {1.0, 0.0, 0.0};
  on_edge_by_angle.x_axis = {0.0, 0.6, 0.8};
  on_edge_by_angle.dxf_rotation_degrees = std::atan2(0.8, 0.6) * 180 / std::numbers::pi;
  MTextSpec filled;
  filled.background_flags = 1;
  MTextSpec true_colour = filled;
  true_colour.background_rgb = 0x3399CC;
  MTextSpec static_columns;
  static_columns.column_type = 1;
  static_columns.column_count = 3;
  MTextSpec dynamic_columns;
  dynamic_columns.column_type = 2;
  dynamic_columns.column_count = 2;
  dynamic_columns.column_heights = {11.0, 4.5};
  MTextSpec auto_columns = dynamic_columns;
  auto_columns.auto_height = true;
  auto_columns.flow_reversed = false;
  auto_columns.column_heights.clear();
  const Case cases[] = {
      {DwgVersion::AC1014, MTextSpec{}, "R14"},
      {DwgVersion::AC1015, MTextSpec{}, "rotated"},
      {DwgVersion::AC1015, tilted, "tilted"},
      {DwgVersion::AC1015, by_angle, "rotation by angle"},
      {DwgVersion::AC1015, by_large_angle, "rotation by an angle past a half turn"},
      {DwgVersion::AC1015, undirected_below, "no direction, in the plane seen from below"},
      {DwgVersion::AC1015, undirected_tilted, "no direction, in a tilted plane"},
      {DwgVersion::AC1015, on_edge_by_angle, "rotation by angle in a plane seen on edge"},
      {DwgVersion::AC1018, filled, "background fill"},
      {DwgVersion::AC1021, filled, "background fill, rectangle height"},
      {DwgVersion::AC1032, filled, "background fill"},
      {DwgVersion::AC1027, true_colour, "background fill of a true colour"},
      {DwgVersion::AC1032, static_columns, "static columns"},
      {DwgVersion::AC1032, dynamic_columns, "dynamic columns"},
      {DwgVersion::AC1032, auto_columns, "dynamic columns of automatic height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.version, c.what));
    SectionFixture section(c.version);
    RecordWriter w = orvane::testing::entity_writer(c.version, common_of(0x2A));
    write_mtext(w, c.mtext);
    section.add_raw(0x2A, w.finish(type_code::kMText));

    DxfBuilder mtext;
    add_entity_head(mtext, "MTEXT", 0x2A);
    mtext.add(100, "AcDbMText");
    add_mtext_groups(mtext, c.mtext, c.version);

    // The x-axis direction: a DWG record stores it, DXF turns it into the rotation (compared). An angle
    // (50) in a plane other than the world's the DXF read turns into the angle at which the text's
    // direction is seen from above, through its cosine, sine and arc tangent: that rotation agrees with
    // the DWG's to the last bits of the working out, not at the digits of the degrees written.
    const bool angle_in_plane = c.mtext.dxf_rotation_degrees != 0.0 && c.mtext.normal.z != 1.0;
    const auto twins =
        angle_in_plane
            ? orvane::testing::compare_twins(section, mtext, 0x2A, {"common", "x_axis_direction", "rotation"})
            : orvane::testing::compare_twins(section, mtext, 0x2A, {"common", "x_axis_direction"});
    EXPECT_TRUE(twins.message.empty()) << twins.message;
    if (angle_in_plane) {
      const Document dwg = orvane::testing::dwg_document(section);
      const Document dxf = orvane::testing::dxf_document(orvane::testing::dxf_entities_file(mtext));
      const Entity* from_dwg = orvane::testing::entity_with_handle(dwg, 0x2A);
      const Entity* from_dxf = orvane::testing::entity_with_handle(dxf, 0x2A);
      ASSERT_TRUE(from_dwg != nullptr && from_dxf != nullptr);
      const double a = from_dwg->get_if<MText>()->rotation;
      const double b = from_dxf->get_if<MText>()->rotation;
      EXPECT_NEAR(a, b, 4 * std::numeric_limits<double>::epsilon() * std::fabs(a));
    }
  }
}

// --- SHAPE ------------------------------------------------------------------------------------

TEST(TextsInsertsTwin, AShapeReadsAlikeFromBothFormats) {
  for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015, DwgVersion::AC1032}) {
    SCOPED_TRACE(trace(version, "SHAPE"));
    SectionFixture section(version);
    RecordWriter w = orvane::testing::entity_writer(version, common_of(0x2A));
    auto& d = w.data();
    d.write_3bd(4.0, -2.5, 0.5);
    d.write_bit_double(2.75);  // size
    d.write_bit_double(radians(135.0));
    d.write_bit_double(0.6);  // width factor
    d.write_bit_double(radians(-20.0));
    d.write_bit_double(0.3);  // thickness
    d.write_bit_short(131);   // shape number
    d.write_3bd(0.0, -0.8, 0.6);
    w.handle(5, 0x14);
    section.add_raw(0x2A, w.finish(type_code::kShape));

    DxfBuilder shape;
    add_entity_head(shape, "SHAPE", 0x2A);
    shape.add(100, "AcDbShape")
        .add_real(39, 0.3)
        .add_point(10, 4.0, -2.5, 0.5)
        .add_real(40, 2.75)
        .add(2, "ARROW")
        .add_real(50, 135.0)
        .add_real(41, 0.6)
        .add_real(51, -20.0)
        .add_point(210, 0.0, -0.8, 0.6);

    // DWG names the shape by number and shape file, DXF by name.
    const auto twins = orvane::testing::compare_twins(section, shape, 0x2A,
                                                      {"common", "name", "shape_number", "style_handle"});
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

}  // namespace texts_inserts_twin_test
}  // namespace korvidan
