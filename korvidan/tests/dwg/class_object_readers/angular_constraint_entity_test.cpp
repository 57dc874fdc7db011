// The angular constraint parameter stored as an entity: the record conversion reads its
// dynamic-block record from behind the entity's common data and keeps it with the entity, in every
// record layout (data-only records, R2007+ text streams, R2010+ handle stream bounds).

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace korvidan {
namespace angular_constraint_entity_test {

using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;

constexpr uint16_t kClassNumber = 530;
constexpr Handle kEntityHandle = 0x200;

DwgBuildContext make_context() {
  DwgBuildContext context;
  context.layer_names.emplace(0x10, Name("0"));
  add_class_names(context, kClassNumber, "BLOCKANGULARCONSTRAINTPARAMETERENTITY",
                  "AcDbBlockAngularConstraintParameterEntity");
  return context;
}

// The entity's common data, then the angular constraint body: a two-point parameter (element header
// with its expression, flags, points, four connection lists, four states, a location), the
// dependency handle, two points, two texts, the angle, the grips flag and a value set of two values.
RecordWriter angular_constraint_entity(DwgVersion version) {
  RecordWriter w(version);
  EntityCommonSpec common;
  common.handle = kEntityHandle;
  common.owner = 0x1F;
  write_entity_common(w, common);
  // Evaluation expression: id, major, minor, type 90 with its value, node id.
  for (int32_t v : {11, 2, 3}) w.data().write_bit_long(v);
  w.data().write_bit_short(90);
  w.data().write_bit_long(44);
  w.data().write_bit_long(5);
  w.text("Angular1");
  for (int32_t v : {6, 7, 8}) w.data().write_bit_long(v);
  w.data().write_bit(true);
  w.data().write_bit(false);
  w.data().write_3bd(1, 2, 3);
  w.data().write_3bd(4, 5, 6);
  for (int32_t count : {1, 0, 0, 0}) {
    w.data().write_bit_long(count);
    for (int32_t i = 0; i < count; ++i) {
      w.data().write_bit_long(21);
      w.text("Conn");
    }
  }
  for (int32_t state : {0, 1, 2, 3}) w.data().write_bit_long(state);
  w.data().write_bit_short(1);
  w.handle(5, 0x61);
  w.data().write_3bd(7, 8, 9);
  w.data().write_3bd(10, 11, 12);
  w.text("ang1");
  w.text("the angle");
  w.data().write_bit_double(0.75);
  w.data().write_bit(true);
  w.data().write_bit_long(1);
  for (double d : {0.5, 10.0, 0.25}) w.data().write_bit_double(d);
  w.data().write_bit_short(2);
  w.data().write_bit_double(1.5);
  w.data().write_bit_double(2.5);
  return w;
}

RecordChunkOutput convert(const RecordWriter& writer) {
  conversion_fixture::OpenedRecord opened =
      conversion_fixture::open_written(writer, kClassNumber, kEntityHandle);
  RecordChunkOutput out;
  out.version = writer.version();
  out.model_space_block = 0x1F;
  out.paper_space_block = 0x1B;
  const KeyedHashSet<uint16_t> entity_classes = {kClassNumber};
  convert_record(opened.reader, kEntityHandle, kClassNumber, kClassNumber, std::move(opened.record), out,
                 make_context(), entity_classes, false);
  return out;
}

}  // namespace angular_constraint_entity_test

TEST(AngularConstraintEntity, KeepsTheDynamicBlockRecordInEveryLayout) {
  namespace db = dwg_class::dynblock;
  for (const DwgVersion version :
       {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021, DwgVersion::AC1024, DwgVersion::AC1032}) {
    SCOPED_TRACE(std::string(version_code_text(version)));
    const RecordChunkOutput out = angular_constraint_entity_test::convert(
        angular_constraint_entity_test::angular_constraint_entity(version));
    ASSERT_EQ(out.entities.size(), 1u);
    const ExtendedEntity* entity = out.entities[0]->get_if<ExtendedEntity>();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->kind, ExtendedEntityKind::BlockAngularConstraintParameterEntity);
    const auto* kept = std::get_if<Box<dwg_class::DynamicBlockObjectData>>(&entity->data);
    ASSERT_TRUE(kept != nullptr && *kept) << "the record is kept with the entity";
    const auto* record = (*kept)->get_if<db::BlockAngularConstraintParameterEntity>();
    ASSERT_NE(record, nullptr);
    const dwg_class::BlockAngularConstraint& c = record->constraint;
    const dwg_class::BlockTwoPointParameter& parameter = c.base.parameter;
    EXPECT_EQ(parameter.element.expr.expr_id, 11) << "the body starts right behind the common data";
    EXPECT_EQ(parameter.element.name, "Angular1");
    EXPECT_EQ(parameter.end_point, (Vector3{4, 5, 6}));
    ASSERT_EQ(parameter.properties[0].size(), 1u);
    EXPECT_EQ(parameter.properties[0][0].name, "Conn");
    EXPECT_EQ(parameter.base_location, 1);
    EXPECT_EQ(c.base.dependency, 0x61u);
    EXPECT_EQ(c.second_point, (Vector3{10, 11, 12}));
    EXPECT_EQ(c.expression_name, "ang1");
    EXPECT_EQ(c.expression_description, "the angle");
    EXPECT_EQ(c.angle, 0.75);
    EXPECT_TRUE(c.both_grips);
    EXPECT_EQ(c.value_set.values, (std::vector<double>{1.5, 2.5})) << "the last field is read in place";
  }
}

}  // namespace korvidan
