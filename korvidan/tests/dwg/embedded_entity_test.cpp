// Entities embedded in other records as bare bit strings: the nine decoded kinds, the undecoded
// rest, the cut of the input to its bit count, and the bounded copies out of a caller's stream,
// whose lists take the caller's share of the file.

#include "korvidan/io/dwg/embedded_entity.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "testing/bit_writer.h"
#include "testing/entity_record.h"

namespace embedded_entity_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::EmbeddedEntity;
using korvidan::EmbeddedEntityKind;
using korvidan::Vector3;
using orvane::testing::BitWriter;

template <EmbeddedEntityKind K>
const auto* get(const std::optional<EmbeddedEntity>& e) {
  return e ? std::get_if<static_cast<std::size_t>(K)>(&*e) : nullptr;
}

std::optional<EmbeddedEntity> decode(uint16_t type, const BitWriter& bits, DwgFormatClass format_class,
                                     DwgVersion version) {
  return korvidan::decode_embedded_entity(type, bits.bit_count(), bits.bytes(), format_class, version);
}

TEST(EmbeddedEntity, LineIsSixDoublesWhateverTheFormatClass) {
  for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015, DwgVersion::AC1032}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    BitWriter bits;
    bits.write_3bd(1, 2, 3);
    bits.write_3bd(4, 5, 6);
    if (version >= DwgVersion::AC1015) {
      bits.write_bit(false);
      bits.write_bit_double(0.5);
    } else {
      bits.write_bit_double(0.5);
    }
    bits.write_bit_extrusion(0, 0, 1, version);
    const auto format_class = *korvidan::from_version(version);
    const auto entity = decode(19, bits, format_class, version);
    const auto* line = get<EmbeddedEntityKind::Line>(entity);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->start, (Vector3{1, 2, 3}));
    EXPECT_EQ(line->end, (Vector3{4, 5, 6}));
    EXPECT_EQ(line->thickness, 0.5);
    EXPECT_EQ(line->normal, (Vector3{0, 0, 1}));
    EXPECT_EQ(line->common.layer, "0");
    EXPECT_EQ(line->common.handle, 0u);
  }
}

TEST(EmbeddedEntity, RayDirectionIsNormalisedWhenItHasALength) {
  struct Case {
    uint16_t type;
    Vector3 stored;
    Vector3 want;
  };
  for (const Case& c : {Case{40, {0, 3, 4}, {0, 0.6, 0.8}}, Case{41, {0, 0, 0}, {0, 0, 0}}}) {
    BitWriter bits;
    bits.write_3bd(7, 8, 9);
    bits.write_3bd(c.stored.x, c.stored.y, c.stored.z);
    const auto entity = decode(c.type, bits, DwgFormatClass::R2004, DwgVersion::AC1018);
    ASSERT_TRUE(entity);
    ASSERT_EQ(entity->index(),
              static_cast<std::size_t>(c.type == 40 ? EmbeddedEntityKind::Ray : EmbeddedEntityKind::XLine));
    const auto& ray =
        c.type == 40 ? *get<EmbeddedEntityKind::Ray>(entity) : *get<EmbeddedEntityKind::XLine>(entity);
    EXPECT_EQ(ray.base_point, (Vector3{7, 8, 9}));
    EXPECT_NEAR(ray.direction.y, c.want.y, 1e-15);
    EXPECT_NEAR(ray.direction.z, c.want.z, 1e-15);
  }
}

TEST(EmbeddedEntity, SplineAndPolylineFields) {
  BitWriter s;
  s.write_bit_long(1);    // scenario, replaced from R2013
  s.write_bit_long(0x2);  // spline flags: bit value 2 becomes the frame flag
  s.write_bit_long(0);    // knot parameter
  s.write_bit_long(3);    // degree
  s.write_bit(false);
  s.write_bit(true);  // closed
  s.write_bit(false);
  s.write_bit_double(1e-7);
  s.write_bit_double(1e-8);
  s.write_bit_long(2);
  s.write_bit_long(1);
  s.write_bit(false);
  s.write_bit_double(0);
  s.write_bit_double(1);
  s.write_3bd(1, 1, 1);
  const auto spline_entity = decode(36, s, DwgFormatClass::R2010Plus, DwgVersion::AC1027);
  const auto* spline = get<EmbeddedEntityKind::Spline>(spline_entity);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->knots, (std::vector<double>{0, 1}));
  EXPECT_EQ(spline->control_points, (std::vector<Vector3>{{1, 1, 1}}));
  EXPECT_EQ(spline->degree, 3);
  EXPECT_TRUE(spline->closed);
  EXPECT_TRUE(spline->frame_flag);
  EXPECT_EQ(spline->spline_flags, 0x2u);
  EXPECT_EQ(spline->normal, (Vector3{0, 0, 1}));

  BitWriter p;
  p.write_bit_short(0x200 | 0x100 | 0x8);  // closed, linetype generation, elevation
  p.write_bit_double(3.0);
  p.write_bit_long(2);
  p.write_raw_double(1);
  p.write_raw_double(2);
  p.write_raw_double(3);  // raw, not a DD, even in R2018
  p.write_raw_double(4);
  const auto poly_entity = decode(77, p, DwgFormatClass::R2010Plus, DwgVersion::AC1032);
  const auto* poly = get<EmbeddedEntityKind::LwPolyline>(poly_entity);
  ASSERT_NE(poly, nullptr);
  ASSERT_EQ(poly->vertices.size(), 2u);
  EXPECT_EQ(poly->vertices[1].location, (korvidan::Vector2{3, 4}));
  EXPECT_EQ(poly->elevation, 3.0);
  EXPECT_TRUE(poly->closed);
  EXPECT_TRUE(poly->plinegen);
}

// A type code or bit count of 0 gives nothing; unsupported types keep their bits, cut to the bit
// count (13 bits of 5 bytes keep 2).
TEST(EmbeddedEntity, NothingUndecodedAndCutToTheBitCount) {
  const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
  EXPECT_FALSE(korvidan::decode_embedded_entity(0, 40, five, DwgFormatClass::R2000, DwgVersion::AC1015));
  EXPECT_FALSE(korvidan::decode_embedded_entity(19, 0, five, DwgFormatClass::R2000, DwgVersion::AC1015));
  const auto text = korvidan::decode_embedded_entity(1, 13, five, DwgFormatClass::R2000, DwgVersion::AC1015);
  const auto* undecoded = get<EmbeddedEntityKind::Undecoded>(text);
  ASSERT_NE(undecoded, nullptr);
  EXPECT_EQ(undecoded->type_code, 1);
  EXPECT_EQ(undecoded->bit_count, 13u);
  EXPECT_EQ(undecoded->bytes, (std::vector<uint8_t>{1, 2}));

  // A decoded kind reads from the cut bytes only: a circle whose centre would need more reads zeros.
  BitWriter c;
  c.write_3bd(5, 5, 5);
  const auto circle =
      korvidan::decode_embedded_entity(18, 16, c.bytes(), DwgFormatClass::R2000, DwgVersion::AC1015);
  ASSERT_NE(get<EmbeddedEntityKind::Circle>(circle), nullptr);
  EXPECT_EQ(get<EmbeddedEntityKind::Circle>(circle)->center.z, 0.0);
}

// Reading out of a caller's stream copies at most what the stream still holds, whatever the count
// asks, keeps the count, and leaves the stream at its end.
TEST(EmbeddedEntity, CopiesOutOfAStreamAreBoundedByIt) {
  BitWriter bits;
  bits.write_bits(0b101, 3);  // a caller's field before the embedded bits
  bits.write_raw_char(0xAB);
  bits.write_raw_char(0xCD);

  korvidan::ObjectRecordReader record = orvane::testing::bare_record(bits, DwgVersion::AC1018);
  record.data.read_bits(3);
  const auto huge =
      korvidan::read_embedded_entity(record, 1, uint64_t{1} << 40, DwgFormatClass::R2004, DwgVersion::AC1018);
  const auto* kept = get<EmbeddedEntityKind::Undecoded>(huge);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->bit_count, uint64_t{8} << 40);
  EXPECT_EQ(kept->bytes, (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ(record.data.bits_remaining(), 0u);

  korvidan::ObjectRecordReader exact = orvane::testing::bare_record(bits, DwgVersion::AC1018);
  exact.data.read_bits(3);
  const auto one = korvidan::read_embedded_entity(exact, 1, 1, DwgFormatClass::R2004, DwgVersion::AC1018);
  EXPECT_EQ(get<EmbeddedEntityKind::Undecoded>(one)->bytes, (std::vector<uint8_t>{0xAB}));
  EXPECT_EQ(exact.data.read_raw_char(), 0xCD);  // the stream moved on by exactly one byte

  korvidan::ObjectRecordReader by_bits = orvane::testing::bare_record(bits, DwgVersion::AC1018);
  by_bits.data.read_bits(3);
  const auto twelve =
      korvidan::read_embedded_entity_bits(by_bits, 1, 12, DwgFormatClass::R2004, DwgVersion::AC1018);
  EXPECT_EQ(get<EmbeddedEntityKind::Undecoded>(twelve)->bytes, (std::vector<uint8_t>{0xAB, 0xC0}));
  EXPECT_EQ(by_bits.data.read_bits(4), 0xDu);

  BitWriter one_byte;
  one_byte.write_raw_char(0xFF);
  korvidan::ObjectRecordReader short_stream = orvane::testing::bare_record(one_byte, DwgVersion::AC1018);
  const auto past = korvidan::read_embedded_entity_bits(short_stream, 1, uint64_t{1} << 40,
                                                        DwgFormatClass::R2004, DwgVersion::AC1018);
  const auto* cut = get<EmbeddedEntityKind::Undecoded>(past);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->bit_count, uint64_t{1} << 40);
  EXPECT_EQ(cut->bytes, (std::vector<uint8_t>{0xFF}));
  EXPECT_EQ(short_stream.data.bits_remaining(), 0u);
}

// The lists of an entity that a record carries are the record's own: a spline of 1,000 knots read
// out of a record whose read has an allowance of 100 of them left keeps those 100 and no control
// point, and the record says that its lists were cut.
TEST(EmbeddedEntity, CarriedListsKeepWhatTheReadsAllowanceHolds) {
  BitWriter s;
  s.write_bit_long(1);  // scenario
  s.write_bit_long(0);  // spline flags
  s.write_bit_long(0);  // knot parameter
  s.write_bit_long(3);  // degree
  for (int i = 0; i < 3; ++i) s.write_bit(false);
  s.write_bit_double(1e-7);
  s.write_bit_double(1e-8);
  s.write_bit_long(1000);
  s.write_bit_long(1);
  s.write_bit(false);
  for (int i = 0; i < 1000; ++i) s.write_bit_double(i);
  s.write_3bd(1, 1, 1);
  korvidan::ObjectRecordReader record = orvane::testing::bare_record(s, DwgVersion::AC1027);
  korvidan::ReadAllowance allowance(100 * 2 * sizeof(double));  // the knot kept twice: record, entity
  korvidan::AllowanceLedger ledger(&allowance);
  record.ledger = &ledger;
  const auto entity = korvidan::read_embedded_entity(record, 36, s.bytes().size(), DwgFormatClass::R2010Plus,
                                                     DwgVersion::AC1027);
  const auto* spline = get<EmbeddedEntityKind::Spline>(entity);
  ASSERT_NE(spline, nullptr);
  ASSERT_EQ(spline->knots.size(), 100u);
  EXPECT_EQ(spline->knots.back(), 99.0);
  EXPECT_TRUE(spline->control_points.empty());
  EXPECT_TRUE(record.lists_cut());
  EXPECT_EQ(allowance.charged(), allowance.limit());
}

}  // namespace embedded_entity_test
