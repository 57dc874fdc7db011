// The entity arms of the record conversion: the rules by which a reader's record becomes the
// document's entity (values clamped or mapped, names looked up, side items for the builder).

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace korvidan {
namespace convert_entity_arms_test {

using orvane::testing::entity_writer;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;

// The handles here are the ones the records below refer to. Handles left out on purpose, such as
// 0x31 and 0x99, exercise the fallback names, so check those tests before adding entries.
DwgBuildContext make_context() {
  DwgBuildContext context;
  context.block_names.emplace(0x30, Name("Door"));
  context.text_style_names.emplace(0x40, Name("Notes"));
  context.dim_style_names.emplace(0x50, Name("Metric"));
  return context;
}

// The common data of the entity record 0x200; a vertex or SEQEND names its polyline as `owner`.
EntityCommonSpec common_of(uint64_t owner = 0) {
  EntityCommonSpec spec;
  spec.handle = 0x200;
  // An owner is stored only together with entity mode 0, so both are set at once. With owner 0 the
  // defaults of the spec stay, and the entity names no owner.
  if (owner != 0) {
    spec.entity_mode = 0;
    spec.owner = owner;
  }
  return spec;
}

// The record converted; a class code (below 0) as the entity class numbered 600.
RecordChunkOutput convert(const RecordWriter& writer, InternalTypeCode code,
                          DwgBuildContext context = make_context()) {
  const bool class_entity = code < 0;
  const uint16_t raw_type = class_entity ? 600 : static_cast<uint16_t>(code);
  // The context was taken by value, so registering class 600 changes this copy only and does not
  // leak into another conversion.
  if (class_entity) context.class_codes.emplace(600, code);
  conversion_fixture::OpenedRecord opened = conversion_fixture::open_written(writer, raw_type, 0x200);
  RecordChunkOutput out;
  out.version = writer.version();
  out.model_space_block = 0x1F;
  // The reader's record is moved into the conversion; what remains in opened.record must not be
  // used afterwards.
  convert_record(opened.reader, 0x200, raw_type, code, std::move(opened.record), out, context, {600}, false);
  return out;
}

// Gives the one converted entity if it has kind K, and null when there are none, several, or one
// of another kind. The pointer refers into the output passed in, so that output must outlive it.
template <EntityKind K>
const EntityRecord<kind_index(K)>* only(const RecordChunkOutput& out) {
  return out.entities.size() == 1 ? out.entities[0]->get_if<kind_index(K)>() : nullptr;
}

// The text part of R13/R14 records, every field stored.
void write_r14_text(RecordWriter& w, int16_t horizontal, int16_t vertical) {
  // Text and attribute records of this version share this part, so both tests call it first and
  // then add what is their own. The reader goes by position: the order and the encoding of each
  // write must stay as they are.
  auto& d = w.data();
  d.write_bit_double(0);    // elevation
  d.write_2rd(1, 2);        // insertion
  d.write_2rd(5, 6);        // alignment
  d.write_3bd(0, 0, 1);     // extrusion
  d.write_bit_double(0);    // thickness
  d.write_bit_double(0);    // oblique
  d.write_bit_double(0);    // rotation
  d.write_bit_double(2.5);  // height
  d.write_bit_double(1);    // width factor
  // The stored string is a\Pb\Pc. Its two \P breaks make three lines, the number the attribute
  // test expects as its line count.
  w.text("a\\Pb\\Pc");
  d.write_bit_short(0);  // generation
  d.write_bit_short(horizontal);
  d.write_bit_short(vertical);
}

}  // namespace convert_entity_arms_test

namespace arms_test = convert_entity_arms_test;

// Both alignments are stored, and values beyond the range become 0. Whether there is an alignment
// point is decided by the stored values, before that replacement: horizontal 7 ends as 0 and still
// yields a point, while a stored 0 and 0 yields none.
TEST(ConvertEntityArms, TextAlignments) {
  struct Row {
    int16_t horizontal;
    int16_t vertical;
    uint8_t want_horizontal;
    uint8_t want_vertical;
    bool alignment_point;
    const char* why;
  };
  const Row rows[] = {
      {0, 0, 0, 0, false, "no alignment: no alignment point"},
      {7, 0, 0, 0, true, "an out-of-range value is 0 but still gives the alignment point"},
      {0, 5, 0, 0, true, "vertical 5 is 0"},
      {5, 3, 5, 3, true, "the largest values kept"},
  };
  for (const Row& row : rows) {
    // The version has to match the layout that write_r14_text produces, in which every field is
    // present.
    arms_test::RecordWriter w = arms_test::entity_writer(DwgVersion::AC1014, arms_test::common_of());
    arms_test::write_r14_text(w, row.horizontal, row.vertical);
    w.handle(5, 0x40);
    const RecordChunkOutput out = arms_test::convert(w, 1);
    const Text* text = arms_test::only<EntityKind::Text>(out);
    ASSERT_NE(text, nullptr) << row.why;
    EXPECT_EQ(text->horizontal_alignment, row.want_horizontal) << row.why;
    EXPECT_EQ(text->vertical_alignment, row.want_vertical) << row.why;
    EXPECT_EQ(text->alignment_point.has_value(), row.alignment_point) << row.why;
    EXPECT_EQ(text->style_name, "Notes") << row.why;
  }
}

TEST(ConvertEntityArms, AttributesGoToTheirInsertWithTheirLineCount) {
  // The owner 0x77 is the key under which the converted attribute must be found later.
  arms_test::RecordWriter w = arms_test::entity_writer(DwgVersion::AC1014, arms_test::common_of(0x77));
  arms_test::write_r14_text(w, 0, 0);
  w.text("TAG");
  w.data().write_bit_short(12);    // field length
  // The byte is 9, bits 1 and 8. The constant flag is neither of them, so the check below that it
  // is false shows the bits are read apart.
  w.data().write_raw_char(1 | 8);  // invisible, preset
  w.handle(5, 0x99);               // a style the tables do not know
  const RecordChunkOutput out = arms_test::convert(w, 2);
  // An attribute is not an entity of its own in the output. It waits under its owner's handle
  // until it can be joined to its insert.
  EXPECT_TRUE(out.entities.empty());
  ASSERT_EQ(out.attributes_by_owner.at(0x77).size(), 1u);
  const Attribute& attribute = out.attributes_by_owner.at(0x77)[0].attribute;
  EXPECT_EQ(attribute.tag, "TAG");
  EXPECT_EQ(attribute.line_count, 3);
  EXPECT_TRUE(attribute.invisible);
  EXPECT_TRUE(attribute.preset);
  EXPECT_FALSE(attribute.constant);
  EXPECT_EQ(attribute.style_name, "Standard");
}

// A scale closer to zero than 1e-12 becomes +1e-12, and the sign goes with it: 0 and -1e-13 both
// end there. The limit itself, -3 and NaN pass unchanged. The second row's block 0x31 is not in
// the context, so its name is built from the decimal handle 49.
TEST(ConvertEntityArms, InsertScalesAndBlockNames) {
  struct Row {
    Vector3 scale;
    uint64_t block;
    Vector3 want;
    const char* name;
  };
  const Row rows[] = {
      {{0, -1e-13, 2}, 0x30, {1e-12, 1e-12, 2}, "Door"},
      {{-3, 1e-12, std::nan("")}, 0x31, {-3, 1e-12, std::nan("")}, "*U49"},
  };
  for (const Row& row : rows) {
    arms_test::RecordWriter w = arms_test::entity_writer(DwgVersion::AC1014, arms_test::common_of());
    w.data().write_3bd(1, 2, 3);
    w.data().write_3bd(row.scale.x, row.scale.y, row.scale.z);
    w.handle(5, row.block);
    const RecordChunkOutput out = arms_test::convert(w, 7);
    const Insert* insert = arms_test::only<EntityKind::Insert>(out);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->x_scale, row.want.x);
    EXPECT_EQ(insert->y_scale, row.want.y);
    // NaN never equals itself, so an equality check would fail even for the right result. Both
    // sides are first asked whether they are NaN, and the values are compared only when they are
    // not.
    EXPECT_EQ(std::isnan(insert->z_scale), std::isnan(row.want.z));
    if (!std::isnan(row.want.z)) {
      EXPECT_EQ(insert->z_scale, row.want.z);
    }
    EXPECT_EQ(insert->block_name, row.name);
    EXPECT_FALSE(insert->view_rep_handle.has_value());
  }
}

// An older table claiming 100,000 x 100,000 cells in a few dozen bytes keeps what the record holds,
// and the read says that it left the rest out; a whole grid says nothing.
TEST(ConvertEntityArms, ATableWhoseGridWasCutSaysSo) {
  // Runs the same record twice, with only the claimed counts changed, so the message can be caused
  // by nothing else.
  for (const int32_t claimed : {1, 100000}) {
    arms_test::RecordWriter w = arms_test::entity_writer(DwgVersion::AC1018, arms_test::common_of());
    auto& d = w.data();
    d.write_3bd(1, 2, 0);
    d.write_bits(3, 2);  // unit scale
    d.write_bit_double(0);
    d.write_3bd(0, 0, 1);
    d.write_bit(false);  // no attributes
    w.handle(5, 0x90);
    d.write_bit_short(0);
    d.write_3bd(1, 0, 0);
    d.write_bit_long(claimed);
    d.write_bit_long(claimed);
    // One size for the single column and one for the single row complete the 1 x 1 grid. With
    // 100,000 of each claimed, the record ends long before the sizes do.
    for (int i = 0; i < 2; ++i) d.write_bit_double(2.0);
    w.handle(5, 0x80);
    const RecordChunkOutput out = arms_test::convert(w, type_code::kAcadTable);
    ASSERT_NE(arms_test::only<EntityKind::Table>(out), nullptr) << claimed;
    if (claimed == 1) {
      // The message after << is evaluated only when the check fails, that is, when misread has an
      // element, so front() is not called on an empty vector.
      EXPECT_TRUE(out.misread.empty()) << out.misread.front();
    } else {
      // The whole cut gives one message, not one for each cell or row. The 200 in it is the
      // entity's handle 0x200 in hexadecimal.
      ASSERT_EQ(out.misread.size(), 1u);
      EXPECT_EQ(out.misread[0],
                "Table 200: cells beyond what the record holds or a table keeps were left out");
    }
  }
}

// Code 15 becomes a 2D polyline and code 30 a polygon mesh, each with its own rules. Curve type 7
// becomes 0 for the polyline, while 6 is kept, and the mesh keeps 8. The mesh also loses the flag
// bits 0x08 and 0x40: 0xFF becomes 0xB7, and 0x40 alone becomes 0.
TEST(ConvertEntityArms, OldStylePolylinesWaitForTheirVertices) {
  struct Row {
    InternalTypeCode code;
    int16_t flags;
    int16_t curve_type;
    uint16_t want_flags;
    uint8_t want_curve;
  };
  const Row rows[] = {
      {15, 1, 7, 1, 0},
      {15, 0, 6, 0, 6},
      {30, 0xFF, 8, 0xB7, 8},
      {30, 0x40, 5, 0, 5},
  };
  for (const Row& row : rows) {
    arms_test::RecordWriter w = arms_test::entity_writer(DwgVersion::AC1015, arms_test::common_of());
    w.data().write_bit_short(row.flags);
    w.data().write_bit_short(row.curve_type);
    const RecordChunkOutput out = arms_test::convert(w, row.code);
    // The vertices are records of their own, so the polyline is held back with its handle, the
    // value that its vertices name as their owner.
    EXPECT_TRUE(out.entities.empty());
    ASSERT_EQ(out.pending_polylines.size(), 1u);
    EXPECT_EQ(out.pending_polylines[0].handle, 0x200u);
    const Entity& entity = out.pending_polylines[0].entity;
    if (row.code == 15) {
      const Polyline2D* polyline = entity.get_if<kind_index(EntityKind::Polyline2D)>();
      ASSERT_NE(polyline, nullptr);
      EXPECT_EQ(polyline->flags, row.want_flags);
      EXPECT_EQ(polyline->curve_type, row.want_curve);
    } else {
      const PolygonMesh* mesh = entity.get_if<kind_index(EntityKind::PolygonMesh)>();
      ASSERT_NE(mesh, nullptr);
      EXPECT_EQ(mesh->flags, row.want_flags);
      EXPECT_EQ(mesh->surface_type, row.want_curve);
    }
  }
}

TEST(ConvertEntityArms, VerticesAndSequenceEndsAreKeptByOwner) {
  arms_test::RecordWriter vertex = arms_test::entity_writer(DwgVersion::AC1015, arms_test::common_of(0x120));
  // The flag byte comes before the location. The value 32 is expected back unchanged.
  vertex.data().write_raw_char(32);
  vertex.data().write_3bd(1, 2, 3);
  const RecordChunkOutput vertices = arms_test::convert(vertex, 11);
  ASSERT_EQ(vertices.vertices_by_owner.at(0x120).size(), 1u);
  const auto* v3 = std::get_if<Vertex3DRecord>(&vertices.vertices_by_owner.at(0x120)[0]);
  ASSERT_NE(v3, nullptr);
  EXPECT_EQ(v3->handle, 0x200u);
  EXPECT_EQ(v3->location, (Vector3{1, 2, 3}));
  EXPECT_EQ(v3->flags, 32);

  // The record holds nothing beyond its common data. What is kept is its own handle, 0x200, filed
  // under the polyline 0x120, and no entity is produced.
  const RecordChunkOutput seqend =
      arms_test::convert(arms_test::entity_writer(DwgVersion::AC1015, arms_test::common_of(0x120)), 6);
  EXPECT_TRUE(seqend.entities.empty());
  EXPECT_EQ(seqend.seqend_by_owner.at(0x120), 0x200u);
}

TEST(ConvertEntityArms, LwPolylineFlags) {
  // Each row sets one bit only, 512 for closed and 256 for plinegen, so a result that takes one
  // for the other fails in both rows.
  for (const auto& [flags, closed, plinegen] : {std::tuple{512, true, false}, std::tuple{256, false, true}}) {
    arms_test::RecordWriter w = arms_test::entity_writer(DwgVersion::AC1015, arms_test::common_of());
    w.data().write_bit_short(static_cast<int16_t>(flags));
    const RecordChunkOutput out = arms_test::convert(w, 77);
    const LwPolyline* polyline = arms_test::only<EntityKind::LwPolyline>(out);
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(polyline->closed, closed);
    EXPECT_EQ(polyline->plinegen, plinegen);
  }
}

// A polyline path that claims 100000 boundary objects in a short record: the handles stop where
// the handle stream ends and zero handles are not kept.
TEST(ConvertEntityArms, HatchValuesAndBoundaryObjects) {
  arms_test::RecordWriter w = arms_test::entity_writer(DwgVersion::AC1015, arms_test::common_of());
  auto& d = w.data();
  d.write_bit_double(0);  // elevation
  d.write_3bd(0, 0, 1);
  w.text("SOLID");
  d.write_bit(true);   // solid fill
  d.write_bit(false);  // associative
  d.write_bit_long(2);
  // The first path claims far more boundary objects than there are handles, the second a
  // believable two. Both counts are in the data stream, while the handles themselves are written
  // after everything else.
  for (int32_t count : {100000, 2}) {
    d.write_bit_long(2);  // a polyline path
    d.write_bit(false);   // no bulges
    d.write_bit(true);    // closed
    d.write_bit_long(0);  // no vertices
    d.write_bit_long(count);
  }
  d.write_bit_short(3);  // style
  d.write_bit_short(7);  // pattern type
  d.write_bit_long(0);   // no seed points
  // All paths draw from this one run of handles, in path order. The zero in the middle shows that
  // a null handle is skipped without ending the list.
  for (uint64_t h : {0x41u, 0u, 0x42u}) w.handle(4, h);
  const RecordChunkOutput out = arms_test::convert(w, 78);
  const Hatch* hatch = arms_test::only<EntityKind::Hatch>(out);
  ASSERT_NE(hatch, nullptr);
  EXPECT_EQ(hatch->hatch_style, 0) << "style 3 is normal";
  EXPECT_EQ(hatch->pattern_type, 1) << "pattern type 7 is predefined";
  ASSERT_EQ(hatch->boundary_paths.size(), 2u);
  // The first path reads all three handles and keeps two. Nothing is then left for the second
  // path, so its list is empty although it claims two.
  EXPECT_EQ(hatch->boundary_paths[0].source_handles, (std::vector<Handle>{0x41, 0x42}));
  EXPECT_TRUE(hatch->boundary_paths[1].source_handles.empty());
  // A polyline path is held as a single edge of polyline kind, even when it has no vertices, as
  // here.
  ASSERT_EQ(hatch->boundary_paths[0].edges.size(), 1u);
  EXPECT_EQ(hatch_edge_kind(hatch->boundary_paths[0].edges[0]), HatchEdgeKind::Polyline);
}

// The measurement is the one the record stores: none before R2000, whatever the points.
TEST(ConvertEntityArms, RadialDimensionMeasurement) {
  for (DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015}) {
    arms_test::RecordWriter w = arms_test::entity_writer(version, arms_test::common_of());
    auto& d = w.data();
    d.write_3bd(0, 0, 1);
    d.write_2rd(3, 4);
    d.write_bit_double(0);
    d.write_raw_char(0);
    w.text("");
    d.write_bit_double(0);
    d.write_bit_double(0);
    d.write_3bd(1, 1, 1);
    d.write_bit_double(0);
    // These four fields exist in the record from R2000 on. Writing them for R14 would shift the
    // reader, and the centre and chord point would come out wrong.
    if (version >= DwgVersion::AC1015) {
      d.write_bit_short(12);  // attachment out of range
      d.write_bit_short(1);
      d.write_bit_double(1);
      d.write_bit_double(7.5);  // measurement
    }
    d.write_2rd(0, 0);
    d.write_3bd(0, 0, 0);  // centre
    // The chord point lies 5 from the centre, so a measurement computed from the points would be 5
    // and match neither expected value, 7.5 or 0.
    d.write_3bd(3, 4, 0);  // chord point
    d.write_bit_double(2);
    w.handle(5, 0x50);
    w.handle(5, 0x30);
    const RecordChunkOutput out = arms_test::convert(w, 25);
    const Dimension* dimension = arms_test::only<EntityKind::Dimension>(out);
    ASSERT_NE(dimension, nullptr);
    ASSERT_EQ(dimension->kind(), DimensionKind::Radius);
    EXPECT_EQ(dimension->base().actual_measurement, version >= DwgVersion::AC1015 ? 7.5 : 0.0);
    // Both versions end at 5 for different reasons: R2000 stores 12, which is out of range, and
    // R14 stores no attachment at all.
    EXPECT_EQ(dimension->base().attachment_point, 5);
    EXPECT_EQ(dimension->base().dimension_style_name, "Metric");
    EXPECT_EQ(dimension->base().block_name, "Door");
    EXPECT_EQ(std::get<RadiusDimension>(dimension->record).chord_point, (Vector3{3, 4, 0}));
    EXPECT_EQ(std::get<RadiusDimension>(dimension->record).leader_length, 2.0);
  }
}

// An OLEFRAME keeps its compound file, version and mode (DXF groups 70 and 71).
TEST(ConvertEntityArms, OleFrameKeepsItsData) {
  // The payload must be a real compound file, because the test expects its contents to be parsed.
  // One stream without data under the root is enough.
  CompoundContents contents;
  CompoundStream stream;
  stream.name = "CONTENTS";
  stream.content = RawStream{};
  contents.root.children.push_back(CompoundNode{stream});
  const std::vector<uint8_t> payload = write_compound_file(contents);
  arms_test::RecordWriter w = arms_test::entity_writer(DwgVersion::AC1015, arms_test::common_of());
  w.data().write_bit_short(2);  // version
  w.data().write_bit_short(1);  // mode
  // The length tells the reader how many of the following bytes belong to the file, so it must be
  // the exact payload size.
  w.data().write_bit_long(static_cast<int32_t>(payload.size()));
  w.data().write_raw_bytes(payload);
  const RecordChunkOutput out = arms_test::convert(w, 43);
  const ExtendedEntity* frame = arms_test::only<EntityKind::ExtendedEntity>(out);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->kind, ExtendedEntityKind::OleFrame);
  const OleFrameData* data = std::get_if<OleFrameData>(&frame->data);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->file.contents.has_value());
  // The two values keep the order of the record: the version goes to the first number and the mode
  // to the second.
  EXPECT_EQ(data->first_number, 2);
  EXPECT_EQ(data->second_number, 1);
}

// The conversion rules that replace a value out of range by a default, or read a code as a flag:
// one row per edge case, each converting a reader record with that value.
TEST(ConvertEntityArms, ConversionRules) {
  namespace rd = object_reader;
  const DwgBuildContext context = arms_test::make_context();
  // This helper and the ones after it start from a default reader record, let the row change the
  // values it is about, and call the conversion function directly. No bits are written, so a
  // failure here lies in the conversion rule and not in the reading.
  const auto leader = [&](const std::function<void(rd::LeaderData&)>& set) {
    rd::LeaderData data;
    set(data);
    return leader_from_record(std::move(data), {}, context, DwgFormatClass::R2000, DwgVersion::AC1015);
  };
  const auto multileader = [](const std::function<void(rd::MultiLeaderData&)>& set) {
    rd::MultiLeaderData data;
    set(data);
    // The format class is fixed at R2010Plus; how it affects the settings of a leader line is
    // tested separately below.
    return multileader_from_record(std::move(data), {}, DwgFormatClass::R2010Plus);
  };
  const auto mline = [](int16_t justification) {
    rd::MLineData data;
    data.justification = justification;
    return mline_from_record(std::move(data), {});
  };
  const auto ole2frame = [](uint16_t version) {
    rd::Ole2FrameEntityData data;
    data.version = version;
    return ole2frame_from_record(std::move(data), {});
  };
  struct Row {
    const char* rule;
    // One signed type serves the whole table: numbers, flags and enumerations all convert to it,
    // and a bool arrives as 0 or 1, which is why the yes-or-no rules expect 1 or 0.
    std::function<int64_t()> got;
    int64_t want;
  };
  const Row rows[] = {
      {"LEADER annotation type 5 gives 0",
       [&] { return leader([](auto& d) { d.annotation_type = 5; }).creation_type; }, 0},
      {"LEADER annotation type 3 is kept",
       [&] { return leader([](auto& d) { d.annotation_type = 3; }).creation_type; }, 3},
      {"LEADER path type 1 is a spline", [&] { return leader([](auto& d) { d.path_type = 1; }).spline_path; },
       1},
      {"LEADER path type 2 is straight", [&] { return leader([](auto& d) { d.path_type = 2; }).spline_path; },
       0},
      {"MULTILEADER weight -2 is ByBlock",
       [&] {
         return multileader([](auto& d) { d.leader_line_weight = -2; }).leader_line_weight ==
                LineWeight::by_block();
       },
       1},
      {"MULTILEADER weight 35 is a value",
       [&] { return multileader([](auto& d) { d.leader_line_weight = 35; }).leader_line_weight.value; }, 35},
      {"MULTILEADER left attachment 12 gives 2",
       [&] { return multileader([](auto& d) { d.text_left_attachment = 12; }).text_left_attachment; }, 2},
      {"MULTILEADER left attachment 10 is kept",
       [&] { return multileader([](auto& d) { d.text_left_attachment = 10; }).text_left_attachment; }, 10},
      {"MULTILEADER content type 7 gives 0",
       [&] { return multileader([](auto& d) { d.content_type = 7; }).content_type; }, 0},
      {"MULTILEADER content type 3 is kept",
       [&] { return multileader([](auto& d) { d.content_type = 3; }).content_type; }, 3},
      {"MULTILEADER justification 4 gives 2",
       [&] { return multileader([](auto& d) { d.justification = 4; }).text_attachment_point; }, 2},
      {"MULTILEADER justification 3 is kept",
       [&] { return multileader([](auto& d) { d.justification = 3; }).text_attachment_point; }, 3},
      {"MULTILEADER context: the text's attachment is the alignment read with the text",
       [&] {
         // The alignment is 3 while the attachment type is true, that is 1, so the expected 3 can
         // come only from the alignment.
         return multileader([](auto& d) {
                  d.context.has_text = true;
                  d.context.text_alignment = 3;
                  d.context.attachment_type = true;
                })
             .context.text_attachment;
       },
       3},
      {"MULTILEADER context: alignment 1 gives attachment 1",
       [&] {
         return multileader([](auto& d) {
                  d.context.has_text = true;
                  d.context.text_alignment = 1;
                })
             .context.text_attachment;
       },
       1},
      {"MULTILEADER context: without text content the text's attachment keeps its default",
       [&] { return multileader([](auto& d) { d.context.text_alignment = 1; }).context.text_attachment; }, 2},
      {"MULTILEADER context: without text content the word break keeps its default",
       [&] { return multileader([](auto& d) { d.context.word_break = false; }).context.word_break; }, 1},
      {"MULTILEADER context: the attachment type read as 1 stays 1",
       [&] { return multileader([](auto& d) { d.context.attachment_type = true; }).context.attachment_type; },
       1},
      {"MLINE justification 9 gives 1", [&] { return mline(9).justification; }, 1},
      {"MLINE justification 2 is kept", [&] { return mline(2).justification; }, 2},
      {"OLE2FRAME version 0 gives object type 2", [&] { return ole2frame(0).object_type; }, 2},
      {"OLE2FRAME version 3 is object type 3", [&] { return ole2frame(3).object_type; }, 3},
  };
  // The functions run only here, while the context and the helpers they capture by reference are
  // still alive. EXPECT lets the remaining rows run after a failure.
  for (const Row& row : rows) EXPECT_EQ(row.got(), row.want) << row.rule;
}

// A leader line keeps every break group and, from R2010 on, the settings it stores of its own
// when its flags override the entity's; a line of an older file stores none (its reader copies
// the entity's into it), and one whose flags override nothing stores placeholders: both keep the
// defaults, as their DXF twins do. A block label keeps its width, an arrowhead its default flag.
TEST(ConvertEntityArms, MultiLeaderLinesLabelsAndArrowheadsKeepWhatTheRecordHolds) {
  namespace rd = object_reader;
  rd::MLeaderLine line;
  line.points = {{0, 0, 0}, {10, 5, 0}};
  // Two groups of different size, one break on segment 0 and two on segment 1, so that losing a
  // group, or flattening them into one list, shows.
  line.segment_breaks = {{0, {{{1, 1, 0}, {2, 2, 0}}}},
                         {1, {{{3, 3, 0}, {4, 4, 0}}, {{5, 5, 0}, {6, 6, 0}}}}};
  line.segment_break_group_count = 2;
  // The first group is also held on its own, next to the full list. These two values must agree
  // with entry 0 above, since the checks compare the converted line with that group.
  line.first_group_segment_index = 0;
  line.first_group_breaks = line.segment_breaks[0].breaks;
  line.line_index = 3;
  // From here to the arrowhead handle are six settings that differ from the defaults, so taking
  // them over or ignoring them gives visibly different lines. The flags value 63 has its six low
  // bits set.
  line.leader_type = 2;
  line.color = EntityColor::from_index(1);
  line.linetype_handle = 0x50;
  line.line_weight = LineWeight::of_value(50);
  line.arrowhead_size = 2.5;
  line.arrowhead_handle = 0x51;
  line.override_flags = 63;
  rd::MultiLeaderData data;
  data.context.roots.emplace_back().lines.push_back(line);
  // The width, 4.5, comes before the index, 2, in this record; the checks below read each by its
  // name, so an exchange would be noticed.
  data.block_labels.push_back({0x60, "TAG", 4.5, 2});
  // The second arrowhead has no handle and is not the default. Its index of 1 tells it from the
  // first.
  data.arrowheads = {{true, 0x70, 0}, {false, std::nullopt, 1}};

  const struct {
    DwgFormatClass format_class;
    uint32_t override_flags;
    bool own;
    const char* why;
  } cases[] = {
      {DwgFormatClass::R2004, 63, false, "R2004: the line stores no settings"},
      {DwgFormatClass::R2010Plus, 63, true, "R2010: the line's own settings"},
      {DwgFormatClass::R2010Plus, 0, false, "R2010, overriding nothing: placeholders"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const bool own = c.own;
    // Only the flags change from case to case. The record is passed on without being moved from,
    // so the next case finds the rest of it intact.
    data.context.roots[0].lines[0].override_flags = c.override_flags;
    const MultiLeader leader = multileader_from_record(data, {}, c.format_class);
    ASSERT_EQ(leader.context.roots.size(), 1u);
    ASSERT_EQ(leader.context.roots[0].lines.size(), 1u);
    const MultiLeaderLine& got = leader.context.roots[0].lines[0];
    // The points, the line index and the break groups are expected in each of the three cases:
    // they belong to the line itself and depend neither on the version nor on the override flags.
    EXPECT_EQ(got.vertices, line.points);
    EXPECT_EQ(got.line_index, 3);
    const std::vector<MultiLeaderBreakGroup> groups = {{0, {{{1, 1, 0}, {2, 2, 0}}}},
                                                       {1, {{{3, 3, 0}, {4, 4, 0}}, {{5, 5, 0}, {6, 6, 0}}}}};
    EXPECT_EQ(got.break_groups, groups);
    EXPECT_EQ(got.break_group_count, 2u);
    EXPECT_EQ(got.break_index, 0);
    EXPECT_EQ(got.breaks, groups[0].breaks);
    // A freshly made line supplies the expected defaults, so the test does not repeat their values
    // and follows if they change.
    const MultiLeaderLine defaults;
    EXPECT_EQ(got.leader_type, own ? 2 : defaults.leader_type);
    EXPECT_EQ(got.color, own ? EntityColor::from_index(1) : defaults.color);
    EXPECT_EQ(got.linetype_handle, own ? std::optional<Handle>(0x50) : std::nullopt);
    EXPECT_EQ(got.line_weight, own ? LineWeight::of_value(50) : defaults.line_weight);
    EXPECT_EQ(got.arrow_size, own ? 2.5 : defaults.arrow_size);
    EXPECT_EQ(got.arrowhead_handle, own ? std::optional<Handle>(0x51) : std::nullopt);
    // The R2004 case has 63 in the record and still must give 0. Flags left set would claim
    // overrides that the converted line does not carry.
    EXPECT_EQ(got.override_flags, own ? 63 : 0);
    ASSERT_EQ(leader.block_attributes.size(), 1u);
    // Labels and arrowheads are checked in every case as well, because the settings of a leader
    // line have no bearing on them.
    EXPECT_EQ(leader.block_attributes[0].attribute_definition_handle, 0x60u);
    EXPECT_EQ(leader.block_attributes[0].text, "TAG");
    EXPECT_EQ(leader.block_attributes[0].index, 2);
    EXPECT_EQ(leader.block_attributes[0].width, 4.5);
    ASSERT_EQ(leader.arrowheads.size(), 2u);
    EXPECT_TRUE(leader.arrowheads[0].is_default);
    EXPECT_EQ(leader.arrowheads[0].arrowhead_handle, 0x70u);
    EXPECT_FALSE(leader.arrowheads[1].is_default);
    EXPECT_EQ(leader.arrowheads[1].leader_index, 1);
  }
}

}  // namespace korvidan
