// The reader of miscellaneous class records, bits in and fields out: the accepted names, every kind
// ending on its last field's bit, the version branches, the handles that come from the data stream,
// the VBA project's compound file, and records that claim far more entries than they hold.

#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/compound_file/byte_pieces.h"
#include "korvidan/compound_file/compound_file.h"
#include "testing/dwg_build_fixture.h"

namespace korvidan {
namespace misc_class_object_test {

using dwg_class::MiscObjectRecord;
using dwg_class::read_misc_class_object;
using orvane::testing::BitWriter;
using orvane::testing::FramedRecord;
using orvane::testing::object_writer;
using orvane::testing::RecordWriter;

constexpr uint64_t kOwnHandle = 0x400;

DwgFormatClass format_of(DwgVersion version) {
  return from_version(version).value_or(DwgFormatClass::R2000);
}

// A written record, framed and positioned after its common data, and what the reader made of it.
struct Read {
  FramedRecord framed;
  std::optional<MiscObjectRecord> result;
  uint64_t start_bit = 0;

  // Where the data part ends: the string data of R2007+ records or the handle stream.
  uint64_t data_part_end() const {
    const ObjectRecordReader& r = framed.record;
    return static_cast<uint64_t>(r.data_end > 0 ? r.data_end : r.handle_start);
  }
  // Every data, text and handle bit the record holds was read, and no more.
  void expect_streams_used_up() {
    ObjectRecordReader& r = framed.record;
    EXPECT_EQ(r.data.bit_position(), data_part_end()) << "the data stream ends on the last field's bit";
    EXPECT_LT(r.handle_stream().bits_remaining(), 8u) << "every handle was read";
    if (r.text && r.text->string_pos() >= 0) {
      EXPECT_EQ(r.text->string_pos(), r.text->string_end());
    }
  }
  template <class K>
  const K* as() const {
    return result ? result->get_if<K>() : nullptr;
  }
};

Read read(const RecordWriter& w, std::string_view name) {
  Read out;
  out.framed = orvane::testing::frame_after_common(w, 500);
  out.start_bit = out.framed.record.data.bit_position();
  out.result = read_misc_class_object(out.framed.record, name, format_of(w.version()), w.version());
  return out;
}

// --- Names -----------------------------------------------------------------------------------------

TEST(MiscClassNames, AcceptedAfterFullUpperCasingOnly) {
  struct Case {
    const char* name;
    int kind;  // variant index, -1 for none
    const char* why;
  };
  const Case cases[] = {
      {"SUN", 7, "the one three-character name"},
      {"sun", 7, "lower case"},
      {"Sun", 7, "mixed case"},
      {"\xC5\xBFun", 7, "a long s upper-cases to S only under full Unicode rules"},
      {"SUN ", -1, "a trailing blank is part of the name"},
      {"LIGHT", -1, "five characters: no accepted name is that long"},
      {"", -1, "empty"},
      {"ACDBPOINTCLOUDDEF", 24, "the prefixed form of POINTCLOUDDEF"},
      {"pointclouddef", 24, "the plain form"},
      {"ACDBPOINTCLOUDDEF_REACTOR_EX", 27, "28 characters"},
      {"COORDINATION_MODEL_DEFINITION", 29, "the longest name, 29 characters"},
      {"COORDINATION_MODEL_DEFINITIONS", -1, "30 characters"},
      {"NAVISWORKSMODELDEF", 29, "the other name of the coordination model"},
      {"RAPIDRTRENDERENVIRONMENT", 13, "shares the image-based background's kind"},
      {"IBL_BACKGROUND", 13, "image-based background"},
      {"ACDBMOTIONPATH", 20, "prefixed motion path"},
      {"ACDBCURVEPATH", 21, "prefixed curve path"},
      {"ACDBPOINTPATH", 22, "prefixed point path"},
      {"ACDBPOINTCLOUDDEFEX", 25, "prefixed definition ex"},
      {"ACDBPOINTCLOUDDEF_REACTOR", 26, "prefixed reactor"},
      {"ACDBPOINTCLOUDCOLORMAP", 28, "prefixed colour map"},
      {"PERSUBENTMGR", 34, "sub-entity manager, short name"},
      {"ACDBPERSSUBENTMANAGER", 34, "sub-entity manager, long name"},
      {"ACDBDETAILVIEWSTYLE", 36, "prefixed detail view style"},
      {"ACDBSECTIONVIEWSTYLE", 37, "prefixed section view style"},
      {"ACDBVIEWREPORIENTATIONDEFX", -1, "one character more than an accepted name"},
      {"DATATABLES", -1, "a near name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = object_writer(DwgVersion::AC1018, kOwnHandle);
    for (int i = 0; i < 8; ++i) w.data().write_bit_long(0x12345);
    Read r = read(w, c.name);
    if (c.kind < 0) {
      EXPECT_FALSE(r.result);
      EXPECT_EQ(r.framed.record.data.bit_position(), r.start_bit) << "a name not accepted reads nothing";
    } else {
      ASSERT_TRUE(r.result);
      EXPECT_EQ(static_cast<int>(r.result->value.index()), c.kind);
    }
  }
}

// --- Every kind ends on its last field's bit -------------------------------------------------------

void write_render_common(RecordWriter& w, int32_t version, bool trailing_bit) {
  BitWriter& d = w.data();
  d.write_bit_long(version);
  w.text("Render");
  d.write_bit(true);
  d.write_bit(false);
  d.write_bit(true);
  d.write_bit(false);
  w.text("second");
  w.text("third");
  d.write_bit_long(4);
  if (trailing_bit) d.write_bit(true);
}

void write_view_style_header(RecordWriter& w) {
  w.data().write_bit_short(3);
  w.text("style");
  w.data().write_bit(true);
  if (w.version() >= DwgVersion::AC1032) {
    w.text("display");
    w.data().write_bit_long(7);
  }
}

void write_cmc(RecordWriter& w, int16_t index) {
  w.data().write_cmc_color(index, w.version());
}

void write_guid(BitWriter& d) {
  d.write_bit_long(0x11223344);
  d.write_bit_short(0x5566);
  d.write_bit_short(0x7788);
  for (uint8_t b = 1; b <= 8; ++b) d.write_raw_char(b);
}

void write_pcd_body(RecordWriter& w) {
  w.data().write_bit_long(1);
  w.text("cloud.rcp");
  w.data().write_bit(true);
  w.data().write_bit_long_long(5000000000ull);
  for (int i = 0; i < 6; ++i) w.data().write_bit_double(i + 0.5);
}

void write_view_rep(RecordWriter& w) {
  BitWriter& d = w.data();
  for (int i = 0; i < 5; ++i) d.write_bit_long(i + 1);
  w.text("rep");
  d.write_bit_long(6);
  d.write_bit_long(7);
  w.text("second");
  d.write_bit_long_long(8);
  d.write_bit(true);
  d.write_bit_long(9);
  d.write_bit_long_long(10);
  write_guid(d);
  d.write_raw_char(11);
  for (int i = 0; i < 16; ++i) d.write_bit_double(i);
  d.write_bit_long(12);
  d.write_bit_long_long(13);
  d.write_bit_long(14);
  d.write_bit_long(15);
  d.write_bit_long(1);  // one edge
  d.write_bit_long(1);
  d.write_bit_long(2);
  d.write_bit_long(1);  // one source
  w.handle(5, 0x51);
  d.write_bit(true);
  d.write_bit_long(3);
  d.write_bit(false);
  d.write_bit_long(19);
  d.write_3bd(1, 2, 3);
  d.write_3bd(4, 5, 6);
  d.write_bit(true);
  for (uint64_t h = 0x60; h < 0x67; ++h) w.handle(5, h);
  d.write_raw_double(1.25);
  d.write_raw_double(2.5);
  d.write_bit_double(3.75);
  w.handle(4, 0x70);
  d.write_bit(true);
  d.write_bit_short(16);
  w.handle(4, 0x71);
  w.handle(4, 0x72);
  d.write_bit_long(1);  // one named list
  w.text("list");
  d.write_bit_short(1);  // two handles
  w.handle(4, 0x73);
  w.handle(4, 0x74);
  d.write_bit_long(5);  // reference flag
  w.handle(4, 0x75);
  d.write_bit(true);
  w.handle(4, 0x76);
  d.write_bit_long(17);
  d.write_bit_long(18);
  d.write_bit_long_long(19);
  d.write_bit_long(20);
  d.write_bit_long(21);
  d.write_bit_long_long(22);
  d.write_bit(true);  // has extra
  w.text("extra");
  d.write_bit_long(23);
  d.write_bit_long(1);
  d.write_raw_char(0xAB);
  d.write_raw_char(0xCD);
  w.handle(4, 0x77);
  w.handle(4, 0x78);  // last handle
}

struct KindCase {
  const char* name;
  std::size_t kind;
  std::function<void(RecordWriter&)> write;
};

std::vector<KindCase> kind_cases() {
  return {
      {"SPATIAL_INDEX", 0,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_bit_long(2);
         for (int i = 0; i < 6; ++i) d.write_bit_double(i);
         d.write_bit_long(2);
         d.write_handle_reference(4, 0x21);
         d.write_handle_reference(4, 0x22);
         d.write_bit_long(3);
         for (uint8_t b : {1, 2, 3}) d.write_raw_char(b);
       }},
      {"LAYERFILTER", 1,
       [](RecordWriter& w) {
         w.data().write_bit_long(2);
         w.text("A");
         w.text("B");
       }},
      {"PARTIAL_VIEWING_INDEX", 2,
       [](RecordWriter& w) {
         w.data().write_bit_long(2);
         w.data().write_bit(true);
         for (int e = 0; e < 2; ++e) {
           for (int i = 0; i < 6; ++i) w.data().write_bit_double(i);
           w.handle(4, 0x30 + e);
         }
       }},
      {"SECTION_MANAGER", 4,
       [](RecordWriter& w) {
         w.data().write_bit(true);
         w.data().write_bit_short(2);
         w.handle(4, 0x31);
         w.handle(4, 0x32);
       }},
      {"SECTION_SETTINGS", 5,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_bit_long(1);  // one type
         d.write_bit_long(2);
         d.write_bit_long(3);
         d.write_bit_long(1);
         w.handle(4, 0x33);
         w.handle(5, 0x34);
         w.text("out.dwg");
         d.write_bit_long(1);  // one geometry setting
         d.write_bit_long(1);
         d.write_bit_long(2);
         d.write_bit_long(3);
         write_cmc(w, 5);
         w.text("layer");
         w.text("linetype");
         d.write_bit_double(2);
         w.text("plot");
         if (w.format_class() >= DwgFormatClass::R2000) d.write_bit_long(25);
         d.write_bit_short(10);
         d.write_bit_short(20);
         d.write_bit_short(1);
         w.text("ANSI31");
         d.write_bit_double(0.5);
         d.write_bit_double(1.5);
         d.write_bit_double(2.5);
       }},
      {"LIGHTLIST", 6,
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.data().write_bit_long(1);
         w.handle(4, 0x35);
         w.text("Light1");
       }},
      {"SUN", 7,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_bit(true);
         write_cmc(w, 3);
         d.write_bit_double(1.0);
         d.write_bit(true);
         d.write_bit_long(2458383);
         d.write_bit_long(54000000);
         d.write_bit(false);
         d.write_bit_long(1);
         d.write_bit_short(256);
         d.write_raw_char(7);
       }},
      {"RENDERSETTINGS", 8,
       [](RecordWriter& w) { write_render_common(w, 2, w.version() >= DwgVersion::AC1027); }},
      {"MENTALRAYRENDERSETTINGS", 9,
       [](RecordWriter& w) {
         write_render_common(w, 2, w.version() >= DwgVersion::AC1027);
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_bit_long(-1);
         d.write_bit_long(1);
         d.write_bit_short(2);
         for (int i = 0; i < 6; ++i) d.write_bit_double(i + 0.25);
         d.write_bit_short(1);
         d.write_bit(true);
         d.write_bit(true);
         for (int i = 0; i < 3; ++i) d.write_bit_long(5);
         d.write_bit(true);
         d.write_bit_long(500);
         d.write_bit(false);
         d.write_bit_double(1.5);
         d.write_bit_long(10000);
         for (int i = 0; i < 3; ++i) d.write_bit_long(5);
         d.write_bit(true);
         d.write_bit_long(200);
         d.write_bit(true);
         d.write_bit(false);
         d.write_bit(true);
         d.write_bit_double(0.1);
         d.write_bit_double(10);
         d.write_bit_double(1500);
         d.write_bit_short(0);
         d.write_bit_short(1);
         d.write_bit_double(10);
         d.write_bit_short(0);
         d.write_bit_short(0);
         d.write_bit(false);
         w.text("out.mi");
         d.write_bit_long(32);
         d.write_bit_short(2);
         d.write_bit_long(1048);
         d.write_bit(false);
         d.write_bit_double(1.25);
       }},
      {"RAPIDRTRENDERSETTINGS", 10,
       [](RecordWriter& w) {
         write_render_common(w, 1, false);
         BitWriter& d = w.data();
         for (int i = 0; i < 6; ++i) d.write_bit_long(i + 1);
         d.write_bit_double(1.5);
         d.write_bit_double(2.5);
         d.write_bit(true);
       }},
      {"GRADIENT_BACKGROUND", 11,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_bit_long(static_cast<int32_t>(0xC2FF0000u));
         d.write_bit_long(0x00FF00);
         d.write_bit_long(0x0000FF);
         d.write_bit_double(0.5);
         d.write_bit_double(0.25);
         d.write_bit_double(3.0);
       }},
      {"GROUND_PLANE_BACKGROUND", 12,
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         for (int i = 0; i < 6; ++i) w.data().write_bit_long(0x100 + i);
       }},
      {"IBL_BACKGROUND", 13,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_bit(true);
         w.text("sky.hdr");
         d.write_bit_double(45);
         d.write_bit(true);
         w.handle(5, 0x36);
       }},
      {"IMAGE_BACKGROUND", 14,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         w.text("back.png");
         d.write_bit(true);
         d.write_bit(false);
         d.write_bit(true);
         d.write_2bd(0.5, 0.75);
         d.write_2bd(2, 3);
       }},
      {"SKYLIGHT_BACKGROUND", 15,
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.handle(6, 0);  // the next handle after the record's own
       }},
      {"SOLID_BACKGROUND", 16,
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.data().write_bit_long(0xFF8000);
       }},
      {"RENDERENTRY", 17,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         w.text("img.png");
         w.text("Preset");
         w.text("View");
         d.write_bit_long(640);
         d.write_bit_long(480);
         for (int i = 0; i < 14; ++i) d.write_bit_short(static_cast<int16_t>(2020 + i));
         d.write_bit_double(12.5);
         for (int i = 0; i < 5; ++i) d.write_bit_long(100 + i);
       }},
      {"RENDERENVIRONMENT", 18,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_bit(true);
         d.write_bit(false);
         d.write_raw_char(255);
         d.write_raw_char(0);
         d.write_raw_char(128);
         for (int i = 0; i < 4; ++i) d.write_bit_double(i + 0.5);
         d.write_bit(true);
         w.text("env.jpg");
       }},
      {"RENDERGLOBAL", 19,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_bit_long(2);
         d.write_bit_long(3);
         d.write_bit(true);
         w.text("save.png");
         d.write_bit_long(800);
         d.write_bit_long(600);
         d.write_bit(true);
         d.write_bit(false);
       }},
      {"MOTIONPATH", 20,
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.handle(6, 0);
         w.handle(8, 0);
         w.handle(10, 0x10);
         w.data().write_bit_short(30);
         w.data().write_bit_short(24);
         w.data().write_bit(true);
       }},
      {"CURVEPATH", 21,
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.handle(12, 0x10);
       }},
      {"POINTPATH", 22,
       [](RecordWriter& w) {
         w.data().write_bit_short(0);
         w.data().write_3bd(1, 2, 3);
       }},
      {"TVDEVICEPROPERTIES", 23,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_bit_short(2);
         d.write_bit_long(3);
         d.write_bit_long_long(0x0102030405060708ull);
         d.write_bit_long_long(5);
         d.write_bit_long_long(0);
         d.write_bit_long(4);
         d.write_bit_double(0.5);
         d.write_bit_double(1.5);
       }},
      {"POINTCLOUDDEF", 24, write_pcd_body},
      {"POINTCLOUDDEFEX", 25, write_pcd_body},
      {"POINTCLOUDDEF_REACTOR", 26, [](RecordWriter& w) { w.data().write_bit_long(3); }},
      {"POINTCLOUDDEF_REACTOR_EX", 27, [](RecordWriter& w) { w.data().write_bit_long(4); }},
      {"POINTCLOUDCOLORMAP", 28,
       [](RecordWriter& w) {
         w.data().write_bit_short(1);
         w.text("Intensity");
         w.text("Elevation");
         w.text("Classification");
         w.data().write_bit_long(0);  // no colour ramps
         w.data().write_bit_long(1);
         w.data().write_bit_short(2);
         w.data().write_bit_long(2);
         w.text("Red");
         w.text("Blue");
       }},
      {"COORDINATION_MODEL_DEFINITION", 29,
       [](RecordWriter& w) {
         w.data().write_bit_short(1);
         w.text("model.nwd");
         w.data().write_bit(true);
         for (int i = 0; i < 6; ++i) w.data().write_bit_double(i);
         w.data().write_bit(true);
       }},
      {"CONTEXTDATAMANAGER", 30,
       [](RecordWriter& w) {
         w.handle(4, 0x40);
         w.data().write_bit_long(2);
         w.handle(4, 0x41);
         w.data().write_bit_long(0);
         w.handle(4, 0x42);
         w.data().write_bit_long(3);
         for (int i = 0; i < 3; ++i) {
           w.handle(4, 0x43 + i);
           w.text("ACDB_ANNOTATIONSCALES");
         }
       }},
      {"SUNSTUDY", 31,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         w.text("setup");
         w.text("description");
         d.write_bit_long(0);  // output type 0: the sheet-set fields follow
         d.write_bit(true);
         w.text("sheets");
         w.text("subset");
         d.write_bit(true);
         d.write_bit_long(2);
         for (int i = 0; i < 2; ++i) {
           d.write_bit_long(2458000 + i);
           d.write_bit_long(3600000);
         }
         d.write_bit(true);
         d.write_bit_long(1);
         d.write_bit_long(2);
         d.write_bit_long(3);
         d.write_bit_long(3);
         d.write_bit(true);
         d.write_bit(false);
         d.write_bit(true);
         for (int i = 0; i < 4; ++i) d.write_bit_long(i + 1);
         d.write_bit_double(0.5);
         d.write_bit(true);
         d.write_bit(false);
         for (uint64_t h = 0x50; h < 0x54; ++h) w.handle(4, h);
       }},
      {"DATATABLE", 32,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_short(1);
         d.write_bit_long(2);  // columns
         d.write_bit_long(3);  // rows
         w.text("table");
         d.write_bit_long(2);  // reals
         w.text("column");
         for (int r = 0; r < 3; ++r) d.write_bit_double(r + 0.5);
         d.write_bit_long(6);  // handles
         w.text("column");
         for (uint64_t h = 0x60; h < 0x63; ++h) w.handle(3, h);
       }},
      {"DATALINK", 33,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         w.text("adapter");
         w.text("description");
         w.text("tooltip");
         w.text("Provider=x;Password=secret");
         d.write_bit_long(1);
         d.write_bit_long(2);
         d.write_bit_long(3);
         for (int16_t v : {2024, 5, 6, 7, 8, 9, 10}) d.write_bit_short(v);
         d.write_bit_short(1);
         d.write_bit_long(4);
         w.text("ok");
         d.write_bit_long(1);
         w.handle(4, 0x55);
         w.text("custom");
         w.handle(3, 0x56);
       }},
      {"ACDBPERSSUBENTMANAGER", 34,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         for (int i = 0; i < 5; ++i) d.write_bit_long(i);
         d.write_bit_long(0);  // first list empty
         d.write_bit_long(2);
         d.write_bit_long(7);
         d.write_bit_long(8);
       }},
      {"GEOMAPIMAGE", 35,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit_long(1);
         d.write_raw_double(1.5);
         d.write_raw_double(-2.0);
         d.write_raw_double(0.0);
         d.write_2rd(640, 480);
         d.write_bit_short(3);
         d.write_bit(true);
         d.write_raw_char(50);
         d.write_raw_char(60);
         d.write_raw_char(70);
       }},
      {"DETAILVIEWSTYLE", 36,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         write_view_style_header(w);
         d.write_bit_short(0);
         d.write_bit_long(1);
         w.handle(5, 0x11);
         write_cmc(w, 1);
         d.write_bit_double(5);
         w.text("IOQ");
         d.write_bit_double(2);
         d.write_raw_char(3);
         w.handle(5, 0x12);
         write_cmc(w, 2);
         d.write_bit_double(3);
         w.handle(5, 0x13);
         d.write_bit_long(-1);
         write_cmc(w, 3);
         w.handle(5, 0x14);
         write_cmc(w, 4);
         d.write_bit_double(4);
         d.write_bit_long(1);
         d.write_bit_double(6);
         d.write_bit_long(2);
         w.text("%<\\AcVar ViewType>%");
         w.handle(5, 0x15);
         d.write_bit_long(-2);
         write_cmc(w, 5);
         w.handle(5, 0x16);
         d.write_bit_long(-3);
         write_cmc(w, 6);
         d.write_raw_char(9);
       }},
      {"SECTIONVIEWSTYLE", 37,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         write_view_style_header(w);
         d.write_bit_short(0);
         d.write_bit_long(0x2A);
         w.handle(5, 0x11);
         write_cmc(w, 1);
         d.write_bit_double(5);
         w.handle(5, 0x12);
         w.handle(5, 0x13);
         write_cmc(w, 2);
         d.write_bit_double(3);
         w.text("IOQ");
         d.write_bit_double(1.25);
         w.handle(5, 0x14);
         d.write_bit_long(-1);
         write_cmc(w, 3);
         w.handle(5, 0x15);
         d.write_bit_long(-2);
         write_cmc(w, 4);
         d.write_bit_double(2.5);
         d.write_bit_double(0.75);
         w.handle(5, 0x16);
         write_cmc(w, 5);
         d.write_bit_double(4);
         d.write_bit_long(1);
         d.write_bit_double(6);
         d.write_bit_long(2);
         w.text("%<\\AcVar ViewType>%");
         write_cmc(w, 6);
         write_cmc(w, 7);
         w.text("ANSI31");
         d.write_bit_double(2);
         d.write_bit_long(50);
         d.write_bit(true);
         d.write_bit(false);
         d.write_bit_long(32);
         d.write_bit_double(33);
         d.write_bit_long(34);
         d.write_bit_double(35);
         d.write_bit_long(2);
         d.write_bit_double(0.25);
         d.write_bit_double(0.5);
       }},
      {"ACMECOMMANDHISTORY", 38, [](RecordWriter& w) { w.data().write_bit_short(1); }},
      {"ACMESCOPE", 39, [](RecordWriter& w) { w.data().write_bit_short(2); }},
      {"ACMESTATEMGR", 40, [](RecordWriter& w) { w.data().write_bit_short(3); }},
      {"CSACDOCUMENTOPTIONS", 41,
       [](RecordWriter& w) {
         w.data().write_bit_short(4);
         for (const uint8_t b : {0x41, 0, 6, 0}) w.data().write_raw_char(b);
       }},
      {"ACDBVIEWREPSOURCEMGR", 42,
       [](RecordWriter& w) {
         w.data().write_bit(true);
         w.handle(4, 0x57);
         w.data().write_bit_long(9);
       }},
      {"ACDBVIEWREPSTANDARD", 43,
       [](RecordWriter& w) {
         for (int i = 0; i < 6; ++i) w.data().write_bit_long(i + 1);
       }},
      {"ACDBVIEWREPORIENTATIONDEF", 44, [](RecordWriter&) {}},
      {"ACDBVIEWREPORIENTATION", 45,
       [](RecordWriter& w) {
         for (int i = 0; i < 3; ++i) w.data().write_3bd(i, i + 1, i + 2);
       }},
      {"ACDBVIEWREPSECTIONDEFINITION", 46,
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.data().write_bit_double(2.5);
         w.data().write_bit_long(3);
         w.data().write_bit_long(4);
       }},
      {"ACDBSYMODELSPACEVIEWSELSET", 47,
       [](RecordWriter& w) {
         w.data().write_bit_long(7);
         w.data().write_bit_long(2);
         w.handle(4, 0x58);
         w.handle(4, 0x59);
       }},
      {"ACDBVIEWREP", 48, write_view_rep},
      {"ACDBVIEWREPMODELSPACESOURCE", 49,
       [](RecordWriter& w) {
         BitWriter& d = w.data();
         d.write_bit(true);
         for (int i = 0; i < 6; ++i) d.write_bit_long(i);
         for (int i = 0; i < 16; ++i) d.write_bit_double(i == 0 || i == 5 || i == 10 || i == 15 ? 1 : 0);
         d.write_bit_long(1);
         d.write_bit_long(2);
         d.write_handle_reference(5, 0x5A);  // in the data stream
         write_guid(d);
         w.handle(4, 0x5B);
         w.handle(4, 0x5C);
         d.write_bit_long(3);
         d.write_bit_long(4);
         w.handle(4, 0x5D);
       }},
  };
}

TEST(MiscClassKinds, EveryKindEndsOnItsLastFieldsBit) {
  // AC1015 keeps texts in the data stream; AC1024 and AC1032 have a text stream of their own, and
  // AC1032 view styles read two header fields more.
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1024, DwgVersion::AC1032}) {
    for (const KindCase& c : kind_cases()) {
      SCOPED_TRACE(std::string(c.name) + " in " + std::string(display_text(version)));
      RecordWriter w = object_writer(version, kOwnHandle);
      c.write(w);
      Read r = read(w, c.name);
      ASSERT_TRUE(r.result);
      EXPECT_EQ(r.result->value.index(), c.kind);
      r.expect_streams_used_up();
    }
  }
}

// Fields that the table above writes, read back: handles resolved against the record's own handle,
// values at odd bit positions, colours by version, lists, and the records' texts.
TEST(MiscClassKinds, FieldsComeOutAsWritten) {
  const auto read_kind = [](const char* name, DwgVersion version) {
    for (const KindCase& c : kind_cases()) {
      if (std::string_view(c.name) != name) continue;
      RecordWriter w = object_writer(version, kOwnHandle);
      c.write(w);
      return read(w, name);
    }
    return Read{};
  };
  {
    Read r = read_kind("SUN", DwgVersion::AC1024);
    const auto* sun = r.as<dwg_class::Sun>();
    ASSERT_NE(sun, nullptr);
    EXPECT_TRUE(sun->is_on);
    EXPECT_EQ(sun->color, EntityColor::from_index(3));
    EXPECT_EQ(sun->intensity, 1.0);
    EXPECT_EQ(sun->julian_day, 2458383);
    EXPECT_EQ(sun->time, 54000000);
    EXPECT_EQ(sun->shadow_map_size, 256);
    EXPECT_EQ(sun->shadow_softness, 7);
  }
  {
    Read r = read_kind("MOTIONPATH", DwgVersion::AC1018);
    const auto* path = r.as<dwg_class::MotionPath>();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->camera_path, kOwnHandle + 1);
    EXPECT_EQ(path->target_path, kOwnHandle - 1);
    EXPECT_EQ(path->view, kOwnHandle + 0x10);
    EXPECT_EQ(path->frame_count, 30);
    EXPECT_TRUE(path->corner_deceleration);
  }
  {
    Read r = read_kind("CURVEPATH", DwgVersion::AC1018);
    ASSERT_NE(r.as<dwg_class::CurvePath>(), nullptr);
    EXPECT_EQ(r.as<dwg_class::CurvePath>()->curve, kOwnHandle - 0x10);
    Read sky = read_kind("SKYLIGHT_BACKGROUND", DwgVersion::AC1018);
    ASSERT_NE(sky.as<dwg_class::SkylightBackground>(), nullptr);
    EXPECT_EQ(sky.as<dwg_class::SkylightBackground>()->sun, kOwnHandle + 1);
  }
  {
    Read r = read_kind("RENDERENVIRONMENT", DwgVersion::AC1018);
    const auto* env = r.as<dwg_class::RenderEnvironment>();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->fog_color, (dwg_class::RgbBytes{255, 0, 128}));
    EXPECT_EQ(env->environment_image_file_name, "env.jpg");
  }
  {
    Read r = read_kind("GRADIENT_BACKGROUND", DwgVersion::AC1018);
    const auto* gradient = r.as<dwg_class::GradientBackground>();
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(gradient->color_top), 0xC2FF0000u) << "kept whole, top byte included";
    EXPECT_EQ(gradient->rotation, 3.0);
  }
  {
    Read r = read_kind("GEOMAPIMAGE", DwgVersion::AC1018);
    const auto* image = r.as<dwg_class::GeoMapImage>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->position[0], std::bit_cast<uint64_t>(1.5));
    EXPECT_EQ(image->position[1], std::bit_cast<uint64_t>(-2.0));
    EXPECT_EQ(image->position[2], 0u);
    EXPECT_EQ(image->size[0], std::bit_cast<uint64_t>(640.0));
    EXPECT_EQ(image->fade, 70);
  }
  {
    Read r = read_kind("POINTCLOUDDEFEX", DwgVersion::AC1024);
    Read plain = read_kind("POINTCLOUDDEF", DwgVersion::AC1024);
    ASSERT_NE(r.as<dwg_class::PointCloudDefEx>(), nullptr);
    ASSERT_NE(plain.as<dwg_class::PointCloudDef>(), nullptr);
    EXPECT_EQ(r.as<dwg_class::PointCloudDefEx>()->body, plain.as<dwg_class::PointCloudDef>()->body);
    EXPECT_EQ(plain.as<dwg_class::PointCloudDef>()->body.point_count, 5000000000ull);
    EXPECT_EQ(plain.as<dwg_class::PointCloudDef>()->body.source_file_name, "cloud.rcp");
  }
  {
    Read r = read_kind("POINTCLOUDCOLORMAP", DwgVersion::AC1024);
    const auto* map = r.as<dwg_class::PointCloudColorMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->color_ramps.empty());
    ASSERT_EQ(map->classification_color_ramps.size(), 1u);
    EXPECT_EQ(map->classification_color_ramps[0].scheme_names, (std::vector<std::string>{"Red", "Blue"}));
  }
  {
    Read r = read_kind("CONTEXTDATAMANAGER", DwgVersion::AC1024);
    const auto* manager = r.as<dwg_class::ContextDataManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->sub_managers.size(), 2u);
    EXPECT_EQ(manager->sub_managers[0].entries.size(), 0u);
    ASSERT_EQ(manager->sub_managers[1].entries.size(), 3u);
    EXPECT_EQ(manager->sub_managers[1].entries[2].handle, 0x45u);
  }
  {
    Read r = read_kind("DATALINK", DwgVersion::AC1024);
    const auto* link = r.as<dwg_class::DataLink>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->connection_string, "Provider=x;Password=secret") << "stored as read";
    EXPECT_EQ(link->year, 2024);
    EXPECT_EQ(link->millisecond, 10);
    ASSERT_EQ(link->custom_data.size(), 1u);
    EXPECT_EQ(link->hard_owner, 0x56u);
  }
  {
    Read r = read_kind("SPATIAL_INDEX", DwgVersion::AC1024);
    const auto* index = r.as<dwg_class::SpatialIndex>();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->entries, (std::vector<Handle>{0x21, 0x22})) << "from the data stream";
  }
  {
    Read r = read_kind("ACDBPERSSUBENTMANAGER", DwgVersion::AC1024);
    const auto* manager = r.as<dwg_class::PersSubentManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->record.first_ids.empty());
    EXPECT_EQ(manager->record.second_ids, (std::vector<int32_t>{7, 8}))
        << "the second count follows the five values and the empty first list";
  }
}

// Records that end before their data does: the fields after the last one stay unread.
TEST(MiscClassKinds, ReadNoFurtherThanTheirLastField) {
  struct Case {
    const char* name;
    std::function<void(BitWriter&)> fields;  // data-stream fields only
    const char* why;
  };
  const Case cases[] = {
      {"PARTIAL_VIEWING_INDEX", [](BitWriter& d) { d.write_bit_long(0); },
       "a count of 0 reads no bit after it"},
      {"ACMESCOPE", [](BitWriter& d) { d.write_bit_short(5); }, "a marker keeps its one value"},
      {"ACDBVIEWREPORIENTATIONDEF", [](BitWriter&) {}, "no fields at all"},
      {"LAYERFILTER", [](BitWriter& d) { d.write_bit_long(-7); }, "a negative count reads no names"},
      {"POINTPATH",
       [](BitWriter& d) {
         d.write_bit_short(0);
         d.write_3bd(1, 2, 3);
       },
       "the version is a BS: its 0 takes two bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BitWriter fields;
    c.fields(fields);
    RecordWriter w = object_writer(DwgVersion::AC1018, kOwnHandle);
    orvane::testing::append_bits(w.data(), fields);
    for (int i = 0; i < 4; ++i) w.data().write_raw_char(0xFF);  // not part of the record's fields
    Read r = read(w, c.name);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.framed.record.data.bit_position(), r.start_bit + fields.bit_count());
  }
}

// --- Version branches ------------------------------------------------------------------------------

TEST(MiscClassVersions, RenderSettingsCommonClassVersion) {
  struct Case {
    DwgVersion version;
    bool rapid_rt;
    int32_t stored;
    int32_t want;
    bool trailing_bit;
  };
  const Case cases[] = {
      {DwgVersion::AC1024, false, 2, 2, false},  // nine fields, no trailing bit, version as stored
      {DwgVersion::AC1027, false, 2, 1, true},  {DwgVersion::AC1032, false, 2, 1, true},
      {DwgVersion::AC1027, true, 1, 2, false},  // the rapid-RT class: +1 in AC1027 only
      {DwgVersion::AC1032, true, 1, 1, false},  {DwgVersion::AC1024, true, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(display_text(c.version)) + (c.rapid_rt ? " rapid-RT" : ""));
    RecordWriter w = object_writer(c.version, kOwnHandle);
    write_render_common(w, c.stored, c.trailing_bit);
    FramedRecord f = orvane::testing::frame_after_common(w, 500);
    const dwg_class::RenderSettingsCommon common =
        dwg_class::read_render_settings_common(f.record, c.version, c.rapid_rt);
    EXPECT_EQ(common.class_version, c.want);
    EXPECT_EQ(common.last_flag, c.trailing_bit);
    EXPECT_EQ(common.name, "Render");
    EXPECT_EQ(common.flags, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(common.index_value, 4);
    EXPECT_EQ(f.record.data.bit_position(), static_cast<uint64_t>(f.record.data_end));
  }
}

TEST(MiscClassVersions, SectionViewStyleHeaderOnlyInAc1032) {
  for (const DwgVersion version : {DwgVersion::AC1027, DwgVersion::AC1032}) {
    RecordWriter w = object_writer(version, kOwnHandle);
    for (const KindCase& c : kind_cases()) {
      if (std::string_view(c.name) == "SECTIONVIEWSTYLE") c.write(w);
    }
    Read r = read(w, "AcDbSectionViewStyle");
    const auto* style = r.as<dwg_class::SectionViewStyle>();
    ASSERT_NE(style, nullptr);
    const bool ac1032 = version == DwgVersion::AC1032;
    EXPECT_EQ(style->header.display_name, ac1032 ? "display" : "");
    EXPECT_EQ(style->header.view_style_flags, ac1032 ? 7 : 0);
    EXPECT_EQ(style->flags, 0x2A);
    EXPECT_EQ(style->arrow_start_symbol, 0x12u);
    EXPECT_EQ(style->hatch_pattern, "ANSI31");
    EXPECT_EQ(style->hatch_angles, (std::vector<double>{0.25, 0.5}));
    r.expect_streams_used_up();
  }
}

TEST(MiscClassVersions, SectionSettingsTypesAndLineWeight) {
  // R13/R14 geometry settings store no line weight: the face transparency follows the plot style.
  for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015}) {
    RecordWriter w = object_writer(version, kOwnHandle);
    for (const KindCase& c : kind_cases()) {
      if (std::string_view(c.name) == "SECTION_SETTINGS") c.write(w);
    }
    Read r = read(w, "SECTION_SETTINGS");
    const auto* settings = r.as<dwg_class::SectionSettings>();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->type_settings.size(), 1u);
    ASSERT_EQ(settings->type_settings[0].geometry_settings.size(), 1u);
    const dwg_class::SectionGeometrySettings& g = settings->type_settings[0].geometry_settings[0];
    EXPECT_EQ(g.line_weight, version == DwgVersion::AC1014 ? 0 : 25);
    EXPECT_EQ(g.face_transparency, 10);
    EXPECT_EQ(g.hatch_scale, 2.5);
    EXPECT_EQ(settings->type_settings[0].destination_file, "out.dwg");
    r.expect_streams_used_up();
  }

  // Nine types claimed and stored: all nine are read, up to the last bit of the record.
  RecordWriter w = object_writer(DwgVersion::AC1018, kOwnHandle);
  w.data().write_bit_long(1);
  w.data().write_bit_long(9);
  for (int t = 0; t < 9; ++t) {
    w.data().write_bit_long(t);
    w.data().write_bit_long(0);
    w.data().write_bit_long(0);
    w.handle(5, 0x10);
    w.text("");
    w.data().write_bit_long(0);
  }
  Read r = read(w, "SECTION_SETTINGS");
  ASSERT_NE(r.as<dwg_class::SectionSettings>(), nullptr);
  const auto& types = r.as<dwg_class::SectionSettings>()->type_settings;
  ASSERT_EQ(types.size(), 9u);
  EXPECT_EQ(types[8].section_type, 8);
  r.expect_streams_used_up();

  // A section manager's negative count keeps an empty list.
  RecordWriter manager = object_writer(DwgVersion::AC1018, kOwnHandle);
  manager.data().write_bit(true);
  manager.data().write_bit_short(-2);
  Read m = read(manager, "SECTION_MANAGER");
  ASSERT_NE(m.as<dwg_class::SectionManager>(), nullptr);
  EXPECT_TRUE(m.as<dwg_class::SectionManager>()->sections.empty());
}

TEST(MiscClassVersions, SunStudyOptionalGroups) {
  // Output type 2 has no sheet-set fields; a clear date-range bit leaves the three times 0.
  RecordWriter w = object_writer(DwgVersion::AC1024, kOwnHandle);
  BitWriter& d = w.data();
  d.write_bit_long(1);
  w.text("setup");
  w.text("");
  d.write_bit_long(2);
  d.write_bit(true);     // select dates from calendar
  d.write_bit_long(-1);  // no dates
  d.write_bit(false);    // no range
  d.write_bit_long(3);   // hours
  d.write_bit(true);
  d.write_bit(false);
  d.write_bit(true);
  for (int i = 0; i < 4; ++i) d.write_bit_long(9);
  d.write_bit_double(1.5);
  d.write_bit(false);
  d.write_bit(true);
  for (uint64_t h = 1; h <= 4; ++h) w.handle(5, h);
  Read r = read(w, "SUNSTUDY");
  const auto* study = r.as<dwg_class::SunStudy>();
  ASSERT_NE(study, nullptr);
  EXPECT_FALSE(study->use_subset);
  EXPECT_TRUE(study->select_dates_from_calendar);
  EXPECT_TRUE(study->dates.empty());
  EXPECT_EQ(study->start_time, 0);
  EXPECT_EQ(study->hours, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(study->text_style, 4u);
  r.expect_streams_used_up();
}

// --- View representations -------------------------------------------------------------------------

TEST(ViewRep, EdgesCurvesAndHandleLists) {
  RecordWriter w = object_writer(DwgVersion::AC1024, kOwnHandle);
  write_view_rep(w);
  Read r = read(w, "ACDBVIEWREP");
  const auto* rep = r.as<dwg_class::ViewRep>();
  ASSERT_NE(rep, nullptr);
  const dwg_class::ViewRepRecord& v = rep->record;
  EXPECT_EQ(v.header_values, (std::array<int32_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(v.guid.data1, 0x11223344u);
  EXPECT_EQ(v.guid.data4[7], 8);
  EXPECT_EQ(v.kind, 11);
  ASSERT_EQ(v.edges.size(), 1u);
  EXPECT_EQ(v.edges[0].sources, (std::vector<std::pair<Handle, bool>>{{0x51, true}}));
  const auto* line = std::get_if<dwg_class::LineCurve>(&v.edges[0].curve);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->type_code, 19);
  EXPECT_EQ(line->vectors[1], (Vector3{4, 5, 6}));
  EXPECT_TRUE(v.edges[0].flag_b);
  EXPECT_EQ(v.handles[6], 0x66u);
  EXPECT_EQ(v.raw_a, 1.25);
  ASSERT_EQ(v.named_handle_lists.size(), 1u);
  EXPECT_EQ(v.named_handle_lists[0].handles, (std::vector<Handle>{0x73, 0x74}))
      << "count 1 reads two handles";
  EXPECT_EQ(v.reference, std::optional<Handle>(0x75));
  ASSERT_TRUE(v.extra);
  EXPECT_EQ(v.extra->entries, (std::vector<std::tuple<uint8_t, uint8_t, Handle>>{{0xAB, 0xCD, 0x77}}));
  EXPECT_EQ(v.last_handle, 0x78u);
  r.expect_streams_used_up();
}

TEST(ViewRep, CurveCodesAndCounts) {
  struct Case {
    int32_t code;
    std::size_t kind;  // index in ViewRepCurve
    const char* why;
  };
  const Case cases[] = {
      {17, 0, "an unknown code reads no geometry"},
      {27, 0, "another unknown code"},
      {19, 1, "a line"},
      {23, 1, "the same reading as 19"},
      {11, 2, "an arc: thirteen doubles"},
      {42, 3, "a NURBS curve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BitWriter d;
    d.write_bit_long(7);
    d.write_bit_long(8);
    d.write_bit_long(-1);  // no sources
    d.write_bit_long(9);
    d.write_bit(true);
    d.write_bit_long(c.code);
    if (c.code == 19 || c.code == 23) {
      d.write_3bd(1, 2, 3);
      d.write_3bd(4, 5, 6);
    } else if (c.code == 11) {
      for (int i = 0; i < 13; ++i) d.write_bit_double(i);
    } else if (c.code == 42) {
      d.write_bit(true);
      d.write_bit(false);
      d.write_bit_short(3);
      d.write_bit_double(0.5);
      d.write_bit_long(250000);  // knots: the count is kept, the list holds what the data does
      d.write_bit_long(1);
      d.write_bit_long(2);
      for (int i = 0; i < 4; ++i) d.write_bit_double(i);
    }
    // The edge inside a record whose only edge ends the data.
    RecordWriter rec = object_writer(DwgVersion::AC1018, kOwnHandle);
    BitWriter& e = rec.data();
    for (int i = 0; i < 5; ++i) e.write_bit_long(0);
    rec.text("");
    e.write_bit_long(0);
    e.write_bit_long(0);
    rec.text("");
    e.write_bit_long_long(0);
    e.write_bit(false);
    e.write_bit_long(0);
    e.write_bit_long_long(0);
    write_guid(e);
    e.write_raw_char(0);
    for (int i = 0; i < 16; ++i) e.write_bit_double(0);
    e.write_bit_long(0);  // value_d, id_c, value_e, value_f
    e.write_bit_long_long(0);
    e.write_bit_long(0);
    e.write_bit_long(0);
    e.write_bit_long(1);  // one edge
    orvane::testing::append_bits(e, d);
    if (c.code != 42) e.write_bit(true);  // the edge's last bit (the NURBS edge runs out of data)
    Read r = read(rec, "ACDBVIEWREP");
    const auto* rep = r.as<dwg_class::ViewRep>();
    ASSERT_NE(rep, nullptr);
    ASSERT_EQ(rep->record.edges.size(), 1u);
    const dwg_class::ViewRepEdge& edge = rep->record.edges[0];
    EXPECT_TRUE(edge.sources.empty()) << "a source count of -1 reads no pairs";
    EXPECT_EQ(edge.value_c, 9);
    EXPECT_EQ(edge.curve.index(), c.kind);
    if (const auto* line = std::get_if<dwg_class::LineCurve>(&edge.curve)) {
      EXPECT_EQ(line->type_code, c.code);
    }
    if (const auto* nurbs = std::get_if<dwg_class::NurbsCurve>(&edge.curve)) {
      EXPECT_EQ(nurbs->knot_count, 250000);
      EXPECT_EQ(nurbs->knot_values, (std::array<int32_t, 2>{1, 2}));
      EXPECT_EQ(nurbs->degree, 3);
      EXPECT_LE(nurbs->knots.size(), 4u) << "knots stop where the data does";
      EXPECT_EQ(std::vector<double>(nurbs->knots.begin(), nurbs->knots.begin() + 4),
                (std::vector<double>{0, 1, 2, 3}));
    } else {
      EXPECT_TRUE(edge.flag_b);
    }
  }
}

TEST(ViewRep, NamedHandleListCountsAndOptionalParts) {
  struct Case {
    int16_t count;
    std::size_t handles;
  };
  for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{3, 4}}) {
    SCOPED_TRACE(c.count);
    RecordWriter w = object_writer(DwgVersion::AC1018, kOwnHandle);
    BitWriter& d = w.data();
    for (int i = 0; i < 5; ++i) d.write_bit_long(0);
    w.text("");
    d.write_bit_long(0);
    d.write_bit_long(0);
    w.text("");
    d.write_bit_long_long(0);
    d.write_bit(false);
    d.write_bit_long(0);
    d.write_bit_long_long(0);
    write_guid(d);
    d.write_raw_char(0);
    for (int i = 0; i < 16; ++i) d.write_bit_double(0);
    d.write_bit_long(0);  // value_d, id_c, value_e, value_f
    d.write_bit_long_long(0);
    d.write_bit_long(0);
    d.write_bit_long(0);
    d.write_bit_long(0);  // no edges
    for (int i = 0; i < 7; ++i) w.handle(5, 0x10 + i);
    d.write_raw_double(0);
    d.write_raw_double(0);
    d.write_bit_double(0);
    w.handle(5, 0x20);
    d.write_bit(false);
    d.write_bit_short(0);
    w.handle(5, 0x21);
    w.handle(5, 0x22);
    d.write_bit_long(1);
    w.text("named");
    d.write_bit_short(c.count);
    for (std::size_t i = 0; i < c.handles; ++i) w.handle(5, 0x30 + i);
    d.write_bit_long(0);  // reference flag 0: no reference handle
    d.write_bit(false);
    w.handle(5, 0x40);
    for (int i = 0; i < 2; ++i) d.write_bit_long(0);
    d.write_bit_long_long(0);
    for (int i = 0; i < 2; ++i) d.write_bit_long(0);
    d.write_bit_long_long(0);
    d.write_bit(false);  // no extra: the last handle follows
    w.handle(5, 0x41);
    Read r = read(w, "ACDBVIEWREP");
    const auto* rep = r.as<dwg_class::ViewRep>();
    ASSERT_NE(rep, nullptr);
    ASSERT_EQ(rep->record.named_handle_lists.size(), 1u);
    EXPECT_EQ(rep->record.named_handle_lists[0].handles.size(), c.handles);
    EXPECT_FALSE(rep->record.reference);
    EXPECT_EQ(rep->record.handle_d, 0x40u);
    EXPECT_FALSE(rep->record.extra);
    EXPECT_EQ(rep->record.last_handle, 0x41u);
    r.expect_streams_used_up();
  }
}

TEST(ViewRep, ModelSpaceSourceReadsItsFirstHandleFromTheDataStream) {
  for (const DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1032}) {
    RecordWriter w = object_writer(version, kOwnHandle);
    for (const KindCase& c : kind_cases()) {
      if (std::string_view(c.name) == "ACDBVIEWREPMODELSPACESOURCE") c.write(w);
    }
    Read r = read(w, "AcDbViewRepModelSpaceSource");
    const auto* source = r.as<dwg_class::ViewRepModelSpaceSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->handle_a, 0x5Au) << "from the data stream";
    EXPECT_EQ(source->guid.data2, 0x5566);
    EXPECT_EQ(source->handle_b, 0x5Bu) << "from the handle stream";
    EXPECT_EQ(source->handle_d, 0x5Du);
    EXPECT_EQ(source->transform[15], 1.0);
    r.expect_streams_used_up();
  }
}

// --- Data tables ----------------------------------------------------------------------------------

// Each column's cells are stored by the column's type: a real as BD, an integer as BL, a handle in
// the handle stream.
TEST(DataTable, CellsAreReadByTheirColumnsType) {
  for (const DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1024}) {
    SCOPED_TRACE(std::string(version_code_text(version)));
    RecordWriter w = object_writer(version, kOwnHandle);
    BitWriter& d = w.data();
    d.write_bit_short(2);
    d.write_bit_long(3);
    d.write_bit_long(2);
    w.text("");
    d.write_bit_long(2);
    w.text("reals");
    d.write_bit_double(1.5);
    d.write_bit_double(2.5);
    d.write_bit_long(1);
    w.text("integers");
    d.write_bit_long(7);
    d.write_bit_long(8);
    d.write_bit_long(6);
    w.text("handles");
    w.handle(3, 0x49);
    w.handle(3, 0x4A);
    Read r = read(w, "DATATABLE");
    const auto* table = r.as<dwg_class::DataTable>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columns.size(), 3u);
    const std::vector<DataTableCell> reals = {{1.5}, {2.5}};
    const std::vector<DataTableCell> integers = {{int32_t{7}}, {int32_t{8}}};
    const std::vector<DataTableCell> handles = {{Handle{0x49}}, {Handle{0x4A}}};
    EXPECT_EQ(table->columns[0].name, "reals");
    EXPECT_EQ(table->columns[0].cells, reals);
    EXPECT_EQ(table->columns[1].name, "integers");
    EXPECT_EQ(table->columns[1].cells, integers);
    EXPECT_EQ(table->columns[2].name, "handles");
    EXPECT_EQ(table->columns[2].cells, handles);
    r.expect_streams_used_up();
  }
}

TEST(DataTable, RowAndColumnCounts) {
  // Three columns and a row count of -1: the count is kept, the columns have no cells.
  RecordWriter w = object_writer(DwgVersion::AC1024, kOwnHandle);
  w.data().write_bit_short(0);
  w.data().write_bit_long(3);
  w.data().write_bit_long(-1);
  w.text("t");
  for (int c = 0; c < 3; ++c) {
    w.data().write_bit_long(c);
    w.text("col");
  }
  Read r = read(w, "DATATABLE");
  const auto* table = r.as<dwg_class::DataTable>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->row_count, -1);
  ASSERT_EQ(table->columns.size(), 3u);
  for (const dwg_class::DataTableColumn& column : table->columns) EXPECT_TRUE(column.cells.empty());
  r.expect_streams_used_up();

  // No columns: nothing is read after the name, whatever the row count says.
  RecordWriter none = object_writer(DwgVersion::AC1024, kOwnHandle);
  none.data().write_bit_short(0);
  none.data().write_bit_long(0);
  none.data().write_bit_long(50);
  none.text("t");
  none.data().write_bit_long(77);  // not part of the table
  Read n = read(none, "DATATABLE");
  ASSERT_NE(n.as<dwg_class::DataTable>(), nullptr);
  EXPECT_TRUE(n.as<dwg_class::DataTable>()->columns.empty());
  EXPECT_LT(n.framed.record.data.bit_position(), n.data_part_end());
}

// The cells of a column whose type says nothing of their width cannot be found, nor anything after
// them: the table keeps that column's type and name, no cells, and no later column.
TEST(DataTable, AColumnOfAnUnknownTypeEndsTheTable) {
  RecordWriter w = object_writer(DwgVersion::AC1018, kOwnHandle);
  BitWriter& d = w.data();
  d.write_bit_short(0);
  d.write_bit_long(3);
  d.write_bit_long(1);
  w.text("");
  d.write_bit_long(1);
  w.text("first");
  d.write_bit_long(5);
  d.write_bit_long(3);
  w.text("second");
  d.write_bit_long(12345);  // a cell of the unknown type
  d.write_bit_long(2);
  w.text("third");
  d.write_bit_double(0.25);
  Read r = read(w, "DATATABLE");
  const auto* table = r.as<dwg_class::DataTable>();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->columns.size(), 2u);
  EXPECT_EQ(table->columns[0].cells, std::vector<DataTableCell>{{int32_t{5}}});
  EXPECT_EQ(table->columns[1].value_type, 3);
  EXPECT_EQ(table->columns[1].name, "second");
  EXPECT_TRUE(table->columns[1].cells.empty());
}

// Eleven columns of 100,000 rows, every cell stored: every cell is kept, the last column's too.
TEST(DataTable, EveryCellTheRecordHoldsIsKept) {
  RecordWriter w = object_writer(DwgVersion::AC1018, kOwnHandle);
  BitWriter& d = w.data();
  d.write_bit_short(0);
  d.write_bit_long(11);
  d.write_bit_long(100000);
  w.text("");
  for (int c = 0; c < 11; ++c) {
    d.write_bit_long(1);
    w.text("");
    for (int row = 0; row < 100000; ++row) d.write_bit_long(0);
  }
  Read r = read(w, "DATATABLE");
  const auto* table = r.as<dwg_class::DataTable>();
  ASSERT_NE(table, nullptr);
  std::size_t cells = 0;
  for (const dwg_class::DataTableColumn& column : table->columns) cells += column.cells.size();
  EXPECT_EQ(cells, 1100000u);
  ASSERT_EQ(table->columns.size(), 11u);
  EXPECT_EQ(table->columns[10].cells.size(), 100000u);
}

// --- Records that claim far more than they hold ----------------------------------------------------

TEST(MiscClassCounts, ClaimsOfHugeListsCostWhatTheRecordHolds) {
  struct Case {
    const char* name;
    std::function<void(RecordWriter&)> write;
    std::function<std::size_t(const MiscObjectRecord&)> entries;
    // A list of texts alone: in a record without string data (R2007+) every text is empty, so its
    // claim runs past nothing the record holds.
    bool texts_only = false;
  };
  const Case cases[] = {
      {"DATATABLE",
       [](RecordWriter& w) {
         w.data().write_bit_short(0);
         w.data().write_bit_long(100000);
         w.data().write_bit_long(100000);
         w.text("");
       },
       [](const MiscObjectRecord& m) {
         std::size_t n = 0;
         for (const auto& column : m.get_if<dwg_class::DataTable>()->columns) n += 1 + column.cells.size();
         return n;
       }},
      {"ACDBVIEWREP",
       [](RecordWriter& w) {
         for (int i = 0; i < 5; ++i) w.data().write_bit_long(0);
         w.data().write_bit_long(100000);  // stops on the first text's length bits; the rest is zeros
       },
       [](const MiscObjectRecord& m) {
         const dwg_class::ViewRepRecord& v = m.get_if<dwg_class::ViewRep>()->record;
         std::size_t n = v.edges.size() + v.named_handle_lists.size();
         for (const auto& list : v.named_handle_lists) n += list.handles.size();
         return n;
       }},
      {"SECTION_SETTINGS",
       [](RecordWriter& w) {
         w.data().write_bit_long(0);
         w.data().write_bit_long(4);
         w.data().write_bit_long(0);
         w.data().write_bit_long(0);
         w.data().write_bit_long(100000);
       },
       [](const MiscObjectRecord& m) {
         std::size_t n = 0;
         for (const auto& type : m.get_if<dwg_class::SectionSettings>()->type_settings) {
           n += 1 + type.sources.size() + type.geometry_settings.size();
         }
         return n;
       }},
      {"CONTEXTDATAMANAGER",
       [](RecordWriter& w) {
         w.handle(4, 1);
         w.data().write_bit_long(100000);
         w.handle(4, 2);
         w.data().write_bit_long(100000);
       },
       [](const MiscObjectRecord& m) {
         std::size_t n = 0;
         for (const auto& sub : m.get_if<dwg_class::ContextDataManager>()->sub_managers)
           n += 1 + sub.entries.size();
         return n;
       }},
      {"POINTCLOUDCOLORMAP",
       [](RecordWriter& w) {
         w.data().write_bit_short(0);
         for (int i = 0; i < 3; ++i) w.text("");
         w.data().write_bit_long(100000);
         w.data().write_bit_short(0);
         w.data().write_bit_long(100000);
       },
       [](const MiscObjectRecord& m) {
         std::size_t n = 0;
         for (const auto& ramp : m.get_if<dwg_class::PointCloudColorMap>()->color_ramps) {
           n += 1 + ramp.scheme_names.size();
         }
         return n;
       }},
      // A light list, whose lights end the record, that claims 100,000 and holds one.
      {"LIGHTLIST",
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.data().write_bit_long(100000);
         w.handle(5, 0x77);
         w.text("light");
       },
       [](const MiscObjectRecord& m) {
         const auto& lights = m.get_if<dwg_class::LightList>()->lights;
         EXPECT_EQ(lights.size(), 1u);
         return lights.size();
       }},
      {"LAYERFILTER", [](RecordWriter& w) { w.data().write_bit_long(100000); },
       [](const MiscObjectRecord& m) { return m.get_if<dwg_class::LayerFilter>()->layer_names.size(); },
       true},
      {"SUNSTUDY",
       [](RecordWriter& w) {
         w.data().write_bit_long(0);
         w.text("");
         w.text("");
         w.data().write_bit_long(1);
         w.data().write_bit(false);
         w.data().write_bit_long(20000);
       },
       [](const MiscObjectRecord& m) {
         const auto* study = m.get_if<dwg_class::SunStudy>();
         return study->dates.size() + study->hours.size();
       }},
  };
  for (const DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1024}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + std::string(display_text(version)));
      RecordWriter w = object_writer(version, kOwnHandle);
      c.write(w);
      Read r = read(w, c.name);
      ASSERT_TRUE(r.result);
      // Each entry takes at least two bits of some stream, so the record's size bounds the entries.
      const std::size_t record_bits = 8 * r.framed.record.data.bytes().size();
      EXPECT_LE(c.entries(*r.result), record_bits);
      // A claim past the record's end is noted, whether fields follow the list or it ends the record.
      if (!c.texts_only || version < DwgVersion::AC1021) {
        EXPECT_FALSE(r.framed.record.overrun_streams().empty()) << "the record says it ended early";
      }
    }
  }
}

// --- VBA project -----------------------------------------------------------------------------------

std::vector<uint8_t> compound_file_with_stream(std::size_t size) {
  std::vector<uint8_t> content(size);
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<uint8_t>(i * 7 + 3);
  CompoundContents contents;
  CompoundStream stream;
  stream.name = "dir";
  stream.content = RawStream{split_into_pieces(content)};
  contents.root.children.push_back(CompoundNode{stream});
  return write_compound_file(contents);
}

std::vector<uint8_t> stream_bytes(const CompoundFile& file) {
  if (!file.contents || file.contents->root.children.empty()) return {};
  const auto* stream = std::get_if<CompoundStream>(&file.contents->root.children[0].value);
  if (!stream) return {};
  return join_chunks(std::get<RawStream>(stream->content).pieces);
}

TEST(VbaProject, CompoundFileOfTheRecordsBytes) {
  // Not in R13/R14 drawings: nothing is read.
  {
    RecordWriter w = object_writer(DwgVersion::AC1014, kOwnHandle);
    w.data().write_bit_long(4);
    Read r = read(w, "VBA_PROJECT");
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.framed.record.data.bit_position(), r.start_bit);
  }
  // A negative count keeps the compound file of an empty buffer.
  {
    RecordWriter w = object_writer(DwgVersion::AC1015, kOwnHandle);
    w.data().write_bit_long(-5);
    Read r = read(w, "VBA_PROJECT");
    ASSERT_NE(r.as<dwg_class::VbaProject>(), nullptr);
    EXPECT_EQ(r.as<dwg_class::VbaProject>()->project, CompoundFile::parse({}));
  }
  // A small project and one of 150 KB are kept whole; a count past the record's data takes only
  // the bytes the data holds.
  struct Case {
    std::size_t stream_size;
    int32_t extra_count;
  };
  for (const Case c : {Case{100, 0}, Case{150 * 1024, 0}, Case{100, 1000000}}) {
    SCOPED_TRACE(c.stream_size);
    const std::vector<uint8_t> file = compound_file_with_stream(c.stream_size);
    RecordWriter w = object_writer(DwgVersion::AC1024, kOwnHandle);
    w.data().write_bit_long(static_cast<int32_t>(file.size()) + c.extra_count);
    for (const uint8_t b : file) w.data().write_raw_char(b);
    w.handle(4, 0x99);  // bytes of the handle stream are not the project's
    Read r = read(w, "VBA_PROJECT");
    const auto* project = r.as<dwg_class::VbaProject>();
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(project->project.contents) << "the bytes parse as a compound file";
    EXPECT_EQ(stream_bytes(project->project).size(), c.stream_size);
    EXPECT_TRUE(project->project.trailing_pieces.empty()) << "nothing of the handle stream is taken";
  }
}

// The named settings of the document options are kept as the record holds them; a byte count past
// the record's data takes only the bytes the data holds, and none of the handle stream.
TEST(DocumentOptions, SettingsKeptAsTheRecordHoldsThem) {
  const std::vector<uint8_t> settings = {'M', 'a', 'x', 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0x40};  // "Max": 2.0
  struct Case {
    int16_t count;
    std::size_t kept;
  };
  for (const Case c : {Case{14, 14}, Case{5, 5}, Case{300, 14}}) {
    SCOPED_TRACE(c.count);
    for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1032}) {
      RecordWriter w = object_writer(version, kOwnHandle);
      w.data().write_bit_short(c.count);
      for (const uint8_t b : settings) w.data().write_raw_char(b);
      w.handle(4, 0x99);
      Read r = read(w, "CSACDOCUMENTOPTIONS");
      const auto* options = r.as<dwg_class::CsacDocumentOptions>();
      ASSERT_NE(options, nullptr);
      EXPECT_EQ(options->settings_size, c.count);
      EXPECT_EQ(options->settings, std::vector<uint8_t>(settings.begin(), settings.begin() + c.kept));
    }
  }
}

}  // namespace misc_class_object_test
}  // namespace korvidan
