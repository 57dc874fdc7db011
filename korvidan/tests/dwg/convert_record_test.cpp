// The frame of a record's conversion: entity or object, symbol-table records, the entity common
// part, the class-name dispatch of class entities, unknown entities and class numbers that have no
// internal code.

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace korvidan {
namespace convert_record_test {

using orvane::testing::EntityCommonSpec;
using orvane::testing::ObjectCommonSpec;
using orvane::testing::RecordWriter;

// These stand for the block records of the two spaces. convert() puts them in the output before
// converting, so an entity whose mode stores no owner can take one from there; the tests compare
// owners against the same constants.
constexpr Handle kModelSpace = 0x1F;
constexpr Handle kPaperSpace = 0x1B;

// A context with two layers, a linetype and the classes the tests route by name.
DwgBuildContext make_context() {
  // The handles left out matter as much as those put in: 0x99 and 0 name no layer and 0x15 names
  // no linetype, and the common-part test relies on those lookups failing. Registering any of them
  // here would change what its rows expect.
  DwgBuildContext context;
  context.layer_names.emplace(0x10, Name("0"));
  context.layer_names.emplace(0x11, Name("Walls"));
  context.linetype_names.emplace(0x14, Name("DASHED"));
  // Class numbers are signed 16-bit here while raw record types are unsigned, so 65510 is stored
  // as -26 and 40000 as -25536. The converter has to bring both forms to the same key to find
  // these names. Class 529 has an empty DXF name on purpose, to reach the name built from the
  // number.
  const struct {
    int16_t number;
    const char* dxf;
    const char* program;
  } classes[] = {
      {520, "MYOBJECT", "AcDbMyObject"},
      {521, "VIEWBORDER", "AcDbViewBorder"},
      {522, "LAYOUTPRINTCONFIG", "CAcLayoutPrintConfig"},
      {523, "MCSFORMAT", "mcsDbObjectFormat"},
      {524, "WALL", "PtDbWall"},
      {525, "XYGRIPENTITY", "AcDbBlockXYGripEntity"},
      {526, "NOTAGRIP", "AcDbBlockFlipGripEntity"},
      {527, "SECTIONSYMBOL", "AcDbSectionSymbol"},
      {528, "FANCYENTITY", "AcDbFancyEntity"},
      {529, "", "AcDbNamelessEntity"},
      {static_cast<int16_t>(65510), "NOT_A_CLOUD", "AcDbNotACloud"},
      {static_cast<int16_t>(40000), "HIGH_NUMBER", "AcDbHighNumber"},
  };
  // The table gives names and no internal codes. A test that needs a class mapped to a code adds
  // the entry to class_codes itself, as the 530 and 531 rows of EntityOrObject do.
  for (const auto& c : classes) add_class_names(context, c.number, c.dxf, c.program);
  return context;
}

struct Converted {
  RecordChunkOutput out;
};

// Runs one written record through convert_record and returns what it produced. The raw type and
// the internal code are separate arguments because they differ for mapped classes: raw type 530
// goes in with code -1. With the default empty set, no class number counts as an entity class.
RecordChunkOutput convert(const RecordWriter& writer, uint16_t raw_type, InternalTypeCode code,
                          const DwgBuildContext& context, const KeyedHashSet<uint16_t>& entity_classes = {}) {
  // The handle 0x200 must agree with the one the record builders write into the common part and
  // with the one passed to convert_record below. Tests then look objects up under it.
  conversion_fixture::OpenedRecord opened = conversion_fixture::open_written(writer, raw_type, 0x200);
  RecordChunkOutput out;
  // Version and space blocks are set before the call because the conversion gets the output object
  // as its place to read them from as well as to write to.
  out.version = writer.version();
  out.model_space_block = kModelSpace;
  out.paper_space_block = kPaperSpace;
  convert_record(opened.reader, 0x200, raw_type, code, std::move(opened.record), out, context, entity_classes,
                 false);
  return out;
}

// Writes the common part and hands the writer back still open, so a test can append the fields of
// its own class after it. The spec is copied so that its handle can be forced to 0x200 whatever
// the caller set.
RecordWriter entity_record(DwgVersion version, const EntityCommonSpec& spec = {}) {
  RecordWriter writer(version);
  EntityCommonSpec with_handle = spec;
  with_handle.handle = 0x200;
  write_entity_common(writer, with_handle);
  return writer;
}

// The object counterpart of entity_record: the common part of an object has its own layout, so a
// record expected to take the object route has to be built here.
RecordWriter object_record(DwgVersion version) {
  RecordWriter writer(version);
  ObjectCommonSpec spec;
  spec.handle = 0x200;
  spec.owner = 0x30;
  write_object_common(writer, spec);
  return writer;
}

// The reference points into the output passed in, so a caller that keeps it must hold the output
// in a variable that lives as long.
const EntityCommon& only_common(const RecordChunkOutput& out) {
  return out.entities.at(0)->common();
}

}  // namespace convert_record_test

using convert_record_test::EntityCommonSpec;
using convert_record_test::RecordWriter;

TEST(ConvertRecord, EntityOrObject) {
  // Nothing means that the record lands in neither list, which is a different result from an
  // unknown entity or an unknown object: those are still stored.
  enum class Want { Nothing, Entity, Object };
  struct Row {
    uint16_t raw_type;
    // For a mapped row this is the internal code of the class; for the others it repeats the raw
    // type, cast where the number does not fit a signed 16-bit value.
    InternalTypeCode code;
    bool entity_class;
    bool mapped;
    Want want;
    const char* why;
  };
  const Row rows[] = {
      {48, 48, false, false, Want::Nothing, "a table control object is left to the table pass"},
      {60, 60, false, false, Want::Nothing, "a table record is left to the table pass"},
      {71, 71, false, false, Want::Nothing, "the last table code"},
      {5, 5, false, false, Want::Entity, "a fixed entity code"},
      {498, 498, false, false, Want::Entity, "the proxy entity"},
      {530, -1, false, true, Want::Entity, "a class mapped to a class-entity code"},
      {531, 42, false, true, Want::Object, "a class mapped to an object code"},
      {520, 520, false, false, Want::Object, "a class number outside the entity-class set"},
      {520, 520, true, false, Want::Entity, "a class number in the entity-class set"},
      {65510, static_cast<InternalTypeCode>(65510), false, false, Want::Object,
       "a class number that reads like a class-entity code but has none is an object unless flagged"},
      {65510, static_cast<InternalTypeCode>(65510), true, false, Want::Entity,
       "the same number flagged as an entity"},
      {40000, static_cast<InternalTypeCode>(40000), true, false, Want::Entity,
       "a class number negative as signed 16-bit is an entity when flagged"},
      {40000, static_cast<InternalTypeCode>(40000), false, false, Want::Object, "and an object otherwise"},
  };
  for (const Row& row : rows) {
    DwgBuildContext context = convert_record_test::make_context();
    // The code map is keyed by the signed number and the entity-class set by the unsigned one,
    // hence the cast here and none on the insert below.
    if (row.mapped) context.class_codes.emplace(static_cast<int16_t>(row.raw_type), row.code);
    KeyedHashSet<uint16_t> entity_classes;
    if (row.entity_class) entity_classes.insert(row.raw_type);
    // The common part written has to suit the route the row expects, since entity and object
    // records begin differently. Rows that expect nothing use the object form.
    const bool write_entity = row.want == Want::Entity;
    const RecordWriter writer = write_entity ? convert_record_test::entity_record(DwgVersion::AC1018)
                                             : convert_record_test::object_record(DwgVersion::AC1018);
    const RecordChunkOutput out =
        convert_record_test::convert(writer, row.raw_type, row.code, context, entity_classes);
    // Both counts are checked on every row, so a record stored as an entity and as an object at
    // once fails too.
    EXPECT_EQ(out.entities.size(), row.want == Want::Entity ? 1u : 0u) << row.why;
    EXPECT_EQ(out.objects.size(), row.want == Want::Object ? 1u : 0u) << row.why;
    // A record left to the table pass must leave no side data behind either, or its reactors and
    // dictionaries would be delivered without the record they belong to.
    if (row.want == Want::Nothing) {
      EXPECT_TRUE(out.extended_data.empty() && out.reactors.empty() && out.extension_dictionaries.empty())
          << row.why;
    }
  }
}

TEST(ConvertRecord, RawClassNumbersGoByTheirClassName) {
  const DwgBuildContext context = convert_record_test::make_context();
  // Class number 65510 without a code is not a point cloud: it keeps its own class's name.
  const RecordChunkOutput entity =
      convert_record_test::convert(convert_record_test::entity_record(DwgVersion::AC1018), 65510,
                                   static_cast<InternalTypeCode>(65510), context, {65510});
  ASSERT_EQ(entity.entities.size(), 1u);
  const UnknownEntity* unknown = entity.entities[0]->get_if<kind_index(EntityKind::UnknownEntity)>();
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->class_name, "NOT_A_CLOUD");
  // The cast compares the low 16 bits, so the check holds whether the number is kept as 65510 or
  // as its signed form -26.
  EXPECT_EQ(static_cast<uint16_t>(unknown->dwg_type), 65510);

  const RecordChunkOutput object =
      convert_record_test::convert(convert_record_test::object_record(DwgVersion::AC1018), 65510,
                                   static_cast<InternalTypeCode>(65510), context);
  ASSERT_EQ(object.objects.size(), 1u);
  // Objects are looked up by handle, while entities are taken by position.
  const UnknownObject* unknown_object = object.objects.at(0x200).get_if<UnknownObject>();
  ASSERT_NE(unknown_object, nullptr);
  EXPECT_EQ(unknown_object->name, "NOT_A_CLOUD");
}

TEST(ConvertRecord, EntityCommonPart) {
  struct Row {
    EntityCommonSpec spec;
    Handle owner;
    const char* layer;
    const char* linetype;
    // Holds a value just for linetype flags 3, where the record names a linetype by handle; flags
    // 0, 1 and 2 decide the name without one.
    std::optional<Handle> linetype_handle;
    const char* why;
  };
  const auto spec = [](uint8_t mode, uint64_t owner, uint64_t layer, uint8_t linetype_flags,
                       uint64_t linetype) {
    EntityCommonSpec s;
    s.entity_mode = mode;
    s.owner = owner;
    s.layer = layer;
    s.linetype_flags = linetype_flags;
    s.linetype = linetype;
    return s;
  };
  // Modes 1 and 2 are written with owner 0, so the expected owner can come only from the space
  // blocks of the output. In the last row handle 0x15 has no name, yet the handle itself is kept:
  // the name is empty but the reference is not lost.
  const Row rows[] = {
      {spec(0, 0x40, 0x11, 0, 0), 0x40, "Walls", "", std::nullopt, "mode 0 keeps the owner read; by layer"},
      {spec(1, 0, 0x11, 1, 0), convert_record_test::kPaperSpace, "Walls", "ByBlock", std::nullopt,
       "mode 1 is owned by paper space"},
      {spec(2, 0, 0x99, 2, 0), convert_record_test::kModelSpace, "0", "Continuous", std::nullopt,
       "mode 2 is owned by model space; an unknown layer is 0"},
      {spec(2, 0, 0, 3, 0x14), convert_record_test::kModelSpace, "0", "DASHED", 0x14, "a linetype by handle"},
      {spec(2, 0, 0x11, 3, 0x15), convert_record_test::kModelSpace, "Walls", "", 0x15,
       "an unknown linetype handle gives the empty name"},
  };
  // The records stop after the common part, with no fields of their own type. An entity is still
  // expected from them, which is enough to check the common members.
  for (const Row& row : rows) {
    const RecordChunkOutput out =
        convert_record_test::convert(convert_record_test::entity_record(DwgVersion::AC1018, row.spec), 5, 5,
                                     convert_record_test::make_context());
    ASSERT_EQ(out.entities.size(), 1u) << row.why;
    const EntityCommon& common = convert_record_test::only_common(out);
    EXPECT_EQ(common.handle, 0x200u) << row.why;
    EXPECT_EQ(common.owner, row.owner) << row.why;
    EXPECT_EQ(common.entity_mode, row.spec.entity_mode) << row.why;
    EXPECT_EQ(common.layer, row.layer) << row.why;
    EXPECT_EQ(common.linetype, row.linetype) << row.why;
    EXPECT_EQ(common.linetype_handle(), row.linetype_handle) << row.why;
  }
}

TEST(ConvertRecord, LineWeightByte) {
  struct Row {
    uint8_t code;
    LineWeight want;
  };
  // The rows sit at the edges of the ranges: 0 to 23 pick a weight from a table (5 gives 18, 23
  // gives 211), 28 and 29 both mean by layer, 30 means by block. Codes with no meaning of their
  // own, such as 24, 31 or 200, fall back to the default weight instead of failing.
  const Row rows[] = {
      {0, LineWeight::of_value(0)},       {5, LineWeight::of_value(18)},
      {23, LineWeight::of_value(211)},    {24, LineWeight::default_weight()},
      {26, LineWeight::default_weight()}, {28, LineWeight::by_layer()},
      {29, LineWeight::by_layer()},       {30, LineWeight::by_block()},
      {31, LineWeight::default_weight()}, {200, LineWeight::default_weight()},
  };
  for (const Row& row : rows) {
    EntityCommonSpec spec;
    spec.line_weight = row.code;
    const RecordChunkOutput out =
        convert_record_test::convert(convert_record_test::entity_record(DwgVersion::AC1018, spec), 5, 5,
                                     convert_record_test::make_context());
    // The code is widened to int for the failure message, as a uint8_t would be printed as a
    // character.
    EXPECT_EQ(convert_record_test::only_common(out).line_weight, row.want) << int(row.code);
  }
}

TEST(ConvertRecord, RareCommonMembersAreCarried) {
  EntityCommonSpec spec;
  spec.reactors = {0x51, 0x52};
  spec.xdictionary = 0x53;
  // One block of extended data: the application handle 0x12 and its three raw bytes. It is
  // expected back undecoded, still tied to the handle and not to an application name.
  spec.extended_data = {{0x12, {1, 2, 3}}};
  spec.graphics = std::vector<uint8_t>{9, 9};
  spec.invisible = 1;
  const RecordChunkOutput out =
      convert_record_test::convert(convert_record_test::entity_record(DwgVersion::AC1018, spec), 5, 5,
                                   convert_record_test::make_context());
  const EntityCommon& common = convert_record_test::only_common(out);
  EXPECT_EQ(common.reactors(), (std::vector<Handle>{0x51, 0x52}));
  EXPECT_EQ(common.xdictionary(), Handle{0x53});
  ASSERT_EQ(common.raw_extended_data().size(), 1u);
  EXPECT_EQ(common.raw_extended_data()[0].application_handle, 0x12u);
  EXPECT_EQ(common.graphics_data(), (std::vector<uint8_t>{9, 9}));
  EXPECT_TRUE(common.invisible);
}

// A record of an entity class that a dictionary owns is kept as an object, as its DXF twin keeps it;
// owned by a block record it is an entity.
TEST(ConvertRecord, EntityClassRecordsOwnedByNoBlockRecordAreObjects) {
  DwgBuildContext context = convert_record_test::make_context();
  // Registering the model space block is what makes it a block record to the converter. Handle
  // 0x77 stays unregistered, so the two passes differ in nothing but whether the owner is a known
  // block.
  context.block_names.emplace(convert_record_test::kModelSpace, Name("*Model_Space"));
  for (const Handle owner : {Handle{0x77}, convert_record_test::kModelSpace}) {
    SCOPED_TRACE(owner);
    EntityCommonSpec spec;
    // Mode 0 is needed because it is the mode that takes the owner from the record; modes 1 and 2
    // would replace it with a space block.
    spec.entity_mode = 0;
    spec.owner = owner;
    RecordWriter writer = convert_record_test::entity_record(DwgVersion::AC1018, spec);
    // These are the two numbers class 522 has after the common part, the same pair as in
    // ClassEntitiesByProgramName. They are written for both owners, so the body cannot account for
    // the different results.
    writer.data().write_bit_short(3);
    writer.data().write_bit_short(4);
    const RecordChunkOutput out = convert_record_test::convert(writer, 522, 522, context, {522});
    if (owner == convert_record_test::kModelSpace) {
      ASSERT_EQ(out.entities.size(), 1u);
      EXPECT_TRUE(out.objects.empty());
      continue;
    }
    EXPECT_TRUE(out.entities.empty());
    ASSERT_TRUE(out.objects.contains(0x200));
    const UnknownObject* object = out.objects.at(0x200).get_if<UnknownObject>();
    ASSERT_NE(object, nullptr);
    // The object carries the DXF name of the class, not its program name CAcLayoutPrintConfig.
    EXPECT_EQ(object->name, "LAYOUTPRINTCONFIG");
    EXPECT_EQ(object->owner, 0x77u);
  }
}

TEST(ConvertRecord, ClassEntitiesByProgramName) {
  const DwgBuildContext context = convert_record_test::make_context();
  // Every class used below is flagged as an entity and none has an internal code, so the names of
  // the class alone choose the result.
  const KeyedHashSet<uint16_t> entity_classes = {521, 522, 523, 524, 525, 526, 527, 528, 529};
  // Writes the common part, lets the callback append the class's own fields, then converts. The
  // callback must write them in the order the converter reads them.
  const auto convert_class = [&](uint16_t number, auto&& fields) {
    RecordWriter writer = convert_record_test::entity_record(DwgVersion::AC1018);
    fields(writer);
    return convert_record_test::convert(writer, number, static_cast<InternalTypeCode>(number), context,
                                        entity_classes);
  };

  const RecordChunkOutput view = convert_class(521, [](RecordWriter& w) {
    w.handle(5, 0x61);
    w.handle(4, 0x62);
    w.data().write_bit_short(7);
    // The eight values fill four pairs in the order written: (1,2) and (3,4) are corners, (5,6)
    // the third pair and (7,8) the base point. Distinct values make a swap of any two pairs show
    // up.
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}) w.data().write_raw_double(v);
  });
  ASSERT_EQ(view.entities.size(), 1u);
  const DrawingView* drawing_view = view.entities[0]->get_if<kind_index(EntityKind::DrawingView)>();
  ASSERT_NE(drawing_view, nullptr);
  EXPECT_EQ(drawing_view->first_handle, 0x61u);
  EXPECT_EQ(drawing_view->second_handle, 0x62u);
  EXPECT_EQ(drawing_view->flags, 7);
  EXPECT_EQ(drawing_view->first_corner, (Vector2{1, 2}));
  EXPECT_EQ(drawing_view->second_corner, (Vector2{3, 4}));
  EXPECT_EQ(drawing_view->third_pair, (Vector2{5, 6})) << "the third pair read";
  EXPECT_EQ(drawing_view->base_point, (Vector2{7, 8})) << "the fourth pair read";

  const RecordChunkOutput print = convert_class(522, [](RecordWriter& w) {
    w.data().write_bit_short(3);
    w.data().write_bit_short(4);
  });
  const ExtendedEntity* config = print.entities.at(0)->get_if<kind_index(EntityKind::ExtendedEntity)>();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->kind, ExtendedEntityKind::LayoutPrintConfig);
  EXPECT_EQ(std::get<LayoutPrintConfigData>(config->data).second_number, 4);

  // Nothing is written past the common part here, yet the kept record bytes must not be empty. The
  // version is kept with them because the bit layout of a record depends on it.
  const RecordChunkOutput format = convert_class(523, [](RecordWriter&) {});
  const ExtendedEntity* format_entity =
      format.entities.at(0)->get_if<kind_index(EntityKind::ExtendedEntity)>();
  ASSERT_NE(format_entity, nullptr);
  EXPECT_EQ(format_entity->kind, ExtendedEntityKind::Format);
  const FormatData& format_data = std::get<FormatData>(format_entity->data);
  ASSERT_TRUE(format_data.dwg_record.has_value());
  EXPECT_FALSE(format_data.dwg_record->bytes.empty());
  EXPECT_EQ(format_data.dwg_record->version, static_cast<uint8_t>(DwgVersion::AC1018));

  // A class kept as raw payload: one byte of data and two handles, each written with a reference
  // code as its first argument.
  const RecordChunkOutput wall = convert_class(524, [](RecordWriter& w) {
    w.data().write_raw_char(0xAB);
    w.handle(5, 0x70);
    w.handle(3, 0x71);
  });
  const ExtendedEntity* wall_entity = wall.entities.at(0)->get_if<kind_index(EntityKind::ExtendedEntity)>();
  ASSERT_NE(wall_entity, nullptr);
  EXPECT_EQ(wall_entity->kind, ExtendedEntityKind::RawPayload);
  const RawPayloadData& raw = std::get<RawPayloadData>(wall_entity->data);
  EXPECT_EQ(raw.dxf_name, "WALL");
  EXPECT_EQ(raw.class_name, "PtDbWall");
  // One raw char makes 8 bits. The count takes in neither the common part nor the two handles,
  // which are listed apart as references.
  EXPECT_EQ(raw.payload.data.bit_count, 8u);
  ASSERT_EQ(raw.payload.data.chunks.size(), 1u);
  EXPECT_EQ(raw.payload.data.chunks[0].bytes, (std::vector<uint8_t>{0xAB}));
  // The second member is one less than the written reference code: 5 becomes 4 and 3 becomes 2.
  // The order of the handles is kept.
  EXPECT_EQ(raw.payload.references, (std::vector<ProxyObjectReference>{{0x70, 4}, {0x71, 2}}));

  const RecordChunkOutput grip = convert_class(525, [](RecordWriter&) {});
  ASSERT_EQ(grip.entities.size(), 1u);
  EXPECT_EQ(grip.entities[0]->get_if<kind_index(EntityKind::ExtendedEntity)>()->kind,
            ExtendedEntityKind::XyGripEntity);
  // No unknown entity takes its place, unlike class 528 further down, whose names match no known
  // class.
  EXPECT_TRUE(convert_class(526, [](RecordWriter&) {}).entities.empty())
      << "a grip class whose DXF name is not a grip name is dropped";

  const RecordChunkOutput section = convert_class(527, [](RecordWriter& w) {
    w.data().write_bit_short(1);
    w.handle(5, 0x80);
    w.data().write_bit_double(2.5);
    w.handle(5, 0x81);
    w.data().write_bit_short(0);
    w.data().write_bit_short(0);
    w.data().write_bit_long(0);
    w.data().write_bit_long(0);
    w.data().write_bit_long(-1);  // a vertex count below 0: the default SECTIONLINE
  });
  const SectionLine* line = section.entities.at(0)->get_if<kind_index(EntityKind::SectionLine)>();
  ASSERT_NE(line, nullptr);
  // Handle 0x80 was written and comes before the vertex count, so a 0 here shows that fields
  // already read are thrown away once the count turns out to be negative.
  EXPECT_EQ(line->first_handle, 0u) << "the default record";
  EXPECT_EQ(line->common.handle, 0x200u) << "with the record's common part";

  const RecordChunkOutput fancy = convert_class(528, [](RecordWriter&) {});
  const UnknownEntity* unknown = fancy.entities.at(0)->get_if<kind_index(EntityKind::UnknownEntity)>();
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->class_name, "FANCYENTITY");
  const RecordChunkOutput fancy_too = convert_class(528, [](RecordWriter&) {});
  // Pointers are compared, not text: two separate conversions with the same context must refer to
  // one stored string, where equal copies would fail.
  EXPECT_EQ(unknown->class_name.data(),
            fancy_too.entities.at(0)->get_if<kind_index(EntityKind::UnknownEntity)>()->class_name.data())
      << "the records of one class share its name";
  ASSERT_TRUE(unknown->raw_data.has_value());
  EXPECT_EQ(unknown->dwg_version, static_cast<uint8_t>(DwgVersion::AC1018));

  // With an empty DXF name the name is made from the class number; the program name
  // AcDbNamelessEntity is not used in its place.
  const RecordChunkOutput nameless = convert_class(529, [](RecordWriter&) {});
  EXPECT_EQ(nameless.entities.at(0)->get_if<kind_index(EntityKind::UnknownEntity)>()->class_name,
            "DWG_TYPE_529");
}

TEST(ConvertRecord, SectionSymbolVertices) {
  const DwgBuildContext context = convert_record_test::make_context();
  RecordWriter w = convert_record_test::entity_record(DwgVersion::AC1018);
  w.data().write_bit_short(1);
  w.handle(5, 0x80);
  w.data().write_bit_double(2.5);
  w.handle(5, 0x81);
  w.data().write_bit_short(2);
  w.data().write_bit_short(3);
  w.data().write_bit_long(4);
  w.data().write_bit_long(5);
  // The vertex count comes last of the leading fields and must match the number of loop passes
  // below, since the reader takes that many vertices from the data.
  w.data().write_bit_long(2);
  // The values depend on v so that first and last vertex can be told apart: v = 0 gives point
  // (1,2) and value 100, v = 1 gives (11,12) and 101.
  for (int v = 0; v < 2; ++v) {
    w.data().write_bit_double(10 * v + 1);
    w.data().write_bit_double(10 * v + 2);
    w.data().write_bit_double(0);
    w.data().write_bit_double(0);
    // The first vertex has an empty label on purpose, so a converter that simply took the label of
    // vertex 0 would fail.
    w.text(v == 0 ? "" : "A-A");
    w.data().write_bit_double(0);
    w.data().write_bit_double(100 + v);
    w.data().write_bit_double(0);
    w.data().write_raw_char(1);
  }
  const RecordChunkOutput out = convert_record_test::convert(w, 527, 527, context, {527});
  const SectionLine* line = out.entities.at(0)->get_if<kind_index(EntityKind::SectionLine)>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->first_handle, 0x80u);
  EXPECT_DOUBLE_EQ(line->first_real, 2.5);
  ASSERT_EQ(line->segments.size(), 2u);
  // Start point and value come from the first vertex, end point and value from the last.
  EXPECT_EQ(line->start_point, (Vector2{1, 2}));
  EXPECT_EQ(line->end_point, (Vector2{11, 12}));
  EXPECT_DOUBLE_EQ(line->start_value, 100);
  EXPECT_DOUBLE_EQ(line->end_value, 101);
  EXPECT_EQ(line->label, "A-A") << "the first label that is not empty";
}

// Code 9 is neither a class number nor a code with an entity type of its own, so there is no class
// name to look up and the name is built from the number, as for the nameless class 529.
TEST(ConvertRecord, CodeNineKeepsItsNumber) {
  const RecordChunkOutput out = convert_record_test::convert(
      convert_record_test::entity_record(DwgVersion::AC1015), 9, 9, convert_record_test::make_context());
  const UnknownEntity* unknown = out.entities.at(0)->get_if<kind_index(EntityKind::UnknownEntity)>();
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->class_name, "DWG_TYPE_9");
  EXPECT_EQ(unknown->dwg_type, 9);
}

}  // namespace korvidan
