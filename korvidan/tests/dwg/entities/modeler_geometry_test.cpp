// The modeler part of REGION, 3DSOLID, BODY and the surfaces: SAT blocks and SAB data by version,
// the wireframe, the second ACIS block of surfaces, the surface kinds, and the conversion's arm.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/acis/acis_test_support.h"
#include "korvidan/tests/dwg/conversion_fixture.h"
#include "testing/entity_record.h"

namespace modeler_geometry_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::Vector3;
using orvane::testing::BitWriter;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

// SAT text as a record stores it: every byte from 33 up becomes 159 - b.
std::vector<uint8_t> stored_sat(std::string_view text) {
  std::vector<uint8_t> out;
  for (const char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    out.push_back(b >= 33 ? static_cast<uint8_t>(159 - b) : b);
  }
  return out;
}

void write_blocks(BitWriter& d, const std::vector<uint8_t>& bytes, std::size_t first) {
  d.write_bit_long(static_cast<int32_t>(first));
  d.write_raw_bytes(std::span<const uint8_t>(bytes).first(first));
  d.write_bit_long(static_cast<int32_t>(bytes.size() - first));
  d.write_raw_bytes(std::span<const uint8_t>(bytes).subspan(first));
  d.write_bit_long(0);
}

std::vector<uint8_t> small_sab() {
  korvidan::testing::SabBuilder b;
  b.header(700);
  b.name("point").ptr(-1).i32(-1).ptr(-1).position(1, 2, 3).end_record();
  b.name("End-of-ACIS-data");
  return b.bytes;
}

// A wireframe with a point of reference and one wire of two points, then the end flag.
void write_wireframe(RecordWriter& w) {
  auto& d = w.data();
  d.write_bit(true);  // wireframe present
  d.write_bit(true);  // point present
  d.write_3bd(1, 2, 3);
  d.write_bit_long(4);  // isolines
  d.write_bit(true);    // wires present
  d.write_bit_long(1);
  d.write_raw_char(7);  // a type above 4 is kept as 0
  d.write_bit_long(9);
  if (w.format_class() < DwgFormatClass::R2004) {
    d.write_bit_short(300);
  } else {
    d.write_bit_long(300);  // index colour 44
  }
  d.write_bit_long(2);
  d.write_bit_long(2);
  d.write_3bd(0, 0, 0);
  d.write_3bd(1, 1, 1);
  d.write_bit(false);   // no transform
  d.write_bit_long(0);  // silhouettes
  d.write_bit(true);    // end flag
}

void check_wireframe(const reader::ModelerGeometryData& g) {
  EXPECT_TRUE(g.wireframe_present);
  EXPECT_EQ(g.point_of_reference, (Vector3{1, 2, 3}));
  EXPECT_EQ(g.isoline_count, 4u);
  ASSERT_EQ(g.wires.size(), 1u);
  EXPECT_EQ(g.wires[0].wire_type, 0);
  EXPECT_EQ(g.wires[0].color, korvidan::EntityColor::from_index(44));
  EXPECT_EQ(g.wires[0].points, (std::vector<Vector3>{{0, 0, 0}, {1, 1, 1}}));
  EXPECT_EQ(g.wires[0].scale, (Vector3{1, 1, 1}));
  EXPECT_TRUE(g.end_flag);
}

int64_t end_of_data(const FramedEntity& f) {
  return f.data_end();
}

TEST(ModelerGeometryReader, SatBlocksAreMappedBackAndCutAtTheEndMarker) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    RecordWriter w(version);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_bit(false);  // not empty
    d.write_bit(false);  // skipped
    d.write_bit_short(1);
    write_blocks(d, stored_sat("400 0 1 0\r\nbody $-1 #\nEnd-of-ACIS-data\nafter\n"), 3);
    write_wireframe(w);
    if (w.format_class() >= DwgFormatClass::R2007) d.write_bit_long(0);  // no handle entries for SAT
    FramedEntity f = orvane::testing::open_entity(w, 38);
    const reader::ModelerGeometryData g =
        reader::read_modeler_geometry(f.record, w.format_class(), version, false, false);
    EXPECT_FALSE(g.acis_empty);
    EXPECT_EQ(g.format_version, 1);
    EXPECT_FALSE(g.acis.is_binary);
    EXPECT_EQ(g.acis.sat_text, "400 0 1 0\nbody $-1 #\n");
    check_wireframe(g);
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), end_of_data(f));
  }
}

// A short record claiming a block of 50,000,000 bytes or more, or many blocks, gets no more text
// than it holds, and what it holds of the block: no size but the record's bounds a block (past
// 50,000,000 the list once ended with nothing of the block read).
TEST(ModelerGeometryReader, SatBlocksAreHeldToTheRecord) {
  for (const std::vector<int32_t>& sizes :
       {std::vector<int32_t>{50'000'000}, std::vector<int32_t>{50'000'001},
        std::vector<int32_t>{std::numeric_limits<int32_t>::max()},
        std::vector<int32_t>{6, 40'000'000, 40'000'000}}) {
    SCOPED_TRACE(sizes.back());
    RecordWriter w(DwgVersion::AC1018);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_bit(false);
    d.write_bit(false);
    d.write_bit_short(1);
    for (const int32_t size : sizes) {
      d.write_bit_long(size);
      d.write_raw_bytes(stored_sat("abcdef"));
    }
    const std::vector<uint8_t> record = w.finish(38);
    ASSERT_LT(record.size(), 80u);
    FramedEntity f = orvane::testing::open_entity(w, 38);
    const reader::ModelerGeometryData g =
        reader::read_modeler_geometry(f.record, w.format_class(), w.version(), false, false);
    EXPECT_LT(g.acis.sat_text.size(), record.size());
    EXPECT_TRUE(g.acis.sat_text.starts_with("abcdef"));
  }
}

TEST(ModelerGeometryReader, SabDataByVersion) {
  const std::vector<uint8_t> sab = small_sab();
  struct Case {
    DwgVersion version;
    bool signed_ok;
    bool wireframe_after;
    const char* why;
  };
  const Case cases[] = {
      {DwgVersion::AC1018, true, true, "the stream resumes after the end marker"},
      {DwgVersion::AC1018, false, true,
       "unparsable bytes take the rest of the record; the wireframe reads as zeros"},
      {DwgVersion::AC1021, true, true, "the stream resumes after the end marker"},
      {DwgVersion::AC1024, true, false, "bytes up to the end of the data: the reader stops after them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(korvidan::display_text(c.version)) + ": " + c.why);
    RecordWriter w(c.version);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_bit(false);
    d.write_bit(false);
    d.write_bit_short(2);
    std::vector<uint8_t> bytes = sab;
    if (!c.signed_ok) bytes[0] = 'X';
    d.write_raw_bytes(bytes);
    if (c.wireframe_after) {
      write_wireframe(w);
      if (w.format_class() >= DwgFormatClass::R2007) {
        d.write_bit_long(1);  // one handle entry
        d.write_bit_long(5);
        d.write_bit_long(6);
        w.handle(5, 0x77);
      }
    }
    FramedEntity f = orvane::testing::open_entity(w, 38);
    const reader::ModelerGeometryData g =
        reader::read_modeler_geometry(f.record, w.format_class(), c.version, false, false);
    EXPECT_TRUE(g.acis.is_binary);
    EXPECT_EQ(g.format_version, 2);
    if (!c.signed_ok) {
      EXPECT_GE(g.acis.sab_bytes.size(), bytes.size());
      EXPECT_FALSE(g.wireframe_present);
      continue;
    }
    if (!c.wireframe_after) {
      EXPECT_TRUE(std::equal(g.acis.sab_bytes.begin(), g.acis.sab_bytes.end(), sab.begin()));
      EXPECT_FALSE(g.wireframe_present);
      EXPECT_TRUE(g.handle_entries.empty());
      continue;
    }
    EXPECT_EQ(g.acis.sab_bytes, sab);
    check_wireframe(g);
    if (w.format_class() >= DwgFormatClass::R2007) {
      ASSERT_EQ(g.handle_entries.size(), 1u);
      EXPECT_EQ(g.handle_entries[0].handle, 0x77u);
      EXPECT_EQ(g.handle_entries[0].second_value, 6);
    }
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), end_of_data(f));
  }
}

// The empty bit before R2013, the data-store flag from R2013, and the tail.
TEST(ModelerGeometryReader, EmptyAndDataStoreRecords) {
  struct Case {
    DwgVersion version;
    bool data_store;
    bool empty_bit;
  };
  for (const Case c : {Case{DwgVersion::AC1024, false, true}, Case{DwgVersion::AC1027, true, false},
                       Case{DwgVersion::AC1032, false, false}}) {
    SCOPED_TRACE(std::string(korvidan::display_text(c.version)) + (c.data_store ? " data store" : ""));
    RecordWriter w(c.version);
    write_entity_common(w, {});
    auto& d = w.data();
    if (c.version < DwgVersion::AC1027) d.write_bit(c.empty_bit);
    write_wireframe(w);
    d.write_bit_long(3);  // handle entries: only a count for SAB records of their own
    if (c.version >= DwgVersion::AC1027) {
      d.write_bit(true);
      d.write_bit_long(11);
      d.write_bit_short(12);
      d.write_bit_short(13);
      for (uint8_t b = 1; b <= 8; ++b) d.write_raw_char(b);
      d.write_bit_long(14);
    }
    FramedEntity f = orvane::testing::open_entity(w, 38);
    const reader::ModelerGeometryData g =
        reader::read_modeler_geometry(f.record, w.format_class(), c.version, c.data_store, false);
    EXPECT_EQ(g.acis_empty, !c.data_store);
    EXPECT_EQ(g.format_version, c.data_store ? 2 : 0);
    EXPECT_EQ(g.acis.is_binary, c.data_store);
    EXPECT_TRUE(g.acis.sab_bytes.empty());
    check_wireframe(g);
    EXPECT_TRUE(g.handle_entries.empty());
    if (c.version >= DwgVersion::AC1027) {
      EXPECT_EQ(g.tail.raw_value, 0x0807060504030201u);
      EXPECT_EQ(g.tail.second_long, 14);
    }
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), end_of_data(f));
  }
}

// A surface's second block: SAT text is kept; SAB that begins "ASM BinaryFile" is abandoned with
// the stream rewound, so the isoline counts are still read in their place.
TEST(SurfaceReader, SecondAcisBlock) {
  const std::vector<uint8_t> sat = stored_sat("700 0 1 0\nEnd-of-ACIS-data\n");
  std::vector<uint8_t> asm_sab = small_sab();
  asm_sab.erase(asm_sab.begin(), asm_sab.begin() + 4);
  const std::string_view asm_signature = "ASM ";
  asm_sab.insert(asm_sab.begin(), asm_signature.begin(), asm_signature.end());
  for (const int16_t kind : {1, 2, 9}) {
    SCOPED_TRACE(kind);
    RecordWriter w(DwgVersion::AC1018);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_bit(true);   // empty: no first block
    d.write_bit(false);  // no wireframe
    d.write_bit(false);  // end flag clear: a second block may follow
    d.write_bit(false);
    d.write_bit_short(kind);
    if (kind == 1) write_blocks(d, sat, 4);
    if (kind == 2) d.write_raw_bytes(asm_sab);
    d.write_bit_short(6);  // u and v isolines
    d.write_bit_short(7);
    FramedEntity f = orvane::testing::open_entity(w, 0xFFFB);
    const reader::SurfaceData s =
        reader::read_surface(f.record, w.format_class(), w.version(), false, korvidan::SurfaceKind::Generic);
    if (kind == 1) {
      ASSERT_TRUE(s.modeler.second_acis.has_value());
      EXPECT_EQ(s.modeler.second_acis->sat_text, "700 0 1 0\n");
      EXPECT_EQ(s.u_isolines, 6);
      EXPECT_EQ(s.v_isolines, 7);
      continue;
    }
    EXPECT_FALSE(s.modeler.second_acis.has_value());
    // Abandoned: the counts were read from just after the end flag.
    FramedEntity again = orvane::testing::open_entity(w, 0xFFFB);
    (void)again.record.data.read_bits(3);
    EXPECT_EQ(s.u_isolines, static_cast<uint16_t>(again.record.data.read_bit_short()));
    EXPECT_EQ(s.v_isolines, static_cast<uint16_t>(again.record.data.read_bit_short()));
  }
}

// Converts the record; a class code (below 0) goes by a class numbered 600 that maps to it.
korvidan::RecordChunkOutput convert(const RecordWriter& w, int16_t code) {
  const uint16_t raw = code < 0 ? 600 : static_cast<uint16_t>(code);
  korvidan::conversion_fixture::OpenedRecord opened =
      korvidan::conversion_fixture::open_written(w, raw, 0x100);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  korvidan::DwgBuildContext context;
  if (code < 0) context.class_codes.emplace(600, code);
  korvidan::convert_record(opened.reader, 0x100, raw, code, std::move(opened.record), out, context, {},
                           false);
  return out;
}

// REGION, 3DSOLID and BODY share one record; a stored point of (0, 0, 0) gives way to the centre of
// the model's points.
TEST(ModelerConversion, KindsAndReferencePoint) {
  const std::vector<uint8_t> sab = small_sab();
  const struct {
    int16_t code;
    korvidan::EntityKind kind;
  } cases[] = {{37, korvidan::EntityKind::Region},
               {38, korvidan::EntityKind::Solid3D},
               {39, korvidan::EntityKind::Body}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    RecordWriter w(DwgVersion::AC1018);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_bit(false);
    d.write_bit(false);
    d.write_bit_short(2);
    d.write_raw_bytes(sab);
    d.write_bit(true);   // wireframe
    d.write_bit(false);  // no point: (0, 0, 0)
    d.write_bit_long(2);
    d.write_bit(false);
    d.write_bit_long(0);
    d.write_bit(true);
    const korvidan::RecordChunkOutput out = convert(w, c.code);
    ASSERT_EQ(out.entities.size(), 1u);
    ASSERT_EQ(out.entities[0]->kind(), c.kind);
    const korvidan::Solid3D* solid =
        out.entities[0]->get_if<korvidan::kind_index(korvidan::EntityKind::Solid3D)>();
    if (!solid) solid = out.entities[0]->get_if<korvidan::kind_index(korvidan::EntityKind::Region)>();
    if (!solid) solid = out.entities[0]->get_if<korvidan::kind_index(korvidan::EntityKind::Body)>();
    ASSERT_NE(solid, nullptr);
    EXPECT_TRUE(solid->acis.is_binary);
    EXPECT_EQ(solid->acis.format_version, 2);
    EXPECT_EQ(solid->acis.sab_bytes, sab);
    EXPECT_EQ(solid->acis.isoline_count, 2u);
    EXPECT_EQ(solid->reference_point, (Vector3{1, 2, 3}));
  }
}

// From R2013 a modeler record ends with a GUID (BL, BS, BS, then eight bytes), which the entity
// keeps in the form DXF writes in group 2; a record without one keeps the zero GUID, as its DXF
// does, and records before R2013 store none.
TEST(ModelerConversion, TheGuidOfR2013OnIsKeptAsDxfWritesIt) {
  const struct {
    DwgVersion version;
    int16_t code;
    uint32_t first;
    uint16_t second, third;
    uint64_t bytes;  // least significant first
    const char* want;
  } cases[] = {
      {DwgVersion::AC1027, 38, 0x7cf5f000, 0x46fc, 0x4a48, 0x47fb017ab414efbe,
       "{7cf5f000-46fc-4a48-beef-14b47a01fb47}"},
      {DwgVersion::AC1032, 39, 0xfedcba98, 0x8001, 0xffff, 0x0102030405060708,
       "{fedcba98-8001-ffff-0807-060504030201}"},
      {DwgVersion::AC1032, 37, 0, 0, 0, 0, "{00000000-0000-0000-0000-000000000000}"},
      {DwgVersion::AC1024, 38, 0, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(orvane::testing::version_name(c.version) + " " + std::to_string(c.code));
    const bool r2013 = c.version >= DwgVersion::AC1027;
    RecordWriter w(c.version);
    write_entity_common(w, {});
    auto& d = w.data();
    if (!r2013) d.write_bit(true);  // empty; from R2013 the data-store bit of the common data says so
    d.write_bit(false);             // no wireframe
    if (!r2013) d.write_bit(true);  // end flag
    d.write_bit_long(0);            // handle entries
    if (r2013) {
      d.write_bit(true);
      d.write_bit_long(static_cast<int32_t>(c.first));
      d.write_bit_short(static_cast<int16_t>(c.second));
      d.write_bit_short(static_cast<int16_t>(c.third));
      for (int i = 0; i < 8; ++i) d.write_raw_char(static_cast<uint8_t>(c.bytes >> (8 * i)));
      d.write_bit_long(0);
    }
    if (c.code != 37) w.handle(5, 0x2E4);  // history
    const korvidan::RecordChunkOutput out = convert(w, c.code);
    ASSERT_EQ(out.entities.size(), 1u);
    const korvidan::Entity& entity = *out.entities[0];
    const korvidan::Solid3D* solid = entity.get_if<korvidan::kind_index(korvidan::EntityKind::Solid3D)>();
    if (!solid) solid = entity.get_if<korvidan::kind_index(korvidan::EntityKind::Region)>();
    if (!solid) solid = entity.get_if<korvidan::kind_index(korvidan::EntityKind::Body)>();
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->guid, c.want);
    EXPECT_EQ(solid->history_handle, c.code == 37 ? std::nullopt : std::optional<korvidan::Handle>(0x2E4));
  }
}

// The kind records of the surfaces: a lofted surface's null cross-section handle is not kept; a
// NURBS surface before R2013 reads nothing after its isoline counts.
TEST(SurfaceConversion, LoftedHandlesAndNurbsBeforeR2013) {
  {
    RecordWriter w(DwgVersion::AC1021);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_bit(true);     // empty
    d.write_bit(false);    // no wireframe
    d.write_bit(true);     // end flag set: no second block
    d.write_bit_long(0);   // handle entries
    d.write_bit_short(2);  // surface version
    d.write_bit_short(6);
    d.write_bit_short(7);
    for (int i = 0; i < 16; ++i) d.write_bit_double(i % 5 == 0 ? 1.0 : 0.0);
    d.write_bit_long(1);  // normal mode
    for (int i = 0; i < 4; ++i) d.write_bit_double(0.25);
    for (int i = 0; i < 8; ++i) d.write_bit(i == 2);
    d.write_bit_short(3);
    d.write_bit_short(1);
    for (const uint64_t h : {0x41, 0, 0x42, 0x51, 0x61}) w.handle(5, h);
    const korvidan::RecordChunkOutput out = convert(w, static_cast<int16_t>(0xFFF8));
    ASSERT_EQ(out.entities.size(), 1u);
    const korvidan::Surface* surface =
        out.entities[0]->get_if<korvidan::kind_index(korvidan::EntityKind::Surface)>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->kind, korvidan::SurfaceKind::Lofted);
    EXPECT_EQ(surface->leading_value, 2);
    EXPECT_EQ(surface->u_isolines, 6);
    const auto* loft = std::get_if<korvidan::LoftedSurfaceData>(&surface->parameters);
    ASSERT_NE(loft, nullptr);
    EXPECT_EQ(loft->cross_section_handles, (std::vector<korvidan::Handle>{0x41, 0x42}));
    EXPECT_EQ(loft->guide_handles, (std::vector<korvidan::Handle>{0x51}));
    EXPECT_EQ(loft->path_handle, 0x61u);
    EXPECT_TRUE(loft->align_direction);
  }
  {
    RecordWriter w(DwgVersion::AC1024);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_bit(true);
    d.write_bit(false);
    d.write_bit(true);
    d.write_bit_long(0);
    d.write_bit_short(5);
    d.write_bit_short(5);
    FramedEntity f = orvane::testing::open_entity(w, 0xFFF5);
    const reader::SurfaceData s =
        reader::read_surface(f.record, w.format_class(), w.version(), false, korvidan::SurfaceKind::Nurbs);
    EXPECT_EQ(s.u_isolines, 5);
    EXPECT_EQ(std::get<korvidan::NurbSurfaceData>(s.parameters).short_value, 0);
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), end_of_data(f));
  }
}

}  // namespace modeler_geometry_test
