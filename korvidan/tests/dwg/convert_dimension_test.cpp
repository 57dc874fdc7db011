// The dimension arms of the record conversion: each DIMENSION record, and the two class entities,
// becomes a Dimension of its kind and type number, with the record's common block and its own
// points in the places their DXF groups name.

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace korvidan {
namespace convert_dimension_test {

using orvane::testing::BitWriter;
using orvane::testing::RecordWriter;

// A distinct point for every group number.
Vector3 point(int group) {
  // Group 13 gives (13, 13.5, -13). The coordinates differ from each other and from those of the
  // other groups used here, so a swapped point or a swapped axis fails the comparison. The values
  // are exact in binary, which allows comparing with equality.
  return Vector3{static_cast<double>(group), group + 0.5, static_cast<double>(-group)};
}

// Stores the point as three bit doubles, the form the kinds below use for their points; the one
// exception is point 16 of the two-line angular record, which is written as two raw doubles.
void write_point(BitWriter& d, int group) {
  const Vector3 p = point(group);
  d.write_3bd(p.x, p.y, p.z);
}

// An R2000 dimension record: the common entity data, the common dimension block (measurement 7.5,
// style 0x50, block 0x30), then the kind's own fields.
RecordWriter dimension_record(const std::function<void(BitWriter&)>& own_fields) {
  RecordWriter w(DwgVersion::AC1015);
  orvane::testing::EntityCommonSpec spec;
  // The same handle is used to frame the record and is passed to the conversion, and the test
  // expects it back in the common data. Change them together.
  spec.handle = 0x200;
  write_entity_common(w, spec);
  BitWriter& d = w.data();
  // The fields carry no names in the stream, so the reader tells them apart by position and
  // encoding alone. Adding, dropping or retyping one write shifts everything after it, including
  // the fields of the kind itself.
  d.write_3bd(0, 0, 1);  // extrusion
  d.write_2rd(3, 4);     // text midpoint
  d.write_bit_double(0);
  d.write_raw_char(0);
  w.text("<>");
  d.write_bit_double(0);
  d.write_bit_double(0);
  d.write_3bd(1, 1, 1);
  d.write_bit_double(0);
  d.write_bit_short(3);  // attachment
  d.write_bit_short(1);
  d.write_bit_double(1);
  d.write_bit_double(7.5);  // measurement
  d.write_2rd(0, 0);        // point 12
  // The fields of the kind must come directly after the common block, since the reader goes on
  // from that bit.
  own_fields(d);
  // Order matters between the two handles: the dimension style comes first and the block second.
  // Swapped, each would be looked up in the wrong name table, and the checks for "Metric" and
  // "*D1" would fail.
  w.handle(5, 0x50);
  w.handle(5, 0x30);
  return w;
}

// The record converted, as a class entity when `class_code` is given (class number 600).
std::optional<Dimension> convert(const RecordWriter& w, InternalTypeCode code) {
  DwgBuildContext context;
  context.dim_style_names.emplace(0x50, Name("Metric"));
  context.block_names.emplace(0x30, Name("*D1"));
  // Codes below 0 stand for class entities, which have no fixed type number. Their record is
  // written with class number 600, and the context maps 600 back to the code; for -18 the raw type
  // is 600 and the code stays -18. A built-in type such as 21 is used as its own raw type.
  const bool class_entity = code < 0;
  const uint16_t raw_type = class_entity ? 600 : static_cast<uint16_t>(code);
  if (class_entity) context.class_codes.emplace(600, code);
  conversion_fixture::OpenedRecord opened = conversion_fixture::open_written(w, raw_type, 0x200);
  RecordChunkOutput out;
  out.version = w.version();
  convert_record(opened.reader, 0x200, raw_type, code, std::move(opened.record), out, context, {600}, false);
  // No entity, or more than one, gives an empty result, which the caller reports as a failed
  // assertion instead of reading a wrong element.
  if (out.entities.size() != 1) return std::nullopt;
  const Dimension* dimension = out.entities[0]->get_if<kind_index(EntityKind::Dimension)>();
  // The pointer refers to an entity held by the local output, so the dimension is copied out
  // before that output is destroyed.
  return dimension ? std::optional<Dimension>(*dimension) : std::nullopt;
}

}  // namespace convert_dimension_test

// Runs every row through the same path: write the record, convert it, then compare the shared
// block and the points of the kind. The radius record, code 25, is covered by the radial test
// among the entity arms.
TEST(ConvertDimension, EachRecordBecomesItsKindWithItsPoints) {
  namespace t = convert_dimension_test;
  struct Row {
    InternalTypeCode code;
    DimensionKind kind;
    uint8_t type;
    // Writes the fields in the order of the record, which differs between kinds: the linear row
    // puts point 10 last, the ordinate row puts it first. The check function then finds each point
    // by its group number, whatever its position.
    std::function<void(orvane::testing::BitWriter&)> write;
    std::function<void(const Dimension&)> check;
  };
  const Row rows[] = {
      {20, DimensionKind::Ordinate, 6,
       [](orvane::testing::BitWriter& d) {
         for (int g : {10, 13, 14}) t::write_point(d, g);
         d.write_raw_char(1);  // the X-type byte
       },
       [](const Dimension& dimension) {
         const auto& k = std::get<OrdinateDimension>(dimension.record);
         EXPECT_EQ(k.origin, t::point(10));
         EXPECT_EQ(k.feature_point, t::point(13));
         EXPECT_EQ(k.leader_end_point, t::point(14));
         EXPECT_TRUE(k.x_type);
       }},
      {21, DimensionKind::Linear, 0,
       [](orvane::testing::BitWriter& d) {
         for (int g : {13, 14, 10}) t::write_point(d, g);
         d.write_bit_double(0.25);
         d.write_bit_double(0.75);
       },
       [](const Dimension& dimension) {
         const auto& k = std::get<LinearDimension>(dimension.record);
         EXPECT_EQ(k.first_extension_point, t::point(13));
         EXPECT_EQ(k.second_extension_point, t::point(14));
         EXPECT_EQ(k.dimension_line_point, t::point(10));
         EXPECT_EQ(k.extension_line_rotation, 0.25);
         EXPECT_EQ(k.rotation, 0.75);
       }},
      {22, DimensionKind::Aligned, 1,
       [](orvane::testing::BitWriter& d) {
         for (int g : {13, 14, 10}) t::write_point(d, g);
         d.write_bit_double(0.25);
       },
       [](const Dimension& dimension) {
         const auto& k = std::get<AlignedDimension>(dimension.record);
         EXPECT_EQ(k.first_extension_point, t::point(13));
         EXPECT_EQ(k.second_extension_point, t::point(14));
         EXPECT_EQ(k.dimension_line_point, t::point(10));
         EXPECT_EQ(k.extension_line_rotation, 0.25);
       }},
      {23, DimensionKind::Angular3Point, 5,
       [](orvane::testing::BitWriter& d) {
         for (int g : {10, 13, 14, 15}) t::write_point(d, g);
       },
       [](const Dimension& dimension) {
         const auto& k = std::get<Angular3PointDimension>(dimension.record);
         EXPECT_EQ(k.dimension_line_point, t::point(10));
         EXPECT_EQ(k.first_extension_point, t::point(13));
         EXPECT_EQ(k.second_extension_point, t::point(14));
         EXPECT_EQ(k.vertex, t::point(15));
       }},
      {24, DimensionKind::Angular2Line, 2,
       [](orvane::testing::BitWriter& d) {
         d.write_2rd(16, 16.5);  // point 16, two raw doubles
         for (int g : {13, 14, 15, 10}) t::write_point(d, g);
       },
       [](const Dimension& dimension) {
         const auto& k = std::get<Angular2LineDimension>(dimension.record);
         // Only x and y are stored for this point, so z must come out as 0, unlike the other
         // points, whose z is the negative group number.
         EXPECT_EQ(k.arc_point, (Vector3{16, 16.5, 0}));
         EXPECT_EQ(k.first_line_start, t::point(13));
         EXPECT_EQ(k.first_line_end, t::point(14));
         EXPECT_EQ(k.second_line_start, t::point(15));
         EXPECT_EQ(k.second_line_end, t::point(10));
       }},
      {26, DimensionKind::Diameter, 3,
       [](orvane::testing::BitWriter& d) {
         for (int g : {10, 15}) t::write_point(d, g);
         d.write_bit_double(2);
       },
       [](const Dimension& dimension) {
         const auto& k = std::get<DiameterDimension>(dimension.record);
         EXPECT_EQ(k.center, t::point(10));
         EXPECT_EQ(k.chord_point, t::point(15));
         EXPECT_EQ(k.leader_length, 2.0);
       }},
      {-18, DimensionKind::ArcDimension, 8,
       [](orvane::testing::BitWriter& d) {
         // Points 13 and 14 are written because the reader needs them to reach point 15; the check
         // below compares the other points only.
         for (int g : {10, 13, 14, 15}) t::write_point(d, g);
         d.write_bit(true);  // partial
         d.write_bit_double(0.5);
         d.write_bit_double(1.5);
         // Both leader points follow this flag and are expected back in the converted record.
         d.write_bit(true);  // has a leader
         for (int g : {16, 17}) t::write_point(d, g);
       },
       [](const Dimension& dimension) {
         const auto& k = std::get<ArcDimension>(dimension.record);
         EXPECT_EQ(k.dimension_line_point, t::point(10));
         EXPECT_EQ(k.arc_center, t::point(15));
         EXPECT_TRUE(k.is_partial && k.has_leader);
         EXPECT_EQ(k.start_angle, 0.5);
         EXPECT_EQ(k.end_angle, 1.5);
         EXPECT_EQ(k.leader_start, t::point(16));
         EXPECT_EQ(k.leader_end, t::point(17));
       }},
      {-19, DimensionKind::LargeRadial, 9,
       [](orvane::testing::BitWriter& d) {
         for (int g : {10, 15}) t::write_point(d, g);
         d.write_bit_double(0.5);  // jog angle, between points 15 and 14
         for (int g : {14, 13}) t::write_point(d, g);
       },
       [](const Dimension& dimension) {
         const auto& k = std::get<LargeRadialDimension>(dimension.record);
         EXPECT_EQ(k.center, t::point(10));
         EXPECT_EQ(k.chord_point, t::point(15));
         EXPECT_EQ(k.jog_angle, 0.5);
         EXPECT_EQ(k.leader_length, 0.5) << "the field of DXF group 40, the jog angle";
         EXPECT_EQ(k.jog_point, t::point(14));
         EXPECT_EQ(k.override_center, t::point(13));
       }},
  };
  for (const Row& row : rows) {
    // Names the type code in any failure message. A failed ASSERT below leaves the whole test, so
    // the rows after it are then not run.
    SCOPED_TRACE(row.code);
    const std::optional<Dimension> dimension = t::convert(t::dimension_record(row.write), row.code);
    ASSERT_TRUE(dimension.has_value());
    ASSERT_EQ(dimension->kind(), row.kind);
    EXPECT_EQ(dimension->base().dimension_type, row.type);
    // Points 13 and 14 lie sqrt(3), about 1.73, apart, so a measurement worked out from them could
    // not pass for 7.5.
    EXPECT_EQ(dimension->base().actual_measurement, 7.5) << "the stored measurement, not a computed one";
    EXPECT_EQ(dimension->base().attachment_point, 3);
    EXPECT_EQ(dimension->base().dimension_style_name, "Metric");
    EXPECT_EQ(dimension->base().block_name, "*D1");
    EXPECT_EQ(dimension->base().common.handle, 0x200u);
    row.check(*dimension);
  }
}

}  // namespace korvidan
