// SURFACE records of ENTITIES with their ACIS text, parameters and embedded profiles, and the
// SECTIONLINE and DRAWINGVIEW records of block definitions.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/sat_text.h"
#include "testing/bit_writer.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace surface_section_line_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// EXPECT_DOUBLE_EQ allows a few units in the last place, and a mismatch doesn't stop the caller.
// The failure is reported at these lines, so use SCOPED_TRACE in the caller when several points or
// cases are checked.
void expect_point(const Vector3& actual, Vector3 expected) {
  EXPECT_DOUBLE_EQ(actual.x, expected.x);
  EXPECT_DOUBLE_EQ(actual.y, expected.y);
  EXPECT_DOUBLE_EQ(actual.z, expected.z);
}

// One record through the dispatch, followed by a LINE whose group 0 must be given back.
std::optional<Entity> read_one(std::string_view name, const DxfBuilder& groups, EntitySection section,
                               DwgVersion version = DwgVersion::AC1027, DxfForm form = DxfForm::Text) {
  // The groups are copied because callers reuse one builder for several reads, and the trailing
  // LINE must not pile up in it.
  DxfBuilder input = groups;
  input.add(0, "LINE");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(input, form);
  ReaderNotes notes;
  // The record name goes in as an argument and isn't in the input, so the reader starts at the
  // first group after the name.
  Result<std::optional<Entity>> record = read_entity_record(reader, name, section, notes, version);
  EXPECT_TRUE(record) << record.error().to_string();
  // A function that returns a value can't use ASSERT_TRUE, so the failed expectation above carries
  // on to here. Without this return, the code below would dereference a result that holds an
  // error.
  if (!record) return std::nullopt;
  // Reading one more pair shows where the record reader stopped. If it left groups unread, an
  // earlier pair turns up here; if it swallowed the group 0, there is no LINE pair left.
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "LINE"));
  return std::move(*record);
}

// Reads the record as part of ENTITIES, the section in which these names give a Surface. A read
// that fails or gives another kind is reported here, and the caller still gets an object to run
// its checks on.
Surface surface(std::string_view name, const DxfBuilder& groups, DwgVersion version = DwgVersion::AC1027,
                DxfForm form = DxfForm::Text) {
  std::optional<Entity> entity = read_one(name, groups, EntitySection::Entities, version, form);
  const Surface* record = entity ? entity->get_if<Surface>() : nullptr;
  EXPECT_NE(record, nullptr) << name << " is no surface";
  return record ? *record : Surface(SurfaceKind::Generic);
}

// Writes two upper-case digits for each byte, high half first, as the tests' 310 groups need: 0x2C
// gives 2 from the shift and C from the mask. An empty vector gives an empty string.
std::string hex_of(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// A LINE record as DWG bit data: start and end as 3BD, thickness, extrusion.
std::vector<uint8_t> line_profile() {
  // Bit data has no field names or separators, so the order of these writes is the format. The
  // tests look for the start (1, 2, 3) and the end (4, 5, 6); change those values and the profile
  // and path checks must follow.
  orvane::testing::BitWriter writer;
  writer.write_3bd(1, 2, 3);
  writer.write_3bd(4, 5, 6);
  writer.write_bit_double(0);
  writer.write_3bd(0, 0, 1);
  return writer.bytes();
}

TEST(SurfaceReaderTest, SevenNamesOnlyInEntities) {
  const std::pair<std::string_view, SurfaceKind> names[] = {
      {"SURFACE", SurfaceKind::Generic},          {"PLANESURFACE", SurfaceKind::Plane},
      {"EXTRUDEDSURFACE", SurfaceKind::Extruded}, {"LOFTEDSURFACE", SurfaceKind::Lofted},
      {"REVOLVEDSURFACE", SurfaceKind::Revolved}, {"SWEPTSURFACE", SurfaceKind::Swept},
      {"NURBSURFACE", SurfaceKind::Nurbs},
  };
  // Handles are hexadecimal text, so the 2C of group 5 is expected as 0x2C. Colour and line weight
  // are decimal.
  const DxfBuilder groups = DxfBuilder().add(5, "2C").add(8, "Skin").add(62, "4").add(370, "50");
  for (const auto& [name, kind] : names) {
    // The same groups go through the text and the binary form of DXF, and the expectations don't
    // depend on which one was read.
    for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
      SCOPED_TRACE(std::string(name) + " " + orvane::testing::dxf_form_name(form));
      const Surface read = surface(name, groups, DwgVersion::AC1027, form);
      EXPECT_EQ(read.kind, kind);
      // This ties the order of the alternatives in the parameters variant to the numeric values of
      // SurfaceKind. A kind inserted in one of them but not at the same place in the other fails
      // here.
      EXPECT_EQ(read.parameters.index(), static_cast<std::size_t>(kind));
      EXPECT_EQ(read.common.handle, 0x2Cu);
      EXPECT_EQ(std::string_view(read.common.layer), "Skin") << "layer, colour and line weight apply";
      EXPECT_EQ(read.common.color, EntityColor::from_aci(4));
      EXPECT_EQ(read.common.line_weight, LineWeight::of_value(50));
    }
    // In a block the same record isn't an error: it is kept as an UnknownEntity. read_one also
    // checks that its groups are consumed up to the next group 0.
    std::optional<Entity> in_block = read_one(name, groups, EntitySection::Blocks);
    ASSERT_TRUE(in_block);
    EXPECT_EQ(in_block->kind(), EntityKind::UnknownEntity);
  }
  std::optional<Entity> lower = read_one("planesurface", groups, EntitySection::Entities);
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->kind(), EntityKind::UnknownEntity) << "the dispatch compares the names exactly";
}

TEST(SurfaceReaderTest, AcisTextIsolinesAndGraphics) {
  // The text is encoded with the library's own character mapping, so the expectation below can be
  // written in plain characters and the reader has to undo the mapping.
  const std::string encoded = map_sat_characters("400 0 1 0");
  const Surface plane =
      surface("PLANESURFACE", DxfBuilder()
                                  .add(100, "AcDbEntity")
                                  .add(330, "1F")
                                  .add(92, "3")
                                  .add(310, "010203040506")
                                  .add(100, "AcDbModelerGeometry")
                                  .add(70, "1")
                                  .add(1, encoded.substr(0, 2))  // "40", continued by "0 0 1 0"
                                  .add(3, encoded.substr(2))
                                  .add(1, map_sat_characters("End-of-ACIS-data"))
                                  .add(100, "AcDbSurface")
                                  .add(71, "6")
                                  .add(72, "x")
                                  .add(100, "AcDbPlaneSurface")
                                  .add(90, "7"));
  // Group 3 continues the line begun by group 1 with nothing in between: 40 and 0 0 1 0 become 400
  // 0 1 0. The newline comes once, at the end of the joined line, and the end marker isn't kept in
  // the text.
  EXPECT_EQ(plane.acis.sat_text, "400 0 1 0\n");
  EXPECT_EQ(plane.acis.format_version, 1);
  EXPECT_EQ(plane.common.owner, 0x1Fu);
  // Group 310 brings six bytes but group 92 declares three, so the list is cut to 1, 2, 3.
  EXPECT_EQ(plane.common.graphics_data(),
            (std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3})));
  EXPECT_EQ(plane.u_isolines, 6);
  EXPECT_EQ(plane.v_isolines, 0) << "a value of the wrong kind sets 0";
  EXPECT_EQ(std::get<PlaneSurfaceData>(plane.parameters).value, 7);

  // The AcDbEntity part comes after the geometry here, so its groups have to be recognised by the
  // marker before them and not by their place in the record.
  const Surface version_two = surface("SURFACE", DxfBuilder()
                                                     .add(100, "AcDbModelerGeometry")
                                                     .add(70, "2")
                                                     .add(1, "plain text")
                                                     .add(100, "AcDbEntity")
                                                     .add(310, "0102"));
  EXPECT_EQ(version_two.acis.sat_text, "plain text\n") << "version 2 text is not decoded";
  EXPECT_EQ(version_two.acis.format_version, 2);
  // An optional that holds an empty vector differs from one that holds nothing, so the comparison
  // also proves that the graphics data is marked as present.
  EXPECT_EQ(version_two.common.graphics_data(), (std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{})))
      << "bytes without a declared count leave a present, empty list";
}

TEST(SurfaceReaderTest, ExtrudedProfileKeepsItsWholeBitData) {
  // The second 90 counts bytes: the profile is decoded over all of them, not over that many bits.
  const std::vector<uint8_t> profile = line_profile();
  // Of the two 90 groups, the first precedes the size and the second is the size of the bytes in
  // 310. Taken as a bit count, the size would cover an eighth of the data, and the line's
  // coordinates couldn't all be read.
  const Surface extruded = surface("EXTRUDEDSURFACE", DxfBuilder()
                                                          .add(100, "AcDbExtrudedSurface")
                                                          .add(90, "19")
                                                          .add_int(90, static_cast<int64_t>(profile.size()))
                                                          .add(310, hex_of(profile))
                                                          .add_point(10, 0, 0, 5)
                                                          .add(40, "2")
                                                          .add(40, "0")
                                                          .add(48, "big")
                                                          .add(42, "steep")
                                                          .add(290, "1"));
  const auto& block = std::get<ExtrudedSurfaceData>(extruded.parameters);
  // The profile is optional, so this must be a fatal check: the next line dereferences it.
  ASSERT_TRUE(block.profile);
  const Line* line = std::get_if<Line>(&*block.profile);
  ASSERT_NE(line, nullptr);
  expect_point(line->start, {1, 2, 3});
  expect_point(line->end, {4, 5, 6});
  expect_point(block.sweep_vector, {0, 0, 5});
  expect_point(block.sweep_options.reference_vector, {0, 0, 1});
  // The 40 groups fill the matrix in order, so 2 lands in entry 0 and 0 in entry 1. The remaining
  // entries get no group; entry 5 lies on the diagonal and therefore stays 1.
  EXPECT_EQ(block.transform.m[0], 2);
  EXPECT_EQ(block.transform.m[1], 0);
  EXPECT_EQ(block.transform.m[5], 1) << "entries without a value keep the identity's";
  // Groups 48 and 42 hold words instead of numbers. The scale stays 1 and the draft angle 0, so
  // text that isn't a number can't shrink the sweep to nothing.
  EXPECT_DOUBLE_EQ(block.sweep_options.scale_factor, 1.0);
  EXPECT_DOUBLE_EQ(block.sweep_options.draft_angle, 0);
  EXPECT_TRUE(block.sweep_options.solid);
}

TEST(SurfaceReaderTest, SweptFirstValueDependsOnTheVersion) {
  const std::vector<uint8_t> profile = line_profile();
  const std::string count = std::to_string(profile.size());
  struct Case {
    DwgVersion version;
    DxfBuilder groups;
    int32_t entity_id;
  };
  // In AC1018 the first 90 already belongs to the profile, and the path is introduced by another
  // 90. In AC1027 a separate value, here 3, comes first and the path is introduced by 91. Read by
  // the wrong rule, the 19 would be taken for that value or the 3 for the start of the profile.
  const Case cases[] = {
      {DwgVersion::AC1018,
       DxfBuilder().add(90, "19").add(90, count).add(310, hex_of(profile)).add(90, "19").add(90, count), 0},
      {DwgVersion::AC1027,
       DxfBuilder()
           .add(90, "3")
           .add(90, "19")
           .add(90, count)
           .add(310, hex_of(profile))
           .add(91, "19")
           .add(90, count),
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    DxfBuilder groups;
    groups.add(100, "AcDbSweptSurface").append(c.groups);
    // The bytes of the path come last in both versions, so they are added here once. They equal
    // the profile's bytes; what tells the two apart is the count that precedes each 310.
    groups.add(310, hex_of(profile));
    const Surface swept = surface("SWEPTSURFACE", groups, c.version);
    const auto& block = std::get<SweptSurfaceData>(swept.parameters);
    // For AC1018 this must be 0 and not 19, which shows that the profile's first number wasn't
    // taken as the entity id.
    EXPECT_EQ(block.entity_id, c.entity_id);
    ASSERT_TRUE(block.profile);
    ASSERT_NE(std::get_if<Line>(&*block.profile), nullptr);
    expect_point(std::get<Line>(*block.profile).end, {4, 5, 6});
    ASSERT_TRUE(block.path);
    ASSERT_NE(std::get_if<Line>(&*block.path), nullptr);
    expect_point(std::get<Line>(*block.path).start, {1, 2, 3});
  }
}

TEST(SurfaceReaderTest, LoftedRevolvedAndNurbBlocks) {
  // Group 310 has two meanings, divided by the 350: A and B come before it and are cross sections,
  // D comes after it and is a guide. None of the records in this test has a 100 marker, so the
  // parameters must be read without one.
  const Surface lofted = surface(
      "LOFTEDSURFACE",
      DxfBuilder().add(310, "A").add(310, "B").add(350, "C").add(310, "D").add(70, "2").add(297, "1"));
  const auto& loft = std::get<LoftedSurfaceData>(lofted.parameters);
  EXPECT_EQ(loft.cross_section_handles, (std::vector<Handle>{0xA, 0xB}));
  EXPECT_EQ(loft.path_handle, 0xCu);
  EXPECT_TRUE(loft.path_handle_present);
  EXPECT_EQ(loft.guide_handles, (std::vector<Handle>{0xD}));
  EXPECT_EQ(loft.normal_mode, 2);
  EXPECT_TRUE(loft.virtual_guide);

  // The second 90 declares 40 bytes, but no 310 follows. The declared size is kept as read while
  // the profile stays empty, so a size above zero doesn't promise a profile.
  const Surface revolved = surface(
      "REVOLVEDSURFACE", DxfBuilder().add(90, "19").add(90, "40").add_point(11, 1, 0, 0).add(40, "3.5"));
  const auto& revolve = std::get<RevolvedSurfaceData>(revolved.parameters);
  EXPECT_EQ(revolve.entity_id, 19);
  EXPECT_EQ(revolve.entity_size, 40);
  EXPECT_FALSE(revolve.profile) << "no bytes: nothing to decode";
  expect_point(revolve.axis_vector, {1, 0, 0});
  EXPECT_DOUBLE_EQ(revolve.revolve_angle, 3.5);

  // Points fill the value array three at a time from group 10 on: group 10 gives entries 0 to 2,
  // and group 12 starts at (12 - 10) * 3 = 6. The lone 7 must not reach entry 6.
  const Surface nurb =
      surface("NURBSURFACE", DxfBuilder().add_point(10, 1, 2, 3).add(12, "7").add(170, "4").add(290, "1"));
  const auto& nurbs = std::get<NurbSurfaceData>(nurb.parameters);
  EXPECT_EQ(nurbs.values[0], 1);
  EXPECT_EQ(nurbs.values[2], 3);
  EXPECT_EQ(nurbs.values[6], 0) << "a point without Y is not given";
  EXPECT_EQ(nurbs.short_value, 4);
  EXPECT_TRUE(nurbs.flag);
}

// Reads in the Blocks section, unlike the surface helper. A failed read is reported here and gives
// a default SectionLine, so the caller's checks still run.
SectionLine section_line(const DxfBuilder& groups, DxfForm form = DxfForm::Text) {
  std::optional<Entity> entity =
      read_one("SECTIONLINE", groups, EntitySection::Blocks, DwgVersion::AC1027, form);
  const SectionLine* record = entity ? entity->get_if<SectionLine>() : nullptr;
  EXPECT_NE(record, nullptr);
  return record ? *record : SectionLine{};
}

TEST(SectionLineReaderTest, VerticesLabelsAndSymbolValues) {
  for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // The groups test position as well as code. The 330 before the first 100 marker is the owner,
    // the one after it a handle of the symbol. The 20 with value 9 comes before any 10 and has no
    // vertex to join. After that, a 10 opens a vertex, and the 20, 21 and 1 that follow belong to
    // it.
    const SectionLine line = section_line(DxfBuilder()
                                              .add(8, "Views")
                                              .add(62, "1")
                                              .add(330, "2")
                                              .add(100, "AcDbViewSymbol")
                                              .add(330, "1A")
                                              .add(340, "1B")
                                              .add(40, "2.5")
                                              .add(70, "1")
                                              .add(70, "2")
                                              .add(70, "3")
                                              .add(100, "AcDbSectionSymbol")
                                              .add(20, "9")
                                              .add(90, "4")
                                              .add(90, "5")
                                              .add(90, "2")
                                              .add(10, "1")
                                              .add(20, "2")
                                              .add(21, "7")
                                              .add(10, "3")
                                              .add(20, "4")
                                              .add(1, "A")
                                              .add(21, "8")
                                              .add(70, "6"),
                                          form);
    EXPECT_EQ(std::string_view(line.common.layer), "Views");
    EXPECT_EQ(line.common.color, EntityColor::from_aci(1));
    EXPECT_EQ(line.common.owner, 2u);
    EXPECT_EQ(line.first_handle, 0x1Au);
    EXPECT_EQ(line.second_handle, 0x1Bu);
    EXPECT_DOUBLE_EQ(line.first_real, 2.5);
    EXPECT_EQ(line.leading_short, 1);
    EXPECT_EQ(line.second_short, 2);
    // Group 70 occurs four times, with 1, 2, 3 and 6. The first two values keep their own fields,
    // and the third field ends up with the last value, 6, not 3.
    EXPECT_EQ(line.third_short, 6);
    EXPECT_EQ(line.first_long, 4);
    // The count is the third 90 of the section symbol; the first one, 4, goes to first_long.
    EXPECT_EQ(line.segment_count, 2);
    ASSERT_EQ(line.segments.size(), 2u);
    EXPECT_EQ(line.label, "A");
    EXPECT_EQ(line.start_point, (Vector2{1, 2}));
    EXPECT_EQ(line.end_point, (Vector2{3, 4}));
    // The start and end values come from the 21 groups of the first and the last vertex, just as
    // the two points above come from their coordinates.
    EXPECT_DOUBLE_EQ(line.start_value, 7);
    EXPECT_DOUBLE_EQ(line.end_value, 8);
  }
  // A 40 that isn't a number leaves the default 1.0 in place, unlike the isoline count of a
  // surface, which becomes 0. With no vertices there is no first or last one to take a label from.
  const SectionLine empty = section_line(DxfBuilder().add(100, "AcDbViewSymbol").add(40, "wide"));
  EXPECT_TRUE(empty.segments.empty());
  EXPECT_DOUBLE_EQ(empty.first_real, 1.0);
  EXPECT_EQ(empty.label, "");
}

TEST(SectionLineReaderTest, ForgedVertexCountReservesLittle) {
  // The third count claims two billion vertices; two arrive.
  const SectionLine line = section_line(DxfBuilder()
                                            .add(100, "AcDbSectionSymbol")
                                            .add(90, "0")
                                            .add(90, "0")
                                            .add(90, "2000000000")
                                            .add(10, "1")
                                            .add(10, "2"));
  // The claimed count is stored unchanged and may differ from the number of vertices, so loops
  // must go by the size of segments. Two billion still fits a signed 32-bit integer, so the value
  // arrives intact and really tests the reservation.
  EXPECT_EQ(line.segment_count, 2000000000);
  EXPECT_EQ(line.segments.size(), 2u);
  // Reserving for the claimed count would ask for gigabytes before a single vertex is read. The
  // bound checks capacity because size would look right either way.
  EXPECT_LE(line.segments.capacity(), 1024u);
}

TEST(DrawingViewReaderTest, CornersAndValues) {
  std::optional<Entity> entity = read_one("DRAWINGVIEW",
                                          DxfBuilder()
                                              .add(8, "Border")
                                              .add(100, "AcDbViewBorder")
                                              .add_point(10, 1, 2, 0, true)
                                              .add_point(10, 3, 4, 0, true)
                                              .add_point(10, 5, 6, 0, true)
                                              .add(40, "0.5")
                                              .add(40, "6")
                                              .add(40, "7")
                                              .add(40, "8")
                                              .add(40, "9")
                                              .add(70, "3")
                                              .add(330, "1C"),
                                          EntitySection::Blocks);
  ASSERT_TRUE(entity);
  // The pointer refers into entity, which has to stay alive and unchanged while view is used.
  const DrawingView* view = entity->get_if<DrawingView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string_view(view->common.layer), "Border");
  // Three points with group 10 arrive, and the first two are the corners. The third, (5, 6), must
  // not overwrite either of them.
  EXPECT_EQ(view->first_corner, (Vector2{1, 2}));
  EXPECT_EQ(view->second_corner, (Vector2{3, 4}));
  // The 40 groups are paired in order of arrival: 0.5 and 6 form the first pair, 7 and 8 the base
  // point. The fifth value, 9, must not shift or replace these.
  EXPECT_EQ(view->third_pair, (Vector2{0.5, 6}));
  EXPECT_EQ(view->base_point, (Vector2{7, 8}));
  EXPECT_EQ(view->flags, 3);
  // This 330 follows the AcDbViewBorder marker, so it is a handle of the view and the owner below
  // stays 0.
  EXPECT_EQ(view->first_handle, 0x1Cu);
  EXPECT_EQ(view->common.owner, 0u);
}

}  // namespace surface_section_line_test
}  // namespace korvidan
