// The LWPOLYLINE reader and the POLYLINE reader with its VERTEX and SEQEND records.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace polyline_readers_test {

using orvane::testing::DxfBuilder;

// Adds a LINE record to a copy of the groups, so the reader has a following record to stop at, and
// then checks that this record's group 0 can still be read. A reader that consumed it would make
// its caller miss the next entity. A failed read is reported here, and a default LwPolyline goes
// back, so the calling test runs on and fails on its values.
LwPolyline read_lw(const DxfBuilder& groups) {
  DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder(groups).add(0, "LINE"));
  Result<LwPolyline> polyline = read_lwpolyline(reader);
  // gtest evaluates the streamed text only when the expectation fails, so error() is not called on
  // a good result.
  EXPECT_TRUE(polyline) << polyline.error().to_string();
  Result<std::optional<CodePair>> next = reader.next_pair();
  // The order of the three conditions matters: the read succeeded, a pair is there, and only then
  // is the pair looked at.
  EXPECT_TRUE(next && *next && (*next)->is(0, "LINE"));
  return polyline ? std::move(*polyline) : LwPolyline{};
}

// A 10 waits for its 20, and the pair makes the vertex. Of two 10s in a row the later one counts,
// so 1, 2 and 3 give one vertex at (2, 3). The widths, bulge and id that follow go to the vertex
// made last.
TEST(LwPolylineReaderTest, VerticesFromTheirGroups) {
  const LwPolyline p = read_lw(DxfBuilder()
                                   .add(42, "9")  // before the first vertex: lost
                                   .add(90, "5")
                                   .add(10, "1")
                                   .add(10, "2")
                                   .add(20, "3")
                                   .add(40, "0.5")
                                   .add(41, "0.75")
                                   .add(42, "-1")
                                   .add(91, "7")
                                   .add(20, "99")  // no 10 pending: no vertex
                                   .add(10, "4")
                                   .add(20, "5")
                                   .add(91, "9999999999")  // outside 32 bits: ignored
                                   .add(43, "2"));
  // The 90 claims 5 vertices, but only two 10s meet a 20. The check is an ASSERT because the lines
  // below index the list.
  ASSERT_EQ(p.vertices.size(), 2u) << "the count of 90 is not used";
  EXPECT_DOUBLE_EQ(p.vertices[0].location.x, 2);
  EXPECT_DOUBLE_EQ(p.vertices[0].location.y, 3);
  EXPECT_DOUBLE_EQ(p.vertices[0].start_width, 0.5);
  EXPECT_DOUBLE_EQ(p.vertices[0].end_width, 0.75);
  // The 9 that came before any vertex must not show up here.
  EXPECT_DOUBLE_EQ(p.vertices[0].bulge, -1);
  EXPECT_EQ(p.vertices[0].id, 7);
  EXPECT_DOUBLE_EQ(p.vertices[1].location.x, 4);
  EXPECT_DOUBLE_EQ(p.vertices[1].start_width, 0) << "the constant width stays apart";
  EXPECT_DOUBLE_EQ(p.vertices[1].bulge, 0);
  // 9999999999 is above 2147483647, so the id keeps its default of 0 and takes no wrapped value.
  EXPECT_EQ(p.vertices[1].id, 0);
  EXPECT_DOUBLE_EQ(p.constant_width, 2);
}

// The vertex count sizes the list only as far as the record bears it out: a count larger than the
// vertices leaves no room behind, a smaller, negative or unreadable one costs nothing.
TEST(LwPolylineReaderTest, TheVertexCountOnlyReservesRoom) {
  // The counts are text, so that an unreadable one such as "many" can stand beside the numbers.
  const struct {
    const char* count;
    std::size_t vertices;
  } cases[] = {{"2000000000", 1}, {"300", 2}, {"1", 3}, {"-5", 2}, {"many", 2}, {"3", 3}};
  for (const auto& c : cases) {
    DxfBuilder groups;
    groups.add(90, c.count);
    // Vertex i lies at X = i, so with three vertices the last X must be 2. That shows the end of
    // the list is right as well as its length.
    for (std::size_t i = 0; i < c.vertices; ++i) groups.add(10, std::to_string(i)).add(20, "1");
    const LwPolyline p = read_lw(groups);
    // This must stop the test on a mismatch, since back() on an empty vector is undefined.
    ASSERT_EQ(p.vertices.size(), c.vertices) << c.count;
    EXPECT_DOUBLE_EQ(p.vertices.back().location.x, static_cast<double>(c.vertices - 1)) << c.count;
    // Three vertices added to a vector that doubles its room reach a capacity of 4 (1, 2, 4),
    // below the bound of 8. Room reserved for 300 or 2000000000 would exceed it.
    EXPECT_LT(p.vertices.capacity(), 8u) << c.count;
  }
}

// The flags in 70 are bits: 129 is 128 + 1, which sets plinegen and closed together, while 2 sets
// neither.
TEST(LwPolylineReaderTest, FlagsElevationAndExtrusion) {
  const LwPolyline both = read_lw(DxfBuilder().add(70, "129").add(38, "4").add(39, "2"));
  EXPECT_TRUE(both.closed);
  EXPECT_TRUE(both.plinegen);
  EXPECT_DOUBLE_EQ(both.elevation, 4);
  EXPECT_DOUBLE_EQ(both.thickness, 2);
  const LwPolyline neither = read_lw(DxfBuilder().add(70, "2"));
  EXPECT_FALSE(neither.closed);
  EXPECT_FALSE(neither.plinegen);

  // Once 210 or 220 is given, the default normal no longer stands, so the missing 230 counts as 0
  // and not as 1.
  const LwPolyline flat = read_lw(DxfBuilder().add(210, "0").add(220, "0"));
  EXPECT_EQ(flat.normal.z, 0) << "an extrusion without 230 has Z 0";
  // A 230 without 210 and 220 is passed over: the -1 is dropped and Z keeps its default of 1.
  EXPECT_EQ(read_lw(DxfBuilder().add(230, "-1")).normal.z, 1);
}

// POLYLINE header groups, then one VERTEX per entry of `vertex_flags` at (i, i * 2, 0), then SEQEND.
DxfBuilder polyline_groups(int flags, const std::vector<int>& vertex_flags) {
  DxfBuilder b;
  // The header and the SEQEND use layer P and the vertices layer V, so a test can tell when a
  // vertex's layer has leaked into the polyline. The point here belongs to the header and makes no
  // vertex.
  b.add(8, "P").add(66, "1").add_point(10, 0, 0, 0).add_int(70, flags);
  for (std::size_t i = 0; i < vertex_flags.size(); ++i) {
    b.add(0, "VERTEX").add(8, "V").add_point(10, static_cast<double>(i), static_cast<double>(i) * 2, 0);
    b.add_int(70, vertex_flags[i]);
    // A face record has 128 set and 64 clear, and only such a record gets vertex indices. For 132
    // (128 + 4) the masked value is 128, so it counts as a face; for 192 it is 192, a point.
    if ((vertex_flags[i] & 192) == 128) b.add(71, "1").add(72, "-2").add(73, "3");
  }
  b.add(0, "SEQEND").add(8, "P");
  return b;
}

// Does for POLYLINE what read_lw does for LWPOLYLINE, with the LINE added as the record to stop
// at. The reader's notes are handed over when notes_out is given and dropped when it is null.
// After a failed read an empty Polyline2D goes back, so a test should assert the kind before it
// uses get on another one.
Entity read_poly(const DxfBuilder& groups, ReaderNotes* notes_out = nullptr) {
  DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder(groups).add(0, "LINE"));
  ReaderNotes notes;
  Result<Entity> polyline = read_polyline(reader, notes);
  EXPECT_TRUE(polyline) << polyline.error().to_string();
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "LINE"));
  if (notes_out != nullptr) *notes_out = std::move(notes);
  return polyline ? std::move(*polyline) : Entity(Polyline2D{});
}

// Keeps the order of the entries, so a comparison checks the sequence of the notes as well as
// their wording.
std::vector<std::string> note_texts(const ReaderNotes& notes) {
  std::vector<std::string> texts;
  for (const ReaderNote& note : notes.entries) texts.push_back(note.text);
  return texts;
}

// The locations of a polyline's vertices, whatever its kind.
std::vector<Vector3> vertex_locations(const Entity& entity) {
  std::vector<Vector3> locations;
  // The lambda is generic because the four get_if calls give pointers to four different types. A
  // null pointer is skipped, so only the kind that the entity holds adds locations, and an entity
  // of another kind gives an empty list.
  const auto take = [&](const auto* record) {
    if (record != nullptr) {
      for (const auto& v : record->vertices) locations.push_back(v.location);
    }
  };
  take(entity.get_if<kind_index(EntityKind::Polyline2D)>());
  take(entity.get_if<kind_index(EntityKind::Polyline3D)>());
  take(entity.get_if<kind_index(EntityKind::PolygonMesh)>());
  take(entity.get_if<kind_index(EntityKind::PolyfaceMesh)>());
  return locations;
}

// The header flag selects the kind: 16 a polygon mesh, 64 a polyface mesh, 8 a 3D polyline, and
// none of them a 2D polyline. Without such a flag, vertices with polyface flags still make a
// polyface mesh.
TEST(PolylineReaderTest, KindsFromPolylineAndVertexFlags) {
  struct Case {
    const char* what;
    int flags;
    std::vector<int> vertex_flags;
    EntityKind kind;
    std::vector<double> vertex_x;  // the vertices kept, by their X (the VERTEX's position in the list)
    // Compared only for a polyface mesh; for the other kinds the note tells how many face records
    // were lost.
    std::size_t faces;
    std::vector<std::string> notes;
  };
  // Builder and reader tell records apart by the VERTEX flags: 192 is a polyface point and 128
  // without 64 a face. With {128, 192, 128} under a 3D header, positions 0 and 2 are faces, so
  // only X = 1 stays and the note counts 2. 40000 does not fit a signed 16-bit value; cut to 16
  // bits it would still have bit 64 set, so it has to be ignored as a whole.
  const Case cases[] = {
      {"2D polyline", 1, {0, 0, 0}, EntityKind::Polyline2D, {0, 1, 2}, 0, {}},
      {"3D polyline", 8, {32, 32}, EntityKind::Polyline3D, {0, 1}, 0, {}},
      {"polygon mesh keeps its vertices", 16, {64, 64, 64, 64}, EntityKind::PolygonMesh, {0, 1, 2, 3}, 0, {}},
      {"polyface mesh", 64, {192, 192, 192, 128}, EntityKind::PolyfaceMesh, {0, 1, 2}, 1, {}},
      {"polyface vertices without the polyline flag",
       0,
       {192, 192, 128},
       EntityKind::PolyfaceMesh,
       {0, 1},
       1,
       {}},
      {"a 16-bit overflow flag is ignored", 0, {40000}, EntityKind::Polyline2D, {0}, 0, {}},
      {"a mesh keeps the points of polyface vertices and drops the face",
       16,
       {192, 192, 128},
       EntityKind::PolygonMesh,
       {0, 1},
       0,
       {"POLYLINE without handle: 1 face record dropped; a polygon mesh has no faces"}},
      {"a 3D polyline likewise",
       8,
       {128, 192, 128},
       EntityKind::Polyline3D,
       {1},
       0,
       {"POLYLINE without handle: 2 face records dropped; a 3D polyline has no faces"}},
      {"a polyface keeps a vertex without polyface flags in its place",
       64,
       {192, 0, 128},
       EntityKind::PolyfaceMesh,
       {0, 1},
       1,
       {}},
  };
  for (const Case& c : cases) {
    // Adds the case's description to the failures below, which would otherwise not tell which row
    // they belong to.
    SCOPED_TRACE(c.what);
    ReaderNotes notes;
    const Entity entity = read_poly(polyline_groups(c.flags, c.vertex_flags), &notes);
    // The kind has to be right before get is used below. A mismatch ends the whole test, so the
    // rows after it do not run.
    ASSERT_EQ(entity.kind(), c.kind);
    EXPECT_EQ(entity.common().layer, "P");
    std::vector<double> xs;
    for (const Vector3& location : vertex_locations(entity)) xs.push_back(location.x);
    EXPECT_EQ(xs, c.vertex_x);
    if (c.kind == EntityKind::PolyfaceMesh) {
      EXPECT_EQ(entity.get<kind_index(EntityKind::PolyfaceMesh)>().faces.size(), c.faces);
    }
    // The lists must be equal, so a row with no notes also proves that the reader stayed silent.
    EXPECT_EQ(note_texts(notes), c.notes);
  }
}

TEST(PolylineReaderTest, PolygonMeshFields) {
  DxfBuilder groups = polyline_groups(16 | 32 | 8, {64, 64});
  // The mesh groups must stand before the first VERTEX, or they would be read as that vertex's
  // groups. The new builder therefore starts with them and takes the old groups behind.
  groups = DxfBuilder().add(71, "2").add(72, "1").add(73, "6").add(74, "7").add(75, "6").append(groups);
  const Entity entity = read_poly(groups);
  ASSERT_EQ(entity.kind(), EntityKind::PolygonMesh) << "the mesh flag comes before the 3D flag";
  const PolygonMesh& mesh = entity.get<kind_index(EntityKind::PolygonMesh)>();
  EXPECT_EQ(mesh.m_count, 2);
  EXPECT_EQ(mesh.n_count, 1);
  EXPECT_EQ(mesh.m_density, 6);
  EXPECT_EQ(mesh.n_density, 7);
  EXPECT_EQ(mesh.surface_type, 6);
  // The header gave 16 + 32 + 8 = 56, and without the 8 it is 48.
  EXPECT_EQ(mesh.flags, 16 | 32) << "the values 8 and 64 are cleared";
  ASSERT_EQ(mesh.vertices.size(), 2u);
  // polyline_groups puts vertex 1 at (1, 2, 0).
  EXPECT_DOUBLE_EQ(mesh.vertices[1].location.y, 2);
  EXPECT_EQ(mesh.vertices[1].flags, 64);
  EXPECT_EQ(mesh.vertices[1].common.layer, "V") << "a mesh vertex keeps its VERTEX's common data";
}

TEST(PolylineReaderTest, PolyfaceVerticesAndFaces) {
  // The flags are 196 and 132. Masked with 192 they give 192 and 128, so the first is a point and
  // the second a face with the indices 1, -2 and 3.
  DxfBuilder groups = polyline_groups(64, {192 | 4, 128 | 4});
  const Entity entity = read_poly(groups);
  ASSERT_EQ(entity.kind(), EntityKind::PolyfaceMesh);
  const PolyfaceMesh& mesh = entity.get<kind_index(EntityKind::PolyfaceMesh)>();
  ASSERT_EQ(mesh.vertices.size(), 1u);
  EXPECT_EQ(mesh.vertices[0].flags, 192) << "the value 4 is cleared";
  ASSERT_EQ(mesh.faces.size(), 1u);
  EXPECT_EQ(mesh.faces[0].flags, 128) << "the values 4 and 64 are cleared";
  // The sign of -2 is kept as read, and the fourth index, for which there is no group, stays 0.
  EXPECT_EQ(mesh.faces[0].vertex_indices, (std::array<int16_t, 4>{1, -2, 3, 0}));
  EXPECT_EQ(mesh.flags, 64);
  EXPECT_EQ(mesh.normal.z, 1);

  // These two face records have no indices and there is no point at all, yet both are kept as
  // faces. One takes its colour from an index in 62, the other from a true colour in 420.
  const Entity coloured = read_poly(DxfBuilder()
                                        .add(70, "64")
                                        .add(0, "VERTEX")
                                        .add(70, "128")
                                        .add(62, "5")
                                        .add(0, "VERTEX")
                                        .add(70, "128")
                                        .add(420, "255")
                                        .add(0, "SEQEND"));
  const PolyfaceMesh& faces = coloured.get<kind_index(EntityKind::PolyfaceMesh)>();
  ASSERT_EQ(faces.faces.size(), 2u);
  EXPECT_EQ(faces.faces[0].color, EntityColor::from_index(5));
  // 255 is 0x0000FF, so red and green are 0 and blue is 255.
  EXPECT_EQ(faces.faces[1].color, EntityColor::from_rgb(0, 0, 255));
}

// Each vertex and face record of a polyface mesh keeps the common data of its own record, as a DWG
// read keeps them, and the mesh names its SEQEND.
TEST(PolylineReaderTest, PolyfaceRecordsKeepTheirOwnCommonData) {
  // The four records have four handles, 4E4 to 4E7, so a handle stored with the wrong record shows
  // up at once. The face also has a layer of its own that differs from the mesh's.
  const Entity entity = read_poly(DxfBuilder()
                                      .add(5, "4E4")
                                      .add(8, "Tavolo 3")
                                      .add(70, "64")
                                      .add(0, "VERTEX")
                                      .add(5, "4E5")
                                      .add(330, "4E4")
                                      .add(100, "AcDbEntity")
                                      .add(8, "Tavolo 3")
                                      .add(6, "DASHED")
                                      .add(370, "25")
                                      .add_point(10, 1, 2, 3)
                                      .add(70, "192")
                                      .add(0, "VERTEX")
                                      .add(5, "4E6")
                                      .add(330, "4E4")
                                      .add(8, "Faces")
                                      .add(62, "5")
                                      .add(70, "128")
                                      .add(71, "1")
                                      .add(0, "SEQEND")
                                      .add(5, "4E7")
                                      .add(330, "4E4")
                                      .add(8, "Tavolo 3"));
  const PolyfaceMesh& mesh = entity.get<kind_index(EntityKind::PolyfaceMesh)>();
  ASSERT_EQ(mesh.vertices.size(), 1u);
  const EntityCommon& vertex = mesh.vertices[0].common;
  // Handles are hexadecimal text in the groups: "4E5" is 0x4E5.
  EXPECT_EQ(vertex.handle, 0x4E5u);
  EXPECT_EQ(vertex.owner, 0x4E4u);
  EXPECT_EQ(vertex.layer, "Tavolo 3");
  EXPECT_EQ(vertex.linetype, "DASHED");
  EXPECT_EQ(vertex.line_weight, LineWeight::of_value(25));
  ASSERT_EQ(mesh.faces.size(), 1u);
  const PolyfaceFace& face = mesh.faces[0];
  EXPECT_EQ(face.common.handle, 0x4E6u);
  EXPECT_EQ(face.common.owner, 0x4E4u);
  EXPECT_EQ(face.common.layer, "Faces");
  EXPECT_EQ(face.common.color, EntityColor::from_index(5)) << "the record's own colour is the face's";
  EXPECT_EQ(face.color, EntityColor::from_index(5));
  // The 5 of the SEQEND goes to a field of its own; taken as a common group, it would replace the
  // mesh's handle 4E4.
  EXPECT_EQ(mesh.seqend_handle, 0x4E7u);
  EXPECT_EQ(mesh.common.handle, 0x4E4u) << "the records' groups stay theirs";
}

// The header's 40 and 41 are the widths for vertices that give none. The first vertex has a 40 of
// 5 and takes its end width 2 from the header; the second takes both, 1 and 2.
TEST(PolylineReaderTest, Polyline2DWidthsAndCurveType) {
  const Entity entity = read_poly(DxfBuilder()
                                      .add(40, "1")
                                      .add(41, "2")
                                      .add(75, "7")
                                      .add(39, "3")
                                      .add(0, "VERTEX")
                                      .add_point(10, 1, 1, 0)
                                      .add(40, "5")
                                      .add(42, "0.5")
                                      .add(0, "VERTEX")
                                      .add_point(10, 2, 2, 0)
                                      .add(0, "SEQEND"));
  const Polyline2D& p = entity.get<kind_index(EntityKind::Polyline2D)>();
  ASSERT_EQ(p.vertices.size(), 2u);
  EXPECT_DOUBLE_EQ(p.vertices[0].start_width, 5);
  EXPECT_DOUBLE_EQ(p.vertices[0].end_width, 2);
  EXPECT_DOUBLE_EQ(p.vertices[0].bulge, 0.5);
  EXPECT_DOUBLE_EQ(p.vertices[1].start_width, 1);
  EXPECT_DOUBLE_EQ(p.vertices[1].end_width, 2);
  EXPECT_DOUBLE_EQ(p.default_start_width, 0) << "a vertex gave its own width";
  EXPECT_DOUBLE_EQ(p.default_end_width, 0);
  // The 7 in group 75 is not taken as a curve type and gives 0, while the 6 below is kept.
  EXPECT_EQ(p.curve_type, 0);
  EXPECT_DOUBLE_EQ(p.thickness, 3);

  // With no width in the vertex, the header's 40 stays the default of the polyline.
  const Entity plain = read_poly(DxfBuilder().add(40, "1").add(75, "6").add(0, "VERTEX").add(0, "SEQEND"));
  const Polyline2D& q = plain.get<kind_index(EntityKind::Polyline2D)>();
  EXPECT_DOUBLE_EQ(q.default_start_width, 1);
  EXPECT_EQ(q.curve_type, 6);
}

// The flags 9 are 8 + 1, a 3D polyline that is closed. Layer, handle and flags come from the
// VERTEX record itself.
TEST(PolylineReaderTest, Polyline3DVerticesKeepLayerAndHandle) {
  const Entity entity = read_poly(DxfBuilder()
                                      .add(70, "9")
                                      .add(210, "0")
                                      .add(220, "1")
                                      .add(0, "VERTEX")
                                      .add(5, "3A")
                                      .add(8, "VL")
                                      .add_point(10, 1, 2, 3)
                                      .add(70, "32")
                                      .add(0, "SEQEND"));
  const Polyline3D& p = entity.get<kind_index(EntityKind::Polyline3D)>();
  EXPECT_TRUE(p.closed);
  EXPECT_EQ(p.normal.y, 1);
  EXPECT_EQ(p.normal.z, 0) << "210 and 220 without 230 give Z 0";
  ASSERT_EQ(p.vertices.size(), 1u);
  EXPECT_EQ(p.vertices[0].layer, "VL");
  EXPECT_EQ(p.vertices[0].handle, 0x3Au);
  EXPECT_DOUBLE_EQ(p.vertices[0].location.z, 3);
  EXPECT_EQ(p.vertices[0].flags, 32);
}

TEST(PolylineReaderTest, EndsWithoutSeqend) {
  // Straight another record: a polyline without vertices, the record left for the dispatcher.
  const Entity empty = read_poly(DxfBuilder().add(70, "0").add(230, "5"));
  EXPECT_TRUE(empty.get<kind_index(EntityKind::Polyline2D)>().vertices.empty());
  EXPECT_EQ(empty.get<kind_index(EntityKind::Polyline2D)>().normal.z, 1) << "230 alone changes nothing";

  // The end of the input: what was read is the polyline.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(
      DxfBuilder().add(0, "VERTEX").add(10, "1").add(20, "2").add(0, "VERTEX").add(10, "3"));
  // The reader is called directly here, because read_poly would add a LINE and the input would not
  // end inside the polyline.
  ReaderNotes notes;
  Result<Entity> cut = read_polyline(reader, notes);
  ASSERT_TRUE(cut);
  // The second VERTEX has a 10 and no 20 but still counts, unlike in an LWPOLYLINE, where the 20
  // completes the vertex.
  EXPECT_EQ((*cut).get<kind_index(EntityKind::Polyline2D)>().vertices.size(), 2u);
}

TEST(PolylineReaderTest, ADamagedVertexCostsOnlyItself) {
  // The second VERTEX holds a code line that is no number; the groups after it up to the next
  // record go with it.
  const std::string text = DxfBuilder()
                               .add(5, "2F")
                               .add(70, "8")
                               .add(0, "VERTEX")
                               .add_point(10, 1, 1, 0)
                               .add(0, "VERTEX")
                               .add(10, "2")
                               .text() +
                           "x1\n" +
                           DxfBuilder()
                               .add(20, "2")
                               .add(0, "VERTEX")
                               .add_point(10, 3, 3, 0)
                               .add(0, "SEQEND")
                               .add(0, "LINE")
                               .text();
  // The text is joined by hand, since the builder takes its codes as numbers and cannot write x1.
  // That line has no value line behind it, so the pairs after it line up again once it is passed.
  DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
  ReaderNotes notes;
  Result<Entity> polyline = read_polyline(reader, notes);
  ASSERT_TRUE(polyline) << polyline.error().to_string();
  // The vertex at 2 is gone, and its neighbours on both sides are intact and in order.
  EXPECT_EQ(vertex_locations(*polyline), (std::vector<Vector3>{{1, 1, 0}, {3, 3, 0}}));
  ASSERT_EQ(notes.entries.size(), 1u);
  // rfind with position 0 tests only the start of the text, so the rest of the message may change.
  // The 17 follows from two lines a group: 2F, 70, VERTEX, three for the point, VERTEX and the 10
  // make 8 groups or 16 lines, and x1 is the next.
  EXPECT_EQ(
      notes.entries[0].text.rfind("POLYLINE 2F: VERTEX skipped: Parse error: Invalid DXF code at line 17", 0),
      0u)
      << notes.entries[0].text;
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "LINE")) << "the SEQEND was taken, the next record left";
}

}  // namespace polyline_readers_test
}  // namespace korvidan
