// The solid-history reader, bits in and fields out: the accepted names, the node header, kinds that
// share a layout, the fillet's two counts, raw axis values, embedded entities (a loft holding a
// line), and records that claim far more items or bytes than they hold.

#include "korvidan/io/dwg/class_object_readers/solid_history_objects.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "korvidan/tests/dwg/class_object_readers/modeler_part_fixture.h"
#include "testing/dwg_build_fixture.h"
#include "testing/framed_class_record.h"

namespace korvidan {
namespace solid_history_objects_test {

using dwg_class::SolidHistoryData;
using orvane::testing::BitWriter;
using orvane::testing::object_writer;
using orvane::testing::RecordWriter;
namespace sh = dwg_class::solid_history;
using modeler_part_fixture::expect_modeler_wireframe;
using modeler_part_fixture::small_sab;
using modeler_part_fixture::write_modeler_tail;
using modeler_part_fixture::write_modeler_wireframe;

DwgFormatClass format_of(DwgVersion version) {
  return from_version(version).value_or(DwgFormatClass::R2000);
}

// A framed record and the version it was written for, which the reader is given.
struct Framed : orvane::testing::FramedClassRecord {
  DwgVersion version;

  explicit Framed(const RecordWriter& w) : FramedClassRecord(w), version(w.version()) {}
  std::optional<SolidHistoryData> read(std::string_view name) {
    return dwg_class::read_solid_history_object(framed.record, name, format_of(version), version);
  }
};

void write_node_header(RecordWriter& w) {
  w.data().write_bit_long(1);
  w.data().write_bit_long(2);
  w.data().write_bit_long(3);
  w.data().write_bit_short(40);
  w.data().write_bit_double(0.5);
  w.data().write_bit_long(4);
  w.data().write_bit_long(5);
  w.data().write_bit_long(6);
  for (int i = 0; i < 16; ++i) w.data().write_bit_double(i % 5 == 0 ? 1.0 : 0.0);
  w.data().write_cmc_color(3, w.version());
  w.data().write_bit_long(7);
  w.handle(5, 0x33);
  w.data().write_bit_long(8);  // class_major
  w.data().write_bit_long(9);  // class_minor
}

// The bytes of an embedded LINE from (1, 2, 3) to (4, 5, 6) as its record lays it out.
std::vector<uint8_t> line_bytes() {
  BitWriter line;
  line.write_3bd(1, 2, 3);
  line.write_3bd(4, 5, 6);
  line.write_bit_double(0);
  line.write_3bd(0, 0, 1);
  return line.bytes();
}

void write_entity(RecordWriter& w, int32_t type, const std::vector<uint8_t>& bytes) {
  w.data().write_bit_long(type);
  w.data().write_bit_long(static_cast<int32_t>(bytes.size()));
  w.data().write_raw_bytes(bytes);
}

// ACIS data ahead of a modeler part's wireframe, in the layout of the versions before R2013: a bit
// that says the data is there, a bit, the modeler version 2 (SAB) and the SAB model.
void write_sab_modeler_data(RecordWriter& w) {
  w.data().write_bit(false);
  w.data().write_bit(false);
  w.data().write_bit_short(2);
  w.data().write_raw_bytes(small_sab());
}

TEST(SolidHistory, NamesAreComparedExactly) {
  const char* accepted[] = {
      "ACSH_BOX_CLASS",     "ACSH_WEDGE_CLASS",   "ACSH_CYLINDER_CLASS",  "ACSH_CONE_CLASS",
      "ACSH_SPHERE_CLASS",  "ACSH_TORUS_CLASS",   "ACSH_PYRAMID_CLASS",   "ACSH_BOOLEAN_CLASS",
      "ACSH_FILLET_CLASS",  "ACSH_CHAMFER_CLASS", "ACSH_EXTRUSION_CLASS", "ACSH_SWEEP_CLASS",
      "ACSH_REVOLVE_CLASS", "ACSH_LOFT_CLASS",    "ACSH_BREP_CLASS",      "ACSH_HISTORY_CLASS",
  };
  for (std::size_t i = 0; i < std::size(accepted); ++i) {
    SCOPED_TRACE(accepted[i]);
    Framed f(object_writer(DwgVersion::AC1021));
    const auto result = f.read(accepted[i]);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value.index(), i);
  }
  for (const char* name : {"acsh_box_class", "ACSH_BOX_CLASS ", "ACSH_CLASS", ""}) {
    SCOPED_TRACE(name);
    Framed f(object_writer(DwgVersion::AC1021));
    EXPECT_FALSE(f.read(name).has_value());
    EXPECT_EQ(f.framed.record.data.bit_position(), f.start_bit);
  }
}

TEST(SolidHistory, KindsEndOnTheirLastFieldsBit) {
  struct Case {
    const char* name;
    std::function<void(RecordWriter&)> write;
    std::function<void(const SolidHistoryData&)> check;
    std::vector<DwgVersion> versions = {DwgVersion::AC1018, DwgVersion::AC1032};
  };
  const Case cases[] = {
      {"ACSH_HISTORY_CLASS",
       [](RecordWriter& w) {
         w.data().write_bit_long(11);
         w.data().write_bit_long(12);
         w.handle(5, 0x44);
         w.data().write_bit_long(13);
         w.data().write_bit(true);
         w.data().write_bit(false);
       },
       [](const SolidHistoryData& r) {
         const auto* h = r.get_if<sh::History>();
         EXPECT_EQ(h->history_major, 11u);
         EXPECT_EQ(h->history_handle, 0x44u);
         EXPECT_TRUE(h->first_flag);
       }},
      {"ACSH_BOX_CLASS",
       [](RecordWriter& w) {
         write_node_header(w);
         for (double d : {1.0, 2.0, 3.0}) w.data().write_bit_double(d);
       },
       [](const SolidHistoryData& r) {
         const auto* b = r.get_if<sh::Box>();
         EXPECT_EQ(std::get<double>(b->header.expression.value), 0.5);
         EXPECT_EQ(b->header.transform[15], 1.0);
         EXPECT_EQ(b->header.node_handle, 0x33u);
         EXPECT_EQ(b->node_class.class_minor, 9u);
         EXPECT_EQ(b->dimensions[2], 3.0);
       }},
      {"ACSH_FILLET_CLASS",
       [](RecordWriter& w) {
         write_node_header(w);
         w.data().write_bit_long(1);
         w.data().write_bit_long(1);
         w.data().write_bit_long(10);
         w.data().write_bit_long(0);
         w.data().write_bit_long(2);  // count_a
         w.data().write_bit_long(5);  // count_b
         for (int i = 0; i < 7; ++i) w.data().write_bit_double(i + 0.5);
       },
       [](const SolidHistoryData& r) {
         const auto* fillet = r.get_if<sh::Fillet>();
         EXPECT_EQ(fillet->edge_ids, std::vector<uint32_t>{10});
         EXPECT_TRUE(fillet->first_values.empty());
         ASSERT_EQ(fillet->second_values.size(), 5u);
         ASSERT_EQ(fillet->third_values.size(), 2u);
         EXPECT_EQ(fillet->third_values[1], 6.5);
       }},
      {"ACSH_REVOLVE_CLASS",
       [](RecordWriter& w) {
         write_node_header(w);
         w.data().write_3bd(0, 0, 0);
         w.data().write_raw_double(1.0);  // raw, though a bit double would use its short code
         w.data().write_raw_double(0.0);
         for (int i = 0; i < 6; ++i) w.data().write_bit_double(i);
         w.data().write_bit(false);
         w.data().write_bit(true);
         write_entity(w, 19, line_bytes());
       },
       [](const SolidHistoryData& r) {
         const auto* revolve = r.get_if<sh::Revolve>();
         EXPECT_EQ(revolve->axis_values, (std::array<double, 2>{1.0, 0.0}));
         EXPECT_TRUE(revolve->second_flag);
         ASSERT_TRUE(revolve->profile.has_value());
         const Line* line = std::get_if<Line>(&revolve->profile->entity);
         ASSERT_NE(line, nullptr);
         EXPECT_EQ(line->end, (Vector3{4, 5, 6}));
       }},
      {"ACSH_LOFT_CLASS",
       [](RecordWriter& w) {
         write_node_header(w);
         w.data().write_bit_long(3);
         write_entity(w, 19, line_bytes());
         write_entity(w, 0, {});  // decodes to none: left out, still counted
         write_entity(w, 19, line_bytes());
         w.data().write_bit_long(1);
         write_entity(w, 19, line_bytes());
       },
       [](const SolidHistoryData& r) {
         const auto* loft = r.get_if<sh::Loft>();
         ASSERT_EQ(loft->cross_sections.size(), 2u);
         ASSERT_EQ(loft->guides.size(), 1u);
         const Line* line = std::get_if<Line>(&loft->guides[0].entity);
         ASSERT_NE(line, nullptr);
         EXPECT_EQ(line->start, (Vector3{1, 2, 3}));
       }},
      // The modeler part is kept whole, as the modeler reader returns it: its ACIS data, its
      // wireframe with the end flag, the handle entries of R2007 on and the tail of R2013 on.
      {"ACSH_BREP_CLASS",
       [](RecordWriter& w) {
         write_node_header(w);
         write_sab_modeler_data(w);
         write_modeler_wireframe(w);
       },
       [](const SolidHistoryData& r) {
         const ModelerGeometryData& geometry = r.get_if<sh::Brep>()->geometry;
         EXPECT_EQ(geometry.format_version, 2);
         EXPECT_EQ(geometry.acis.sab_bytes, small_sab());
         expect_modeler_wireframe(geometry);
       },
       {DwgVersion::AC1018}},
      {"ACSH_BREP_CLASS",
       [](RecordWriter& w) {
         write_node_header(w);
         write_sab_modeler_data(w);
         write_modeler_wireframe(w);
         w.data().write_bit_long(1);  // one handle entry
         w.data().write_bit_long(5);
         w.data().write_bit_long(6);
         w.handle(5, 0x88);
       },
       [](const SolidHistoryData& r) {
         const ModelerGeometryData& geometry = r.get_if<sh::Brep>()->geometry;
         EXPECT_EQ(geometry.acis.sab_bytes, small_sab());
         expect_modeler_wireframe(geometry);
         ASSERT_EQ(geometry.handle_entries.size(), 1u);
         EXPECT_EQ(geometry.handle_entries[0].first_value, 5);
         EXPECT_EQ(geometry.handle_entries[0].second_value, 6);
         EXPECT_EQ(geometry.handle_entries[0].handle, 0x88u);
       },
       {DwgVersion::AC1021}},
      // From R2013 a class object's modeler part holds no ACIS data.
      {"ACSH_BREP_CLASS",
       [](RecordWriter& w) {
         write_node_header(w);
         write_modeler_wireframe(w);
         write_modeler_tail(w);
       },
       [](const SolidHistoryData& r) {
         const ModelerGeometryData& geometry = r.get_if<sh::Brep>()->geometry;
         EXPECT_TRUE(geometry.acis_empty);
         expect_modeler_wireframe(geometry);
         EXPECT_TRUE(geometry.tail.flag);
         EXPECT_EQ(geometry.tail.second_short, 13);
         EXPECT_EQ(geometry.tail.raw_value, 0x0807060504030201u);
         EXPECT_EQ(geometry.tail.second_long, 14);
       },
       {DwgVersion::AC1032}},
  };
  for (const Case& c : cases) {
    for (DwgVersion version : c.versions) {
      SCOPED_TRACE(testing::Message() << c.name << " " << static_cast<int>(version));
      RecordWriter w = object_writer(version);
      c.write(w);
      Framed f(w);
      const auto result = f.read(c.name);
      ASSERT_TRUE(result.has_value());
      c.check(*result);
      f.expect_used_up();
    }
  }
}

TEST(SolidHistory, SharedLayoutsDifferOnlyInKind) {
  const std::pair<const char*, const char*> pairs[] = {
      {"ACSH_BOX_CLASS", "ACSH_WEDGE_CLASS"},
      {"ACSH_CYLINDER_CLASS", "ACSH_CONE_CLASS"},
  };
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(first);
    const auto read = [](const char* name) {
      RecordWriter w = object_writer(DwgVersion::AC1024);
      write_node_header(w);
      for (double d : {1.0, 2.0, 3.0, 4.0}) w.data().write_bit_double(d);
      Framed f(w);
      return f.read(name);
    };
    const auto a = read(first);
    const auto b = read(second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->value.index(), b->value.index());
    if (const auto* box = a->get_if<sh::Box>()) {
      EXPECT_EQ(box->header, b->get_if<sh::Wedge>()->header);
      EXPECT_EQ(box->dimensions, b->get_if<sh::Wedge>()->dimensions);
    } else {
      EXPECT_EQ(a->get_if<sh::Cylinder>()->dimensions, b->get_if<sh::Cone>()->dimensions);
    }
  }
}

TEST(SolidHistory, ClaimedItemsAndSizesStayWithinTheRecord) {
  // A loft of 100,000 cross sections, each claiming 100,000 bytes, in a record of a few bytes.
  RecordWriter w = object_writer(DwgVersion::AC1027);
  write_node_header(w);
  w.data().write_bit_long(100000);
  w.data().write_bit_long(36);
  w.data().write_bit_long(200000);
  w.data().write_bit_long(100000);
  Framed f(w);
  const auto result = f.read("ACSH_LOFT_CLASS");
  ASSERT_TRUE(result && result->get_if<sh::Loft>());
  const auto* loft = result->get_if<sh::Loft>();
  EXPECT_LE(loft->cross_sections.size() + loft->guides.size(), 2u);
  for (const auto& section : loft->cross_sections) {
    if (const auto* undecoded = std::get_if<UndecodedEntity>(&section.entity)) {
      EXPECT_LT(undecoded->bytes.size(), 64u) << "only the bytes the record holds are copied";
    }
  }
}

TEST(SolidHistory, TypeCodesBeyondSixteenBitsNameNoEntity) {
  // 65,555 would read as a LINE (19) if it were cut to 16 bits before it is checked.
  for (int32_t type : {19, 65536 + 19}) {
    SCOPED_TRACE(type);
    RecordWriter w = object_writer(DwgVersion::AC1018);
    write_node_header(w);
    w.data().write_bit_long(1);
    write_entity(w, type, line_bytes());
    w.data().write_bit_long(0);
    Framed f(w);
    const auto result = f.read("ACSH_LOFT_CLASS");
    ASSERT_TRUE(result && result->get_if<sh::Loft>());
    EXPECT_EQ(result->get_if<sh::Loft>()->cross_sections.size(), type == 19 ? 1u : 0u);
    f.expect_used_up();
  }
}

// A LINE written as an embedded entity stored in bits: its type code, its size in bits and the
// bits themselves, not padded to a byte.
void write_line_in_bits(RecordWriter& w, Vector3 start, Vector3 end) {
  BitWriter line;
  line.write_3bd(start.x, start.y, start.z);
  line.write_3bd(end.x, end.y, end.z);
  line.write_bit_double(0);
  line.write_3bd(0, 0, 1);
  w.data().write_bit_long(19);
  w.data().write_bit_long(static_cast<int32_t>(line.bit_count()));
  const std::vector<uint8_t> bytes = line.bytes();
  for (uint64_t i = 0; i < line.bit_count(); ++i) {
    w.data().write_bit(((bytes[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1) != 0);
  }
}

// The sweep part as some drawings store it: options, flags, the last vector and both transforms
// first, then the profile and the path with their sizes in bits, the path ending the data part.
// Read that way only when the record ends with them; one bit more and the part is read in its own
// order.
TEST(SolidHistory, SweepEntitiesStoredLastInBits) {
  for (const DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1021, DwgVersion::AC1032}) {
    for (const bool extra_bit : {false, true}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(version) << (extra_bit ? " extra bit" : ""));
      RecordWriter w = object_writer(version);
      write_node_header(w);
      w.data().write_3bd(0, 0, 1);  // direction
      for (double d : {0.5, 0.0, 0.0, 0.0, 1.0, 0.0}) w.data().write_bit_double(d);
      w.data().write_bit(true);
      w.data().write_bit_short(2);
      w.data().write_bit_short(3);
      for (bool b : {true, false, true, true, true}) w.data().write_bit(b);
      w.data().write_3bd(0, 0, 0);
      for (int i = 0; i < 32; ++i) w.data().write_bit_double(100.0 + i);
      write_line_in_bits(w, {1, 2, 3}, {4, 5, 6});
      write_line_in_bits(w, {7, 8, 9}, {10, 11, 12});
      if (extra_bit) w.data().write_bit(false);
      Framed f(w);
      const auto result = f.read("ACSH_SWEEP_CLASS");
      ASSERT_TRUE(result && result->get_if<sh::Sweep>());
      const sh::SweepPart& part = result->get_if<sh::Sweep>()->sweep;
      const Line* profile = part.profile ? std::get_if<Line>(&part.profile->entity) : nullptr;
      if (extra_bit) {
        EXPECT_FALSE(profile != nullptr && profile->start == (Vector3{1, 2, 3}));
        continue;
      }
      EXPECT_EQ(part.node_class.class_minor, 9u);
      EXPECT_EQ(part.direction, (Vector3{0, 0, 1}));
      EXPECT_EQ(part.options[0], 0.5);
      EXPECT_EQ(part.first_option_byte, 2);
      EXPECT_EQ(part.second_option_byte, 3);
      EXPECT_EQ(part.option_flags, (std::array<bool, 6>{true, true, false, true, true, true}));
      EXPECT_EQ(part.profile_transform[0], 100.0);
      EXPECT_EQ(part.path_transform[15], 131.0);
      ASSERT_NE(profile, nullptr);
      EXPECT_EQ(profile->end, (Vector3{4, 5, 6}));
      ASSERT_TRUE(part.path && std::holds_alternative<Line>(part.path->entity));
      EXPECT_EQ(std::get<Line>(part.path->entity).start, (Vector3{7, 8, 9}));
      f.expect_used_up();
    }
  }
}

}  // namespace solid_history_objects_test
}  // namespace korvidan
