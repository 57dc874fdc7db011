// The complex-linetype and field-list readers, bits in and fields out: the definition against the
// components chosen by their type code, compound members and point placements with their handles
// read after the values, stroke patterns, and the field list's flag and bounded handles.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "korvidan/io/dwg/class_object_readers/field_objects.h"
#include "korvidan/io/dwg/class_object_readers/linestyle_components.h"
#include "testing/dwg_build_fixture.h"
#include "testing/framed_class_record.h"

namespace korvidan {
namespace linestyle_fields_test {

using dwg_class::LinestyleObjectData;
using orvane::testing::object_writer;
using orvane::testing::RecordWriter;
namespace ls = dwg_class::linestyle;

using Framed = orvane::testing::FramedClassRecord;

void write_header(RecordWriter& w, int32_t type_code) {
  w.text("DASHDOT");
  w.data().write_bit_long(7);
  w.data().write_bit_long(type_code);
  for (uint8_t i = 0; i < 16; ++i) w.data().write_raw_char(i);
}

void write_stroke_pattern(RecordWriter& w, int32_t strokes) {
  w.data().write_bit(true);
  w.data().write_bit(false);
  w.data().write_bit_long(3);
  w.data().write_bit_double(0.5);
  w.data().write_bit_double(1.5);
  w.data().write_bit(true);  // mode 2: the first bit is the high one
  w.data().write_bit(false);
  w.data().write_bit_long(strokes);
  for (int32_t i = 0; i < strokes; ++i) {
    for (int b = 0; b < 5; ++b) w.data().write_bit(b == 4);
    for (int d = 0; d < 3; ++d) w.data().write_bit_double(d + 10.0 * i);
    w.data().write_bit_long(i);
    w.data().write_bit_long(-1);
  }
}

TEST(Linestyle, DefinitionAndComponentsEndOnTheirLastFieldsBit) {
  struct Case {
    const char* name;
    int32_t type_code;
    std::function<void(RecordWriter&)> write;
    std::function<void(const LinestyleObjectData&)> check;
  };
  const Case cases[] = {
      {"LsDefinition", 0,
       [](RecordWriter& w) {
         w.data().write_bit(true);
         w.data().write_bit_double(2.0);
         w.data().write_bit_double(3.0);
         w.data().write_bit_long(4);
         for (bool b : {true, false, false, true}) w.data().write_bit(b);
         w.handle(5, 0x51);
       },
       [](const LinestyleObjectData& r) {
         const auto* d = r.get_if<dwg_class::LinestyleDefinition>();
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(d->header.name, "DASHDOT");
         EXPECT_EQ(d->header.identifier[15], 15);
         EXPECT_EQ(d->flags, (std::array<bool, 4>{true, false, false, true}));
         EXPECT_EQ(d->handle, 0x51u);
       }},
      {"LSSYMBOLCOMPONENT", 3,  // a stroke pattern whatever the class name
       [](RecordWriter& w) { write_stroke_pattern(w, 2); },
       [](const LinestyleObjectData& r) {
         const auto* c = r.get_if<dwg_class::LinestyleComponent>();
         ASSERT_NE(c, nullptr);
         const auto* s = std::get_if<ls::StrokePatternComponent>(&c->kind);
         ASSERT_NE(s, nullptr);
         EXPECT_EQ(s->pattern.mode, 2);
         ASSERT_EQ(s->pattern.strokes.size(), 2u);
         EXPECT_EQ(s->pattern.strokes[1].values[0], 10.0);
         EXPECT_TRUE(s->pattern.strokes[1].flags[4]);
       }},
      {"LSSTROKEPATTERNCOMPONENT", 3, [](RecordWriter& w) { write_stroke_pattern(w, -4); },
       [](const LinestyleObjectData& r) {
         const auto* c = r.get_if<dwg_class::LinestyleComponent>();
         EXPECT_TRUE(std::get<ls::StrokePatternComponent>(c->kind).pattern.strokes.empty());
       }},
      {"LSSYMBOLCOMPONENT", 1,
       [](RecordWriter& w) {
         w.data().write_bit_double(1.0);
         w.data().write_bit_double(2.0);
         w.data().write_bit(false);
         w.data().write_bit(true);
         w.handle(5, 0x61);
       },
       [](const LinestyleObjectData& r) {
         const auto* c = r.get_if<dwg_class::LinestyleComponent>();
         EXPECT_EQ(std::get<ls::SymbolComponent>(c->kind).handle, 0x61u);
       }},
      {"LSCOMPOUNDCOMPONENT", 2,
       [](RecordWriter& w) {
         w.data().write_bit_long(3);
         for (double d : {0.25, 0.5, 0.75}) w.data().write_bit_double(d);
         for (uint64_t h : {0x71, 0x72, 0x73}) w.handle(5, h);
       },
       [](const LinestyleObjectData& r) {
         const auto& members =
             std::get<ls::CompoundComponent>(r.get_if<dwg_class::LinestyleComponent>()->kind).members;
         ASSERT_EQ(members.size(), 3u);
         EXPECT_EQ(members[1], (dwg_class::CompoundMember{0x72, 0.5}));
       }},
      {"LSPOINTCOMPONENT", 4,
       [](RecordWriter& w) {
         w.data().write_bit_long(2);
         for (int p = 0; p < 2; ++p) {
           for (int b = 0; b < 6; ++b) w.data().write_bit(b == p);
           for (int l = 0; l < 3; ++l) w.data().write_bit_long(l);
           for (int d = 0; d < 3; ++d) w.data().write_bit_double(d);
           w.data().write_bit_long(p + 100);
         }
         w.handle(5, 0x80);
         w.handle(5, 0x81);
         w.handle(5, 0x82);
       },
       [](const LinestyleObjectData& r) {
         const auto& point = std::get<ls::PointComponent>(r.get_if<dwg_class::LinestyleComponent>()->kind);
         EXPECT_EQ(point.point_handle, 0x80u);
         ASSERT_EQ(point.placements.size(), 2u);
         EXPECT_EQ(point.placements[1].handle, 0x82u);
         EXPECT_EQ(point.placements[1].last_long, 101u);
       }},
      {"LSPOINTCOMPONENT", 4,
       [](RecordWriter& w) {
         w.data().write_bit_long(0);
         w.handle(5, 0x80);
       },
       [](const LinestyleObjectData& r) {
         EXPECT_EQ(std::get<ls::PointComponent>(r.get_if<dwg_class::LinestyleComponent>()->kind).point_handle,
                   0x80u);
       }},
      {"LSINTERNALCOMPONENT", 6,
       [](RecordWriter& w) {
         write_stroke_pattern(w, 1);
         w.data().write_bit_long(1);
         w.data().write_bit_long(2);
         w.data().write_bit(true);
         w.data().write_bit_long(3);
       },
       [](const LinestyleObjectData& r) {
         const auto& internal =
             std::get<ls::InternalComponent>(r.get_if<dwg_class::LinestyleComponent>()->kind);
         EXPECT_EQ(internal.pattern.strokes.size(), 1u);
         EXPECT_EQ(internal.third_long, 3u);
       }},
  };
  for (const Case& c : cases) {
    for (DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1032}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << c.type_code << " " << static_cast<int>(version));
      RecordWriter w = object_writer(version);
      write_header(w, c.type_code);
      if (std::string_view(c.name) != "LsDefinition") {
        w.data().write_bit_double(0.125);
        w.data().write_raw_char(9);
      }
      c.write(w);
      Framed f(w);
      const auto result = dwg_class::read_linestyle_component(f.record(), c.name);
      ASSERT_TRUE(result.has_value());
      c.check(*result);
      f.expect_used_up();
    }
  }
}

TEST(Linestyle, UnknownComponentTypeGivesNone) {
  for (int32_t type_code : {0, 5, 7, -1}) {
    SCOPED_TRACE(type_code);
    RecordWriter w = object_writer(DwgVersion::AC1024);
    write_header(w, type_code);
    Framed f(w);
    EXPECT_FALSE(dwg_class::read_linestyle_component(f.record(), "LSCOMPOUNDCOMPONENT").has_value());
  }
}

TEST(FieldList, FlagBeforeHandlesAndCountsBounded) {
  struct Case {
    int32_t count;
    int handles_written;
    std::size_t expected;
  };
  for (const Case c : {Case{0, 0, 0}, Case{2, 2, 2}, Case{-3, 0, 0}, Case{25000, 3, 3}}) {
    SCOPED_TRACE(c.count);
    RecordWriter w = object_writer(DwgVersion::AC1021);
    w.data().write_bit_long(c.count);
    w.data().write_bit(true);
    for (int i = 0; i < c.handles_written; ++i) w.handle(5, 0x90 + static_cast<uint64_t>(i));
    Framed f(w);
    const dwg_class::FieldListData list = dwg_class::read_field_list(f.record());
    EXPECT_TRUE(list.list_flag);
    EXPECT_EQ(list.fields.size(), c.expected);
    if (c.expected > 1) {
      EXPECT_EQ(list.fields[1], 0x91u);
    }
    f.expect_used_up();
  }
}

// A list of 25,000 fields keeps all 25,000 handles its record holds.
TEST(FieldList, EveryHandleTheRecordHoldsIsKept) {
  RecordWriter w = object_writer(DwgVersion::AC1021);
  w.data().write_bit_long(25000);
  w.data().write_bit(false);
  for (uint64_t i = 0; i < 25000; ++i) w.handle(5, 0x1000 + i);
  Framed f(w);
  const dwg_class::FieldListData list = dwg_class::read_field_list(f.record());
  ASSERT_EQ(list.fields.size(), 25000u);
  EXPECT_EQ(list.fields.back(), 0x1000u + 24999);
  f.expect_used_up();
}

}  // namespace linestyle_fields_test
}  // namespace korvidan
