// Symbol-table records written both as DWG records and as DXF groups read alike, field by field:
// the values the corpus drawings never hold (complex linetype elements with rotations, slanted and
// mirrored text styles, layers that are off, locked and plotted apart, UCSs, named views and
// viewports that are turned and clipped, dimension styles away from their defaults).

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "testing/twin_fixture.h"

namespace korvidan {
namespace table_records_twin_test {

using orvane::testing::BitWriter;
using orvane::testing::DxfBuilder;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

constexpr double kPi = 3.14159265358979323846;
double degrees(double radians) {
  return radians * 180.0 / kPi;
}

// DWG type codes of the table records and their control objects.
constexpr uint16_t kLayerControl = 50;
constexpr uint16_t kLayer = 51;
constexpr uint16_t kStyleControl = 52;
constexpr uint16_t kStyle = 53;
constexpr uint16_t kLinetypeControl = 56;
constexpr uint16_t kLinetype = 57;
constexpr uint16_t kViewControl = 60;
constexpr uint16_t kView = 61;
constexpr uint16_t kUcsControl = 62;
constexpr uint16_t kUcs = 63;
constexpr uint16_t kVportControl = 64;
constexpr uint16_t kVport = 65;
constexpr uint16_t kDimstyleControl = 68;
constexpr uint16_t kDimstyle = 69;

// A table's control object listing its records.
void add_control(SectionFixture& section, Handle handle, uint16_t type, const std::vector<Handle>& records) {
  section.add_object(handle, type, [&records](RecordWriter& w) {
    w.data().write_bit_long(static_cast<int32_t>(records.size()));
    for (const Handle record : records) w.handle(2, record);
  });
}

// The shared flags after a record's name, none set.
void write_entry_flags(RecordWriter& w) {
  if (w.format_class() >= DwgFormatClass::R2007) {
    w.data().write_bit_short(0);
    return;
  }
  w.data().write_bit(false);
  w.data().write_bit_short(0);
  w.data().write_bit(false);
}

std::string hex(Handle handle) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[handle & 15]);
    handle >>= 4;
  } while (handle != 0);
  return out;
}

// A record from R2007 on does not store the referenced flag (DXF 70 bit 64): the DWG read holds it
// set.
constexpr std::string_view kUnstoredFromR2007 = "referenced";

// The groups every table record starts with.
DxfBuilder record_head(std::string_view type, Handle handle, std::string_view subclass, std::string_view name,
                       int flags = 0) {
  DxfBuilder g;
  g.add(0, type).add(5, hex(handle)).add(330, "1").add(100, "AcDbSymbolTableRecord").add(100, subclass);
  g.add(2, name).add_int(70, flags);
  return g;
}

// --- LTYPE ---------------------------------------------------------------------------------------

// A linetype of a dash, a text element turned absolutely, a shape element turned relatively and a
// plain dash whose record stores a scale of 0 (as some files do for every plain dash);
// the text lies in the record's text area (256 bytes of the code page before R2007, 512 bytes of
// UTF-16 from R2007, where only a record with a text element has one).
constexpr Handle kLinetypeHandle = 0x2A;
constexpr Handle kTextStyleOfText = 0x31;
constexpr Handle kShapeFile = 0x32;
constexpr double kTextRotation = 0.3;   // radians
constexpr double kShapeRotation = 1.2;  // radians

void write_complex_linetype(RecordWriter& w) {
  BitWriter& d = w.data();
  w.text("GAS_LINE");
  write_entry_flags(w);
  w.text("Gas line ---- GAS ----");
  d.write_bit_double(1.05);
  d.write_raw_char('A');
  d.write_raw_char(4);
  const auto dash = [&d](double length, uint16_t code, double x, double y, double scale, double rotation,
                         uint16_t flags) {
    d.write_bit_double(length);
    d.write_bit_short(static_cast<int16_t>(code));
    d.write_raw_double(x);
    d.write_raw_double(y);
    d.write_bit_double(scale);
    d.write_bit_double(rotation);
    d.write_bit_short(static_cast<int16_t>(flags));
  };
  dash(0.5, 0, 0.0, 0.0, 1.0, 0.0, 0);
  dash(-0.2, 0, -0.1, -0.05, 0.1, kTextRotation, 0x03);  // a text at offset 0, turned absolutely
  dash(-0.25, 132, 0.05, 0.02, 0.2, kShapeRotation, 0x04);
  dash(0.1, 0, 0.0, 0.0, 0.0, 0.0, 0);
  const std::string_view text = "GAS";
  if (w.format_class() >= DwgFormatClass::R2007) {
    for (int i = 0; i < 256; ++i) {
      const uint16_t unit = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : 0;
      d.write_raw_char(static_cast<uint8_t>(unit & 0xFF));
      d.write_raw_char(static_cast<uint8_t>(unit >> 8));
    }
  } else {
    for (int i = 0; i < 256; ++i) d.write_raw_char(i < static_cast<int>(text.size()) ? text[i] : 0);
  }
  w.handle(5, 0);  // xref block
  w.handle(5, 0);
  w.handle(5, kTextStyleOfText);
  w.handle(5, kShapeFile);
  w.handle(5, 0);
}

DxfBuilder complex_linetype_groups() {
  DxfBuilder g = record_head("LTYPE", kLinetypeHandle, "AcDbLinetypeTableRecord", "GAS_LINE");
  g.add(3, "Gas line ---- GAS ----").add_int(72, 65).add_int(73, 4).add_real(40, 1.05);
  g.add_real(49, 0.5).add_int(74, 0);
  g.add_real(49, -0.2).add_int(74, 3).add_int(75, 0).add(340, hex(kTextStyleOfText));
  g.add_real(46, 0.1)
      .add_real(50, degrees(kTextRotation))
      .add_real(44, -0.1)
      .add_real(45, -0.05)
      .add(9, "GAS");
  g.add_real(49, -0.25).add_int(74, 4).add_int(75, 132).add(340, hex(kShapeFile));
  g.add_real(46, 0.2).add_real(50, degrees(kShapeRotation)).add_real(44, 0.05).add_real(45, 0.02);
  g.add_real(49, 0.1).add_int(74, 0);
  return g;
}

TEST(TableRecordsTwin, AComplexLinetypeWithATextAndAShapeReadsAlikeFromBothFormats) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021}) {
    SCOPED_TRACE(orvane::testing::version_name(version));
    SectionFixture section(version);
    add_control(section, 0x05, kLinetypeControl, {kLinetypeHandle});
    section.add_object(kLinetypeHandle, kLinetype, write_complex_linetype);
    const auto twins =
        orvane::testing::compare_table_twins(section, {"LTYPE", complex_linetype_groups()}, kLinetypeHandle);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// --- STYLE ---------------------------------------------------------------------------------------

struct StyleCase {
  std::string_view name;
  bool vertical;
  bool shape_file;
  uint8_t generation;  // 2 backward, 4 upside down
  double oblique;      // radians
  std::string_view font;
  std::string_view big_font;
};

TEST(TableRecordsTwin, TextStylesThatSlantMirrorAndStandUpReadAlikeFromBothFormats) {
  constexpr Handle kStyleHandle = 0x2B;
  const StyleCase cases[] = {
      {"SLANTED", false, false, 6, 15.0 * kPi / 180.0, "romans.shx", "bigfont.shx"},
      {"STANDING", true, false, 2, -10.0 * kPi / 180.0, "txt.shx", ""},
      {"SHAPES", false, true, 4, 0.0, "ltypeshp.shx", ""},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    SectionFixture section(DwgVersion::AC1015);
    add_control(section, 0x03, kStyleControl, {kStyleHandle});
    section.add_object(kStyleHandle, kStyle, [&c](RecordWriter& w) {
      BitWriter& d = w.data();
      w.text(c.name);
      write_entry_flags(w);
      d.write_bit(c.shape_file);
      d.write_bit(c.vertical);
      d.write_bit_double(2.5);  // fixed height
      d.write_bit_double(0.8);  // width factor
      d.write_bit_double(c.oblique);
      d.write_raw_char(c.generation);
      d.write_bit_double(3.5);  // last height
      w.text(c.font);
      w.text(c.big_font);
      w.handle(5, 0);
    });
    DxfBuilder g = record_head("STYLE", kStyleHandle, "AcDbTextStyleTableRecord", c.name,
                               (c.shape_file ? 1 : 0) | (c.vertical ? 4 : 0));
    g.add_real(40, 2.5).add_real(41, 0.8).add_real(50, degrees(c.oblique)).add_int(71, c.generation);
    g.add_real(42, 3.5).add(3, c.font).add(4, c.big_font);
    const auto twins = orvane::testing::compare_table_twins(section, {"STYLE", g}, kStyleHandle);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// --- LAYER ---------------------------------------------------------------------------------------

struct LayerCase {
  DwgVersion version;
  uint16_t flags;  // 1 frozen, 2 off, 4 frozen in new viewports, 8 locked, 16 plotted; line weight index << 5
  bool true_color;
};

TEST(TableRecordsTwin, LayersOffLockedUnplottedWithWeightsColoursAndStylesReadAlikeFromBothFormats) {
  constexpr Handle kLayerHandle = 0x2C;
  constexpr Handle kDashed = 0x2D;
  constexpr Handle kPlotStyle = 0x41;
  constexpr Handle kMaterial = 0x42;
  const LayerCase cases[] = {
      {DwgVersion::AC1015, 0x01 | 0x04 | 0x08 | (9 << 5), false},  // frozen, locked, not plotted, 0.35 mm
      {DwgVersion::AC1018, 0x02 | 0x10 | (12 << 5), true},         // off, plotted, 0.53 mm, true colour
      {DwgVersion::AC1021, 0x08 | 0x10 | (30 << 5), true},         // locked, plotted, by block
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(orvane::testing::version_name(c.version));
    const bool off = (c.flags & 2) != 0;
    SectionFixture section(c.version);
    add_control(section, 0x02, kLayerControl, {kLayerHandle});
    add_control(section, 0x05, kLinetypeControl, {kDashed});
    section.add_object(kDashed, kLinetype, [](RecordWriter& w) {
      orvane::testing::write_linetype(w, "DASHED", {{0.5}, {-0.25}});
    });
    section.add_object(kLayerHandle, kLayer, [&c](RecordWriter& w) {
      BitWriter& d = w.data();
      w.text("WALLS");
      write_entry_flags(w);
      d.write_bit_short(static_cast<int16_t>(c.flags));
      if (c.true_color) {
        d.write_cmc_color(0xC2336699u, 0, {}, {}, c.version);
      } else {
        d.write_cmc_color(5, c.version);
      }
      w.handle(5, 0);  // xref block
      w.handle(5, kPlotStyle);
      if (w.format_class() >= DwgFormatClass::R2007) w.handle(5, kMaterial);
      w.handle(5, kDashed);
    });
    DxfBuilder g = record_head("LAYER", kLayerHandle, "AcDbLayerTableRecord", "WALLS",
                               (c.flags & 1) | ((c.flags & 4) ? 2 : 0) | ((c.flags & 8) ? 4 : 0));
    g.add_int(62, off ? -5 : 5);
    if (c.true_color) g.add_int(420, 0x336699);
    g.add(6, "DASHED").add_int(290, (c.flags & 0x10) ? 1 : 0);
    static constexpr int kWeights[32] = {0,   5,   9,  13, 15, 18, 20,  25,  30,  35,  40,
                                         50,  53,  60, 70, 80, 90, 100, 106, 120, 140, 158,
                                         200, 211, -3, -3, -3, -3, -1,  -1,  -2,  -3};
    g.add_int(370, kWeights[(c.flags >> 5) & 31]).add(390, hex(kPlotStyle));
    if (c.version >= DwgVersion::AC1021) g.add(347, hex(kMaterial));
    const auto twins = orvane::testing::compare_table_twins(section, {"LAYER", g}, kLayerHandle);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// --- UCS -----------------------------------------------------------------------------------------

TEST(TableRecordsTwin, ATiltedNamedUcsReadsAlikeFromBothFormats) {
  constexpr Handle kUcsHandle = 0x2E;
  constexpr Handle kBaseUcs = 0x51;
  constexpr Handle kNamedUcs = 0x52;
  SectionFixture section(DwgVersion::AC1015);
  add_control(section, 0x07, kUcsControl, {kUcsHandle});
  section.add_object(kUcsHandle, kUcs, [](RecordWriter& w) {
    BitWriter& d = w.data();
    w.text("TILTED");
    write_entry_flags(w);
    d.write_3bd(1.0, 2.0, 3.0);
    d.write_3bd(0.6, 0.8, 0.0);
    d.write_3bd(0.0, 0.0, 1.0);
    d.write_bit_double(4.5);  // elevation
    d.write_bit_short(2);     // orthographic view type
    d.write_bit_short(3);     // orthographic type
    w.handle(5, 0);           // xref block
    w.handle(5, kBaseUcs);
    w.handle(5, kNamedUcs);
  });
  DxfBuilder g = record_head("UCS", kUcsHandle, "AcDbUCSTableRecord", "TILTED");
  g.add_point(10, 1.0, 2.0, 3.0).add_point(11, 0.6, 0.8, 0.0).add_point(12, 0.0, 0.0, 1.0);
  g.add_int(79, 2).add_real(146, 4.5).add(346, hex(kBaseUcs)).add_int(71, 3).add(345, hex(kNamedUcs));
  const auto twins = orvane::testing::compare_table_twins(section, {"UCS", g}, kUcsHandle);
  EXPECT_TRUE(twins.message.empty()) << twins.message;
}

// --- VIEW and VPORT ------------------------------------------------------------------------------

// The lighting and rendering objects that a VIEW or VPORT holds from R2007: default lights off, a
// lighting type, brightness, contrast and an ambient colour index, and its background, visual style
// and sun.
struct Lighting {
  int16_t type;
  double brightness;
  double contrast;
  int16_t ambient;
  Handle background;
  Handle visual_style;
  Handle sun;
};

void write_lighting(RecordWriter& w, const Lighting& l) {
  BitWriter& d = w.data();
  d.write_bit(false);
  d.write_raw_char(static_cast<uint8_t>(l.type));
  d.write_bit_double(l.brightness);
  d.write_bit_double(l.contrast);
  d.write_cmc_color(l.ambient, w.version());
}

void write_rendering_handles(RecordWriter& w, const Lighting& l) {
  w.handle(5, l.background);
  w.handle(5, l.visual_style);
  w.handle(5, l.sun);
}

void add_lighting(DxfBuilder& g, const Lighting& l) {
  g.add(332, hex(l.background)).add(348, hex(l.visual_style)).add(361, hex(l.sun)).add_int(292, 0);
  g.add_int(282, l.type).add_real(141, l.brightness).add_real(142, l.contrast).add_int(63, l.ambient);
}

TEST(TableRecordsTwin, ATurnedClippedPerspectiveViewWithItsUcsReadsAlikeFromBothFormats) {
  constexpr Handle kViewHandle = 0x2F;
  constexpr Handle kBaseUcs = 0x53;
  constexpr Handle kNamedUcs = 0x54;
  static constexpr Lighting kLighting = {2, 0.25, 0.75, 3, 0x55, 0x56, 0x57};
  constexpr Handle kLiveSection = 0x58;
  constexpr double kTwist = 0.4;
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021}) {
    SCOPED_TRACE(orvane::testing::version_name(version));
    const bool r2007 = version >= DwgVersion::AC1021;
    SectionFixture section(version);
    add_control(section, 0x06, kViewControl, {kViewHandle});
    section.add_object(kViewHandle, kView, [r2007](RecordWriter& w) {
      BitWriter& d = w.data();
      w.text("CORNER");
      write_entry_flags(w);
      d.write_bit_double(12.5);  // height
      d.write_bit_double(20.0);  // width
      d.write_2rd(3.0, 4.0);     // centre
      d.write_3bd(5.0, 6.0, 7.0);
      d.write_3bd(0.0, -0.6, 0.8);
      d.write_bit_double(kTwist);
      d.write_bit_double(35.0);  // lens
      d.write_bit_double(2.0);   // front clip
      d.write_bit_double(-3.0);  // back clip
      // Perspective, front and back clipping on, the front clip not at the eye (the fourth bit
      // says it is at the eye).
      for (const bool mode : {true, true, true, false}) d.write_bit(mode);
      d.write_raw_char(4);  // render mode
      if (r2007) write_lighting(w, kLighting);
      d.write_bit(true);  // paper space
      d.write_bit(true);  // associated UCS
      d.write_3bd(1.0, 1.0, 0.0);
      d.write_3bd(0.0, 1.0, 0.0);
      d.write_3bd(-1.0, 0.0, 0.0);
      d.write_bit_double(1.5);       // elevation
      d.write_bit_short(4);          // orthographic view type
      if (r2007) d.write_bit(true);  // camera plottable
      w.handle(5, 0);                // xref block
      if (r2007) write_rendering_handles(w, kLighting);
      w.handle(5, kBaseUcs);
      w.handle(5, kNamedUcs);
      if (r2007) w.handle(5, kLiveSection);
    });
    DxfBuilder g = record_head("VIEW", kViewHandle, "AcDbViewTableRecord", "CORNER", 1);
    g.add_real(40, 12.5).add_point(10, 3.0, 4.0, 0.0, true).add_real(41, 20.0);
    g.add_point(11, 0.0, -0.6, 0.8).add_point(12, 5.0, 6.0, 7.0);
    g.add_real(42, 35.0).add_real(43, 2.0).add_real(44, -3.0).add_real(50, degrees(kTwist));
    g.add_int(71, 1 | 2 | 4 | 16).add_int(281, 4).add_int(72, 1);
    if (r2007) {
      g.add_int(73, 1).add(334, hex(kLiveSection));
      add_lighting(g, kLighting);
    }
    g.add_point(110, 1.0, 1.0, 0.0).add_point(111, 0.0, 1.0, 0.0).add_point(112, -1.0, 0.0, 0.0);
    g.add_int(79, 4).add_real(146, 1.5).add(345, hex(kNamedUcs)).add(346, hex(kBaseUcs));
    const auto twins =
        r2007 ? orvane::testing::compare_table_twins(section, {"VIEW", g}, kViewHandle, {kUnstoredFromR2007})
              : orvane::testing::compare_table_twins(section, {"VIEW", g}, kViewHandle);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// --- VPORT ---------------------------------------------------------------------------------------

TEST(TableRecordsTwin, AViewportWithTurnedSnapTwistGridAndUcsReadsAlikeFromBothFormats) {
  constexpr Handle kVportHandle = 0x30;
  constexpr Handle kBaseUcs = 0x59;
  constexpr Handle kNamedUcs = 0x5A;
  static constexpr Lighting kLighting = {2, 0.5, 0.6, 6, 0x5B, 0x5C, 0x5D};
  constexpr double kTwist = 0.25;
  constexpr double kSnapRotation = 0.5;
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021}) {
    SCOPED_TRACE(orvane::testing::version_name(version));
    const bool r2007 = version >= DwgVersion::AC1021;
    SectionFixture section(version);
    add_control(section, 0x08, kVportControl, {kVportHandle});
    section.add_object(kVportHandle, kVport, [r2007](RecordWriter& w) {
      BitWriter& d = w.data();
      w.text("*Active");
      write_entry_flags(w);
      d.write_bit_double(8.0);   // view height
      d.write_bit_double(12.0);  // aspect ratio times the height: the view's width
      d.write_2rd(2.0, 3.0);     // centre
      d.write_3bd(1.0, 2.0, 3.0);
      d.write_3bd(0.6, 0.0, 0.8);
      d.write_bit_double(kTwist);
      d.write_bit_double(42.0);                                              // lens
      d.write_bit_double(1.0);                                               // front clip
      d.write_bit_double(-1.0);                                              // back clip
      for (const bool mode : {true, false, true, false}) d.write_bit(mode);  // front clip not at the eye
      d.write_raw_char(2);                                                   // render mode
      if (r2007) write_lighting(w, kLighting);
      d.write_2rd(0.1, 0.2);  // lower left
      d.write_2rd(0.9, 0.8);  // upper right
      d.write_bit(true);      // UCS follow
      d.write_bit_short(250);
      d.write_bit(false);  // fast zoom
      d.write_bit(false);  // UCS icon on
      d.write_bit(true);   // UCS icon at origin
      d.write_bit(true);   // grid on
      d.write_2rd(2.5, 1.5);
      d.write_bit(true);  // snap on
      d.write_bit(true);  // isometric snap
      d.write_bit_short(2);
      d.write_bit_double(kSnapRotation);
      d.write_2rd(0.25, 0.75);  // snap base
      d.write_2rd(0.2, 0.4);    // snap spacing
      d.write_bit(false);       // reserved
      d.write_bit(false);       // UCS per viewport
      d.write_3bd(4.0, 5.0, 6.0);
      d.write_3bd(0.0, 1.0, 0.0);
      d.write_3bd(0.0, 0.0, 1.0);
      d.write_bit_double(2.25);
      d.write_bit_short(5);
      if (r2007) {
        d.write_bit_short(1 | 4 | 8);  // grid beyond limits, subdivided, following; not adaptive
        d.write_bit_short(7);
      }
      w.handle(5, 0);  // xref block
      if (r2007) write_rendering_handles(w, kLighting);
      w.handle(5, kNamedUcs);
      w.handle(5, kBaseUcs);
    });
    DxfBuilder g = record_head("VPORT", kVportHandle, "AcDbViewportTableRecord", "*Active");
    g.add_point(10, 0.1, 0.2, 0.0, true)
        .add_point(11, 0.9, 0.8, 0.0, true)
        .add_point(12, 2.0, 3.0, 0.0, true);
    g.add_point(13, 0.25, 0.75, 0.0, true)
        .add_point(14, 0.2, 0.4, 0.0, true)
        .add_point(15, 2.5, 1.5, 0.0, true);
    g.add_point(16, 0.6, 0.0, 0.8).add_point(17, 1.0, 2.0, 3.0);
    g.add_real(40, 8.0).add_real(41, 1.5).add_real(42, 42.0).add_real(43, 1.0).add_real(44, -1.0);
    g.add_real(50, degrees(kSnapRotation)).add_real(51, degrees(kTwist));
    g.add_int(71, 1 | 4 | 8 | 16)
        .add_int(72, 250)
        .add_int(73, 0)
        .add_int(74, 2)
        .add_int(75, 1)
        .add_int(76, 1);
    g.add_int(77, 1).add_int(78, 2).add_int(281, 2).add_int(65, 0);
    g.add_point(110, 4.0, 5.0, 6.0).add_point(111, 0.0, 1.0, 0.0).add_point(112, 0.0, 0.0, 1.0);
    g.add_int(79, 5).add_real(146, 2.25).add(345, hex(kNamedUcs)).add(346, hex(kBaseUcs));
    if (r2007) {
      g.add_int(60, 1 | 4 | 8).add_int(61, 7);
      add_lighting(g, kLighting);
    }
    // The reserved flag of the DWG record has no DXF group; the record above leaves it clear.
    const auto twins = r2007 ? orvane::testing::compare_table_twins(section, {"VPORT", g}, kVportHandle,
                                                                    {kUnstoredFromR2007})
                             : orvane::testing::compare_table_twins(section, {"VPORT", g}, kVportHandle);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// --- DIMSTYLE ------------------------------------------------------------------------------------

// A dimension style with every variable away from its default: text above and moved, tolerances
// and alternate units on, arrows and linetypes named by handle, a text fill from R2007.
TEST(TableRecordsTwin, ADimensionStyleAwayFromItsDefaultsReadsAlikeFromBothFormats) {
  constexpr Handle kDimstyleHandle = 0x34;
  constexpr Handle kRomans = 0x33;
  constexpr double kJogAngle = 0.6;  // radians in both files
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1024}) {
    SCOPED_TRACE(orvane::testing::version_name(version));
    const bool r2007 = version >= DwgVersion::AC1021;
    const bool r2010 = version >= DwgVersion::AC1024;
    SectionFixture section(version);
    add_control(section, 0x03, kStyleControl, {kRomans});
    section.add_object(kRomans, kStyle,
                       [](RecordWriter& w) { orvane::testing::write_text_style(w, "ROMANS"); });
    add_control(section, 0x0A, kDimstyleControl, {kDimstyleHandle});
    section.add_object(kDimstyleHandle, kDimstyle, [=](RecordWriter& w) {
      BitWriter& d = w.data();
      const auto reals = [&d](std::initializer_list<double> values) {
        for (const double v : values) d.write_bit_double(v);
      };
      const auto flags = [&d](std::initializer_list<bool> values) {
        for (const bool v : values) d.write_bit(v);
      };
      const auto shorts = [&d](std::initializer_list<int16_t> values) {
        for (const int16_t v : values) d.write_bit_short(v);
      };
      w.text("ISO_MM");
      write_entry_flags(w);
      w.text("<> mm");
      w.text("[] in");
      reals({2.0, 0.3, 0.1, 0.5, 0.2, 0.05, 0.15, 0.02, 0.01});  // DIMSCALE to DIMTM
      if (r2007) {
        reals({0.75, kJogAngle});  // DIMFXL, DIMJOGANG
        d.write_bit_short(2);      // DIMTFILL
        d.write_cmc_color(4, version);
      }
      flags({true, false, false, false, true, true});                 // DIMTOL to DIMSE2
      shorts({2, 12, 3});                                             // DIMTAD, DIMZIN, DIMAZIN
      if (r2007) d.write_bit_short(1);                                // DIMARCSYM
      reals({0.25, -0.1, 0.05, 0.03937, 0.5, 0.4, 0.7, 0.12, 0.25});  // DIMTXT to DIMALTRND
      d.write_bit(true);                                              // DIMALT
      d.write_bit_short(3);                                           // DIMALTD
      flags({true, true, true, true});                                // DIMTOFL, DIMSAH, DIMTIX, DIMSOXD
      for (const int16_t color : {1, 3, 5}) d.write_cmc_color(color, version);
      shorts({1, 3, 2, 4, 1, 1, 2, 4, 44, 1, 3});  // DIMADEC to DIMJUST
      flags({true, false});                        // DIMSD1, DIMSD2
      shorts({2, 4, 1, 2});                        // DIMTOLJ, DIMTZIN, DIMALTZ, DIMALTTZ
      d.write_bit(true);                           // DIMUPT
      d.write_bit_short(1);                        // DIMATFIT
      if (r2007) d.write_bit(true);                // DIMFXLON
      if (r2010) {
        d.write_bit(true);  // DIMTXTDIRECTION
        d.write_bit_double(100.0);
        w.text("cm");
        d.write_bit_double(10.0);
        w.text("mm");
      }
      shorts({25, 18});  // DIMLWD, DIMLWE
      d.write_bit(false);
      w.handle(5, 0);  // xref block
      w.handle(5, kRomans);
      for (const Handle h : {0x61, 0x62, 0x63, 0x64}) w.handle(5, h);  // DIMLDRBLK, DIMBLK, DIMBLK1, DIMBLK2
      if (r2007) {
        for (const Handle h : {0x65, 0x66, 0x67}) w.handle(5, h);  // DIMLTYPE, DIMLTEX1, DIMLTEX2
      }
    });

    DxfBuilder styles;
    styles.table("STYLE", "3");
    styles.append(record_head("STYLE", kRomans, "AcDbTextStyleTableRecord", "ROMANS"));
    styles.add_real(40, 0.0).add_real(41, 1.0).add_real(50, 0.0).add_int(71, 0).add_real(42, 2.5).add(3,
                                                                                                      "txt");
    styles.add(4, "").end_table();
    DxfBuilder g;
    g.add(0, "DIMSTYLE").add(105, hex(kDimstyleHandle)).add(330, "A").add(100, "AcDbSymbolTableRecord");
    g.add(100, "AcDbDimStyleTableRecord").add(2, "ISO_MM").add_int(70, 0).add(3, "<> mm").add(4, "[] in");
    g.add_real(40, 2.0).add_real(41, 0.3).add_real(42, 0.1).add_real(43, 0.5).add_real(44, 0.2);
    g.add_real(45, 0.05).add_real(46, 0.15).add_real(47, 0.02).add_real(48, 0.01);
    if (r2007) g.add_real(49, 0.75).add_real(50, kJogAngle).add_int(69, 2).add_int(70, 4);
    g.add_int(71, 1).add_int(72, 0).add_int(73, 0).add_int(74, 0).add_int(75, 1).add_int(76, 1);
    g.add_int(77, 2).add_int(78, 12).add_int(79, 3);
    if (r2007) g.add_int(90, 1);
    g.add_real(140, 0.25).add_real(141, -0.1).add_real(142, 0.05).add_real(143, 0.03937).add_real(144, 0.5);
    g.add_real(145, 0.4).add_real(146, 0.7).add_real(147, 0.12).add_real(148, 0.25);
    g.add_int(170, 1).add_int(171, 3).add_int(172, 1).add_int(173, 1).add_int(174, 1).add_int(175, 1);
    g.add_int(176, 1).add_int(177, 3).add_int(178, 5).add_int(179, 1);
    g.add_int(271, 3).add_int(272, 2).add_int(273, 4).add_int(274, 1).add_int(275, 1).add_int(276, 2);
    g.add_int(277, 4).add_int(278, 44).add_int(279, 1).add_int(280, 3).add_int(281, 1).add_int(282, 0);
    g.add_int(283, 2).add_int(284, 4).add_int(285, 1).add_int(286, 2).add_int(288, 1).add_int(289, 1);
    if (r2007) g.add_int(290, 1);
    if (r2010) g.add_int(294, 1);
    g.add(340, hex(kRomans)).add(341, "61").add(342, "62").add(343, "63").add(344, "64");
    if (r2007) g.add(345, "65").add(346, "66").add(347, "67");
    g.add_int(371, 25).add_int(372, 18);
    // The flags hold the referenced bit, which a record from R2007 on does not store.
    const auto twins =
        r2007 ? orvane::testing::compare_table_twins(section, {"DIMSTYLE", g, styles}, kDimstyleHandle,
                                                     {"flags"})
              : orvane::testing::compare_table_twins(section, {"DIMSTYLE", g, styles}, kDimstyleHandle);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

}  // namespace table_records_twin_test
}  // namespace korvidan
