// The post pass (polylines take their vertices and faces, inserts their attributes and SEQEND,
// groups their dictionary names) and the ownership phase (owners and block lists in the drawing's
// order).

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_document.h"
#include "testing/dwg_build_fixture.h"
#include "testing/record_writer.h"

namespace korvidan {
namespace post_pass_test {

using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

EntityCommon with_handle(Handle h) {
  EntityCommon common;
  common.handle = h;
  return common;
}

// Old-style polylines and an insert as the conversion hands them over, by record handle.
void convert_parts(const ObjectReader&, Handle h, uint16_t, InternalTypeCode, ObjectRecordReader&&,
                   RecordChunkOutput& out, const DwgBuildContext&, const KeyedHashSet<uint16_t>&, bool) {
  const auto vertex3d = [&](Handle owner, uint8_t flags) {
    Vertex3DRecord vertex;
    vertex.common = with_handle(h);
    vertex.common.layer = "X";
    vertex.handle = h;
    vertex.location = {static_cast<double>(h), 0, 0};
    vertex.flags = flags;
    out.vertices_by_owner[owner].push_back(vertex);
  };
  switch (h) {
    case 0x50: {
      Polyline2D polyline;
      polyline.common = with_handle(0x50);
      out.pending_polylines.push_back({h, Entity(std::move(polyline))});
      return;
    }
    case 0x51:
    case 0x53: {
      Vertex2DRecord vertex;
      vertex.handle = h;
      vertex.bulge = 0.5;
      vertex.vertex_id = static_cast<int32_t>(h);
      out.vertices_by_owner[0x50].push_back(vertex);
      return;
    }
    case 0x52:
      vertex3d(0x50, 0);  // a 3D vertex under a 2D polyline
      return;
    case 0x54:
    case 0x67:
    case 0x83:
      out.seqend_by_owner[h == 0x54 ? 0x50 : h == 0x67 ? 0x60 : 0x80] = h;
      return;
    case 0x60: {
      PolyfaceMesh mesh;
      mesh.common = with_handle(0);  // a polyline without a handle takes a new one
      out.pending_polylines.push_back({h, Entity(std::move(mesh))});
      return;
    }
    case 0x61:
    case 0x62:
    case 0x63:
    case 0x64:
      vertex3d(0x60, 0xC4);
      return;
    case 0x65:
    case 0x66: {
      FaceRecord face;
      face.common = with_handle(h);
      face.handle = h;
      face.vertex_indices = {1, 2, -3, 0};
      out.vertices_by_owner[0x60].push_back(face);
      return;
    }
    case 0x70: {
      PolygonMesh grid;
      grid.common = with_handle(0x70);
      out.pending_polylines.push_back({h, Entity(std::move(grid))});
      return;
    }
    case 0x71:
      vertex3d(0x70, 9);
      return;
    case 0x80:
    case 0x90: {
      Insert insert("B", {});
      insert.common = with_handle(h);
      out.entities.push_back(make_shared_entity(Entity(std::move(insert))));
      return;
    }
    case 0x81:
    case 0x82: {
      Attribute attribute("T" + std::to_string(h), "v");
      attribute.common = with_handle(h);
      out.attributes_by_owner[0x80].push_back({std::move(attribute)});
      return;
    }
    default:
      return;
  }
}

TEST(PostPass, PolylinesTakeTheirVerticesAndInsertsTheirAttributes) {
  SectionFixture section(DwgVersion::AC1018);
  for (const Handle h : {0x50, 0x51, 0x52, 0x53, 0x54, 0x60, 0x61, 0x62, 0x63, 0x64,
                         0x65, 0x66, 0x67, 0x70, 0x71, 0x80, 0x81, 0x82, 0x83, 0x90})
    section.add_object(h, 500, nullptr);
  const auto built = orvane::testing::build_for_tests(section, nullptr, &convert_parts);
  const Document& doc = built.document;
  // The inserts in handle order, then the polylines in handle order; no vertex, face or SEQEND.
  std::vector<EntityKind> kinds;
  for (const SharedEntity& e : doc.entities) kinds.push_back(e->kind());
  ASSERT_EQ(kinds, (std::vector<EntityKind>{EntityKind::Insert, EntityKind::Insert, EntityKind::Polyline2D,
                                            EntityKind::PolyfaceMesh, EntityKind::PolygonMesh}));

  const auto& polyline = *doc.entities[2]->get_if<kind_index(EntityKind::Polyline2D)>();
  ASSERT_EQ(polyline.vertices.size(), 2u) << "the 3D vertex is dropped";
  EXPECT_EQ(polyline.vertices[1].id, 0x53);
  EXPECT_EQ(polyline.vertices[0].bulge, 0.5);

  const auto& mesh = *doc.entities[3]->get_if<kind_index(EntityKind::PolyfaceMesh)>();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  ASSERT_EQ(mesh.faces.size(), 2u);
  EXPECT_EQ(mesh.vertices[0].flags, 0xC0) << "the value 4 is cleared";
  EXPECT_EQ(mesh.vertices[0].common.layer, "X");
  EXPECT_EQ(mesh.faces[1].vertex_indices, (std::array<int16_t, 4>{1, 2, -3, 0}));
  EXPECT_EQ(mesh.seqend_handle, 0x67u);
  EXPECT_GT(mesh.common.handle, 0x90u) << "a polyline without a handle takes a new one";
  EXPECT_EQ(doc.entity_index.at(mesh.common.handle), 3u);

  const auto& grid = *doc.entities[4]->get_if<kind_index(EntityKind::PolygonMesh)>();
  ASSERT_EQ(grid.vertices.size(), 1u);
  EXPECT_EQ(grid.vertices[0].flags, 9);
  EXPECT_EQ(grid.vertices[0].common.layer, "X") << "a mesh vertex keeps its record's common data";
  EXPECT_EQ(grid.vertices[0].common.handle, 0x71u);

  const auto& insert = *doc.entities[0]->get_if<kind_index(EntityKind::Insert)>();
  ASSERT_EQ(insert.attributes.size(), 2u);
  EXPECT_EQ(insert.attributes[0].tag, "T129");
  EXPECT_EQ(insert.spare_handle, std::optional<Handle>(0x83));
  const auto& bare = *doc.entities[1]->get_if<kind_index(EntityKind::Insert)>();
  EXPECT_TRUE(bare.attributes.empty());
  EXPECT_FALSE(bare.spare_handle.has_value());
}

TEST(PostPass, GroupsTakeTheNameOfTheirDictionaryEntry) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x40, 42, [](RecordWriter& w) {
    orvane::testing::write_dictionary(w, {{"Doors", 0x60}});
  });
  section.add_object(0x41, 42, [](RecordWriter& w) {
    orvane::testing::write_dictionary(w, {{"Walls", 0x61}});
  });
  section.add_object(0x60, 72, nullptr);
  section.add_object(0x61, 72, nullptr);
  const auto built = orvane::testing::build_for_tests(section);
  EXPECT_EQ(built.document.objects.at(0x60).get_if<Group>()->name, "Doors");
  EXPECT_EQ(built.document.objects.at(0x61).get_if<Group>()->name, "Walls");
}

// An old-style polyline or an insert with attributes, of real records: the POLYLINE (or INSERT) 0x50
// and three vertices (ATTRIBs) whose handles (0x51, 0x52, 0x53) run against the owner's order, 0x51
// 0x53 0x52, at x 0, 5 and 10 in that order; for a polyface mesh a face record 0x54 follows them.
// The owner lists what it owns (R2004) or starts the chain of entities (R2000) that says the order;
// the SEQEND is 0x5F. Vertices lie on layer "Tavolo 3".
enum class Order { Owned, Chain, NoLinks };

constexpr uint16_t kInsert = 7;
constexpr uint16_t kAttrib = 2;

// A vertex or an ATTRIB at x after its common part (the vertex at x 5 lies at y 5).
void write_member(RecordWriter& w, uint16_t type, double x) {
  auto& d = w.data();
  if (type == kAttrib) {
    d.write_raw_char(0xFF);  // nothing but the insertion point, the height and the text
    d.write_raw_double(x);
    d.write_raw_double(0);
    d.write_bit_extrusion(0, 0, 1, w.version());
    d.write_bit(true);  // thickness 0
    d.write_raw_double(2.5);
    w.text("v");
    w.text("T");
    d.write_bit_short(0);  // field length
    d.write_raw_char(0);   // flags
    w.handle(5, 0);        // style
    return;
  }
  d.write_raw_char(0);
  d.write_3bd(x, x == 5 ? 5 : 0, 0);
  if (type == 10) {
    d.write_bit_double(0);  // widths, bulge, tangent direction
    d.write_bit_double(0);
    d.write_bit_double(0);
    d.write_bit_double(0);
  }
}

void add_owner_records(SectionFixture& section, uint16_t owner_type, uint16_t member_type, Order order) {
  const DwgVersion version = section.version();
  const bool pface = owner_type == 29;
  const std::vector<Handle> owned =
      pface ? std::vector<Handle>{0x51, 0x53, 0x52, 0x54} : std::vector<Handle>{0x51, 0x53, 0x52};
  section.add_object(0x10, 51, [](RecordWriter& w) { orvane::testing::write_layer(w, {"Tavolo 3"}); });

  orvane::testing::EntityCommonSpec owner_common;
  owner_common.handle = 0x50;
  RecordWriter p = orvane::testing::entity_writer(version, owner_common);
  auto& d = p.data();
  switch (owner_type) {
    case kInsert:  // point, scale (1, 1, 1), rotation, extrusion, has attributes
      d.write_3bd(0, 0, 0);
      d.write_bits(3, 2);
      d.write_bit_double(0);
      d.write_3bd(0, 0, 1);
      d.write_bit(true);
      p.handle(5, 0x1F);  // the block
      break;
    case 15:  // 2D: flags, curve type, widths, thickness, elevation, extrusion
      d.write_bit_short(0);
      d.write_bit_short(0);
      d.write_bit_double(0);
      d.write_bit_double(0);
      d.write_bit(true);
      d.write_bit_double(0);
      d.write_bit_extrusion(0, 0, 1, version);
      break;
    case 16:  // 3D: curve type and closed flags
      d.write_raw_char(0);
      d.write_raw_char(0);
      break;
    case 29:  // polyface: vertex and face counts
      d.write_bit_short(3);
      d.write_bit_short(1);
      break;
    default:  // mesh: flags, curve type, M and N counts and densities
      for (const int16_t v : {16, 0, 3, 1, 0, 0}) d.write_bit_short(v);
      break;
  }
  if (order == Order::Owned) {
    d.write_bit_long(static_cast<int32_t>(owned.size()));
    for (const Handle h : owned) p.handle(3, h);
  } else {
    p.handle(4, 0x51);  // first and last vertex
    p.handle(4, pface ? 0x54 : order == Order::NoLinks ? 0x53 : 0x52);
  }
  p.handle(3, 0x5F);
  section.add_raw(0x50, p.finish(owner_type));

  // The chain of entities after each record: 0x51 -> 0x53 -> 0x52 (-> 0x54) -> the SEQEND.
  const std::map<Handle, Handle> next =
      pface ? std::map<Handle, Handle>{{0x51, 0x53}, {0x53, 0x52}, {0x52, 0x54}, {0x54, 0x5F}}
            : std::map<Handle, Handle>{{0x51, 0x53}, {0x53, 0x52}, {0x52, 0x5F}};
  for (const auto& [h, after] : next) {
    orvane::testing::EntityCommonSpec common;
    common.handle = h;
    common.entity_mode = 0;
    common.owner = 0x50;
    if (order == Order::Chain) common.links = std::pair<uint64_t, uint64_t>{0, after};
    RecordWriter v = orvane::testing::entity_writer(version, common);
    if (h == 0x54) {
      for (const int16_t index : {1, 2, 3, 0}) v.data().write_bit_short(index);
      section.add_raw(h, v.finish(14));
      continue;
    }
    write_member(v, member_type, h == 0x51 ? 0 : h == 0x52 ? 10 : 5);
    section.add_raw(h, v.finish(member_type));
  }
  orvane::testing::EntityCommonSpec seqend;
  seqend.handle = 0x5F;
  seqend.entity_mode = 0;
  seqend.owner = 0x50;
  section.add_raw(0x5F, orvane::testing::entity_writer(version, seqend).finish(6));
}

// The x of the vertices (or attributes) of the one entity of the drawing, in its order.
std::vector<double> member_x(const Entity& entity) {
  std::vector<double> x;
  if (const auto* p2 = entity.get_if<kind_index(EntityKind::Polyline2D)>()) {
    for (const auto& v : p2->vertices) x.push_back(v.location.x);
  } else if (const auto* p3 = entity.get_if<kind_index(EntityKind::Polyline3D)>()) {
    for (const auto& v : p3->vertices) x.push_back(v.location.x);
  } else if (const auto* pface = entity.get_if<kind_index(EntityKind::PolyfaceMesh)>()) {
    for (const auto& v : pface->vertices) x.push_back(v.location.x);
  } else if (const auto* mesh = entity.get_if<kind_index(EntityKind::PolygonMesh)>()) {
    for (const auto& v : mesh->vertices) x.push_back(v.location.x);
  } else if (const auto* insert = entity.get_if<kind_index(EntityKind::Insert)>()) {
    for (const auto& a : insert->attributes) x.push_back(a.insertion_point.x);
  }
  return x;
}

// The vertices of an old-style polyline, and the attributes of an insert, join their owner in the
// order it gives, not in handle order: its list of owned records from R2004, the chain of entities
// from its first record before. A chain without stored links runs through the handles that follow
// each other.
TEST(PostPass, VerticesAndAttributesFollowTheOrderTheirOwnerGives) {
  struct Case {
    const char* why;
    uint16_t owner_type;
    uint16_t member_type;
    DwgVersion version;
    Order order;
    std::vector<double> want_x;
  };
  const std::vector<double> listed = {0, 5, 10};
  const Case cases[] = {
      {"2D, owned list", 15, 10, DwgVersion::AC1018, Order::Owned, listed},
      {"3D, owned list", 16, 11, DwgVersion::AC1018, Order::Owned, listed},
      {"polyface, owned list", 29, 13, DwgVersion::AC1018, Order::Owned, listed},
      {"mesh, owned list", 30, 12, DwgVersion::AC1018, Order::Owned, listed},
      {"insert, owned list", kInsert, kAttrib, DwgVersion::AC1018, Order::Owned, listed},
      {"2D, chain", 15, 10, DwgVersion::AC1015, Order::Chain, listed},
      {"3D, chain", 16, 11, DwgVersion::AC1015, Order::Chain, listed},
      {"polyface, chain", 29, 13, DwgVersion::AC1015, Order::Chain, listed},
      {"mesh, chain", 30, 12, DwgVersion::AC1015, Order::Chain, listed},
      {"insert, chain", kInsert, kAttrib, DwgVersion::AC1015, Order::Chain, listed},
      {"3D, chain of consecutive handles", 16, 11, DwgVersion::AC1015, Order::NoLinks, {0, 10, 5}},
      {"insert, chain of consecutive handles",
       kInsert,
       kAttrib,
       DwgVersion::AC1015,
       Order::NoLinks,
       {0, 10, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SectionFixture section(c.version);
    add_owner_records(section, c.owner_type, c.member_type, c.order);
    const auto built = orvane::testing::build_for_tests(section, nullptr, &convert_record);
    ASSERT_EQ(built.document.entities.size(), 1u);
    const Entity& entity = *built.document.entities[0];
    EXPECT_EQ(member_x(entity), c.want_x);
    if (const auto* p3 = entity.get_if<kind_index(EntityKind::Polyline3D)>()) {
      std::vector<std::string> layers;
      for (const auto& v : p3->vertices) layers.emplace_back(v.layer);
      EXPECT_EQ(layers, std::vector<std::string>(3, "Tavolo 3")) << "each 3D vertex keeps its own layer";
    } else if (const auto* pface = entity.get_if<kind_index(EntityKind::PolyfaceMesh)>()) {
      ASSERT_EQ(pface->faces.size(), 1u);
      EXPECT_EQ(pface->faces[0].common.handle, 0x54u);
      EXPECT_EQ(pface->faces[0].flags, 128);
      EXPECT_EQ(pface->seqend_handle, 0x5Fu);
    } else if (const auto* insert = entity.get_if<kind_index(EntityKind::Insert)>()) {
      ASSERT_EQ(insert->attributes.size(), 3u);
      EXPECT_EQ(insert->attributes[0].common.handle, 0x51u);
      EXPECT_EQ(insert->attributes[1].tag, "T");
      EXPECT_EQ(insert->spare_handle, std::optional<Handle>(0x5F));
    }
    for (const ReaderNote& note : built.result.notes.entries) {
      EXPECT_EQ(note.text.find("kept after the others"), std::string::npos) << note.text;
    }
  }
}

// A vertex or an attribute that its owner does not list (R2004), or that lies off its chain (R2000),
// is kept after the listed ones, and the read says so.
TEST(PostPass, ARecordItsOwnerDoesNotListIsKeptLastWithAWarning) {
  struct Case {
    uint16_t owner_type;
    uint16_t member_type;
    DwgVersion version;
    Order order;
    const char* note;
  };
  const Case cases[] = {
      {16, 11, DwgVersion::AC1018, Order::Owned,
       "POLYLINE 0x50: 1 vertex records are missing from its list of owned records; "
       "they are kept after the others, in handle order"},
      {kInsert, kAttrib, DwgVersion::AC1018, Order::Owned,
       "INSERT 0x50: 1 ATTRIB records are missing from its list of owned records; "
       "they are kept after the others, in handle order"},
      {kInsert, kAttrib, DwgVersion::AC1015, Order::Chain,
       "INSERT 0x50: 1 ATTRIB records lie off its chain of entities; "
       "they are kept after the others, in handle order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    SectionFixture section(c.version);
    add_owner_records(section, c.owner_type, c.member_type, c.order);
    orvane::testing::EntityCommonSpec stray;
    stray.handle = 0x4F;
    stray.entity_mode = 0;
    stray.owner = 0x50;
    RecordWriter v = orvane::testing::entity_writer(c.version, stray);
    write_member(v, c.member_type, 99);
    section.add_raw(0x4F, v.finish(c.member_type));
    const auto built = orvane::testing::build_for_tests(section, nullptr, &convert_record);
    ASSERT_EQ(built.document.entities.size(), 1u);
    EXPECT_EQ(member_x(*built.document.entities[0]), (std::vector<double>{0, 5, 10, 99}));
    bool noted = false;
    for (const ReaderNote& note : built.result.notes.entries) {
      noted = noted || (note.kind == kNoteWarning && note.text == c.note);
    }
    EXPECT_TRUE(noted);
  }
}

SharedEntity line(Handle h, Handle owner, std::optional<uint8_t> mode = std::nullopt) {
  Line record;
  record.common.handle = h;
  record.common.owner = owner;
  record.common.entity_mode = mode;
  return make_shared_entity(Entity(std::move(record)));
}

Document with_blocks(std::initializer_list<std::pair<const char*, Handle>> blocks) {
  Document doc;
  doc.block_records.clear();
  for (const auto& [name, handle] : blocks) {
    BlockRecord record;
    record.name = name;
    record.handle = handle;
    (void)doc.block_records.add(std::move(record));
  }
  doc.header.model_space_block_handle = 0x1F;
  doc.header.paper_space_block_handle = 0x1E;
  return doc;
}

TEST(Ownership, EveryEntityBelongsToABlockRecord) {
  Document doc = with_blocks({{"*Model_Space", 0x1F}, {"*Paper_Space", 0x1E}, {"B", 0x40}});
  doc.entities = {line(0x100, 0, 1), line(0x101, 0x10), line(0x102, 0x40), line(0x103, 0), line(0x104, 0x40)};
  Attribute loose("T", "v");
  loose.common.handle = 0x105;
  loose.common.owner = 0x77;
  doc.entities.push_back(make_shared_entity(Entity(std::move(loose))));
  const KeyedHashMap<Handle, Handle> links = {{0x104, 0x1F}};
  assign_block_ownership(doc, {}, &links, nullptr);
  EXPECT_EQ(doc.block_record("*Paper_Space")->entity_handles, std::vector<Handle>{0x100});
  EXPECT_EQ(doc.block_record("*Model_Space")->entity_handles, (std::vector<Handle>{0x101, 0x103, 0x104}));
  EXPECT_EQ(doc.block_record("B")->entity_handles, std::vector<Handle>{0x102});
  EXPECT_EQ(doc.entities[1]->common().owner, 0x1Fu) << "an owner that is a layer moves to model space";
  EXPECT_EQ(doc.entities[4]->common().owner, 0x1Fu) << "the owner link wins";
  EXPECT_EQ(doc.entities[5]->common().owner, 0x77u) << "attributes are left alone";

  // Without a model-space record such an entity keeps its owner and joins no list.
  Document bare = with_blocks({{"B", 0x40}});
  bare.entities = {line(0x101, 0x10), line(0x100, 0, 1)};
  assign_block_ownership(bare, {}, nullptr, nullptr);
  EXPECT_EQ(bare.entities[0]->common().owner, 0x10u);
  EXPECT_EQ(bare.entities[1]->common().owner, 0x1Fu) << "paper space unknown: model space, even unlisted";
  EXPECT_TRUE(bare.block_record("B")->entity_handles.empty());
}

TEST(Ownership, BlockListsFollowTheDrawingsOrder) {
  Document doc = with_blocks({{"*Model_Space", 0x1F}, {"B", 0x40}});
  doc.entities = {line(0x30, 0x40), line(0x20, 0x40), line(0x10, 0x40),
                  line(0x31, 0x1F), line(0x21, 0x1F), line(0x11, 0x1F)};
  // The block's own list orders its entities (the later of two positions counts, unlisted ones last);
  // model space has none, so its entities follow their record offsets.
  const KeyedHashMap<Handle, std::vector<Handle>> owned = {{0x40, {0x20, 0x10, 0x20}}};
  const KeyedHashMap<Handle, uint64_t> offsets = {{0x31, 300}, {0x21, 100}, {0x11, 200}};
  assign_block_ownership(doc, owned, nullptr, &offsets);
  EXPECT_EQ(doc.block_record("B")->entity_handles, (std::vector<Handle>{0x10, 0x20, 0x30}));
  EXPECT_EQ(doc.block_record("*Model_Space")->entity_handles, (std::vector<Handle>{0x21, 0x11, 0x31}));
  // Without offsets the entity-list order stays.
  assign_block_ownership(doc, owned, nullptr, nullptr);
  EXPECT_EQ(doc.block_record("*Model_Space")->entity_handles, (std::vector<Handle>{0x31, 0x21, 0x11}));
}

// Block records that share a handle: the first takes the entities in the order of the owned list;
// the others are left nothing to order, and so do not walk that list once each.
TEST(Ownership, BlockRecordsThatShareAHandleWalkTheirOwnedListOnce) {
  constexpr Handle kRecords = 5000;
  constexpr Handle kListed = 5000;
  Document doc = with_blocks({{"*Model_Space", 0x1F}});
  for (Handle i = 0; i < kRecords; ++i) {
    BlockRecord record;
    record.name = "B" + std::to_string(i);
    record.handle = 0x40;
    ASSERT_TRUE(doc.block_records.add(std::move(record)));
  }
  doc.entities = {line(0x100, 0x40), line(0x101, 0x40)};
  std::vector<Handle> listed;
  for (Handle i = 0; i < kListed; ++i) listed.push_back(0x1000 + i);
  listed.push_back(0x101);
  listed.push_back(0x100);
  assign_block_ownership(doc, {{0x40, listed}}, nullptr, nullptr);
  EXPECT_EQ(doc.block_record("B0")->entity_handles, (std::vector<Handle>{0x101, 0x100}));
  for (Handle i = 1; i < kRecords; ++i)
    ASSERT_TRUE(doc.block_record("B" + std::to_string(i))->entity_handles.empty());
}

}  // namespace post_pass_test
}  // namespace korvidan
