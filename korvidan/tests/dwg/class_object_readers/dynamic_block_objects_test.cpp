// The dynamic-block reader, bits in and fields out: the accepted names, the shared parts (evaluation
// expressions and their values, element headers, connections, value sets, parameter, grip and action
// bases), the lookup and stretch actions with their counts, the evaluation graph and the companion
// records, and records that claim far more entries than they hold.

#include "korvidan/io/dwg/class_object_readers/dynamic_block_objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/dwg_build_fixture.h"
#include "testing/framed_class_record.h"

namespace korvidan {
namespace dynamic_block_objects_test {

using dwg_class::DynamicBlockObjectData;
using orvane::testing::object_writer;
using orvane::testing::RecordWriter;
namespace db = dwg_class::dynblock;

using Framed = orvane::testing::FramedClassRecord;

// Writes an evaluation expression that ends in node id 5. A value is written for type 90 alone, so
// any other type passed here must be one that carries none, as the proxy node case does with 2.
// With 40 the reader would take the node id's bits for a real.
void write_eval_expr(RecordWriter& w, int16_t type = 90) {
  w.data().write_bit_long(1);
  w.data().write_bit_long(2);
  w.data().write_bit_long(3);
  w.data().write_bit_short(type);
  if (type == 90) w.data().write_bit_long(44);
  w.data().write_bit_long(5);
}

// Adds the name and the longs 6, 7 and 8 to an expression. The parameter, grip and action helpers
// below all start with this, so a change here moves every later field in their records.
void write_element(RecordWriter& w) {
  write_eval_expr(w);
  w.text("Element");
  for (int i = 0; i < 3; ++i) w.data().write_bit_long(6 + i);
}

// Writes a counted list of id and name pairs. A negative count writes just the count, because the
// loop does not run; the bounds test uses that to place an empty list in front of another one.
void write_connections(RecordWriter& w, int32_t count) {
  w.data().write_bit_long(count);
  for (int32_t i = 0; i < count; ++i) {
    w.data().write_bit_long(i + 1);
    w.text("Conn");
  }
}

// The count is a bit short, unlike the bit long in front of a connection list. A count of 3 gives
// the values 0.5, 1.5 and 2.5, and a count of 0 or less ends the set right after the count. No
// description text is written, so a reader that expected one would run into the next field.
void write_value_set(RecordWriter& w, int16_t count) {
  w.data().write_bit_long(1);
  for (double d : {0.5, 10.0, 0.25}) w.data().write_bit_double(d);
  w.data().write_bit_short(count);
  for (int16_t i = 0; i < count; ++i) w.data().write_bit_double(i + 0.5);
}

// The four connection lists hold 1, 0, 2 and 0 entries. The uneven sizes show whether a list
// landed at the right index, and the empty ones must take up nothing but their count. The closing
// short 7 comes back as the base location.
void write_two_point(RecordWriter& w) {
  write_element(w);
  w.data().write_bit(true);
  w.data().write_bit(false);
  w.data().write_3bd(1, 2, 3);
  w.data().write_3bd(4, 5, 6);
  for (int32_t n : {1, 0, 2, 0}) write_connections(w, n);
  for (int i = 0; i < 4; ++i) w.data().write_bit_long(i);
  w.data().write_bit_short(7);
}

// The one-point base has one point and two connection lists where the two-point base has two and
// four. It ends on a bit long, not on a bit short.
void write_one_point(RecordWriter& w) {
  write_element(w);
  w.data().write_bit(false);
  w.data().write_bit(true);
  w.data().write_3bd(1, 2, 3);
  write_connections(w, 1);
  write_connections(w, 0);
  w.data().write_bit_long(9);
}

// The location (7, 8, 9) differs from the points the other helpers write, so a mix-up shows. The
// last long, 3, comes back as the insert cycling weight.
void write_grip(RecordWriter& w) {
  write_element(w);
  w.data().write_bit_long(1);
  w.data().write_bit_long(2);
  w.data().write_3bd(7, 8, 9);
  w.data().write_bit(true);
  w.data().write_bit_long(3);
}

// Two counted lists follow the point: 2 handles, then 1 member id. Each action kind appends its
// own fields after this.
void write_action(RecordWriter& w) {
  write_element(w);
  w.data().write_3bd(1, 1, 1);
  w.data().write_bit_long(2);
  w.handle(5, 0x51);
  w.handle(5, 0x52);
  w.data().write_bit_long(1);
  w.data().write_bit_long(17);
}

// Writes one connection without a count, for the places where the kind itself fixes how many there
// are.
void write_connection(RecordWriter& w, int32_t id) {
  w.data().write_bit_long(id);
  w.text("C");
}

// The kind is the position of the stored type in the result's variant. Adding or moving an
// alternative in the middle shifts the numbers of those after it, and this table has to move with
// them. A kind of -1 marks a name that must be refused.
TEST(DynamicBlockNames, AcceptedNamesGiveTheirKinds) {
  struct Case {
    const char* name;
    int kind;
  };
  // Several names may lead to one kind, and letter case does not matter. Refused are a trailing
  // space, a letter too many, the empty name and an accepted name with two non-ASCII bytes in
  // front. That last literal is split in two because a hex escape runs on through hex digits and
  // would swallow the B.
  const Case cases[] = {
      {"BLOCKREPRESENTATION", 0},
      {"ACDB_BLOCKREPRESENTATION_DATA", 0},
      {"DYNAMICBLOCKPURGEPREVENTER", 0},
      {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", 0},
      {"DYNAMICBLOCKPROXYNODE", 1},
      {"ACDB_DYNAMICBLOCKPROXYNODE", 1},
      {"BLOCKGRIPLOCATIONCOMPONENT", 2},
      {"BLOCKALIGNMENTGRIP", 3},
      {"BLOCKFLIPGRIP", 4},
      {"BLOCKLINEARGRIP", 5},
      {"BLOCKLOOKUPGRIP", 6},
      {"BLOCKPOLARGRIP", 7},
      {"BLOCKROTATIONGRIP", 8},
      {"BLOCKVISIBILITYGRIP", 9},
      {"BLOCKXYGRIP", 10},
      {"blockxygrip", 10},
      {"BlockXYGrip", 10},
      {"BLOCKPROPERTIESTABLEGRIP", 11},
      {"BLOCKALIGNMENTPARAMETER", 12},
      {"BLOCKBASEPOINTPARAMETER", 13},
      {"BLOCKFLIPPARAMETER", 14},
      {"BLOCKLINEARPARAMETER", 15},
      {"BLOCKLOOKUPPARAMETER", 16},
      {"BLOCKPOINTPARAMETER", 17},
      {"BLOCKPOLARPARAMETER", 18},
      {"BLOCKROTATIONPARAMETER", 19},
      {"BLOCKUSERPARAMETER", 20},
      {"BLOCKXYPARAMETER", 21},
      {"BLOCKANGULARCONSTRAINTPARAMETER", 22},
      {"BLOCKDIAMETRICCONSTRAINTPARAMETER", 23},
      {"BLOCKRADIALCONSTRAINTPARAMETER", 24},
      {"BLOCKALIGNEDCONSTRAINTPARAMETER", 25},
      {"BLOCKLINEARCONSTRAINTPARAMETER", 26},
      {"BLOCKHORIZONTALCONSTRAINTPARAMETER", 27},
      {"BLOCKVERTICALCONSTRAINTPARAMETER", 28},
      {"BLOCKPARAMDEPENDENCYBODY", 29},
      {"ACDBBLOCKPARAMDEPENDENCYBODY", 29},
      {"BLOCKMOVEACTION", 30},
      {"BLOCKFLIPACTION", 31},
      {"BLOCKROTATEACTION", 32},
      {"BLOCKSCALEACTION", 33},
      {"BLOCKARRAYACTION", 34},
      {"BLOCKLOOKUPACTION", 35},
      {"BLOCKSTRETCHACTION", 36},
      {"BLOCKPOLARSTRETCHACTION", 37},
      {"BLOCKPROPERTIESTABLE", 38},
      {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", 39},
      {"EVALUATION_GRAPH", 40},
      {"ACAD_EVALUATION_GRAPH", 40},
      {"BLOCKVISIBILITYPARAMETER", -1},
      {"BLOCKXYGRIP ", -1},
      {"BLOCKXYGRIPS", -1},
      {"", -1},
      {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSIONS", -1},
      {"\xC5\xBF"
       "BLOCKXYGRIP",
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No fields are written, so an accepted name has to give its kind even when the record holds
    // nothing for it.
    Framed f(object_writer(DwgVersion::AC1032));
    const auto result = dwg_class::read_dynamic_block_object(f.record(), c.name);
    if (c.kind < 0) {
      EXPECT_FALSE(result.has_value());
      // A refused name must not consume any bits, which leaves the record readable from its start.
      f.expect_untouched();
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(static_cast<int>(result->value.index()), c.kind);
    }
  }
}

// The type code alone decides which value follows and how many bits it takes. The expression is
// written out by hand because write_eval_expr has a value only for code 90.
TEST(DynamicBlockParts, EvalExprValueByTypeCode) {
  struct Case {
    int16_t code;
    std::size_t kind;  // EvalExprValue index: 0 none, 1 real, 2 point, 3 BL, 4 handle, 5 BS, 6 text
  };
  // Codes 0, 2 and 1000 carry no value at all, so the node id follows the code directly.
  const Case cases[] = {{0, 0},  {2, 0},  {1, 6},  {10, 2}, {11, 2},
                        {40, 1}, {70, 5}, {90, 3}, {91, 4}, {1000, 0}};
  for (const Case& c : cases) {
    for (DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1032}) {
      SCOPED_TRACE(testing::Message() << c.code << " " << static_cast<int>(version));
      RecordWriter w = object_writer(version);
      w.data().write_bit_long(1);
      w.data().write_bit_long(2);
      w.data().write_bit_long(3);
      w.data().write_bit_short(c.code);
      switch (c.kind) {
        case 1:
          w.data().write_bit_double(2.5);
          break;
        case 2:
          // A point value has two coordinates, written as raw doubles and not as bit doubles. A
          // reader that took the other form would lose its place before the node id.
          w.data().write_2rd(1.5, -2.5);
          break;
        case 3:
          w.data().write_bit_long(-7);
          break;
        case 4:
          w.handle(5, 0x77);
          break;
        case 5:
          w.data().write_bit_short(300);
          break;
        case 6:
          w.text("v");
          break;
        default:
          break;
      }
      // The node id doubles as a marker: 99 comes back only if the value before it was read with
      // the right width.
      w.data().write_bit_long(99);
      Framed f(w);
      const dwg_class::EvalExpr e = dwg_class::read_eval_expr(f.record());
      // The std::get calls below throw when the variant holds another alternative, so a wrong
      // index ends the test here first.
      ASSERT_EQ(e.value.index(), c.kind);
      EXPECT_EQ(e.node_id, 99);
      f.expect_used_up();
      if (c.kind == 2) {
        EXPECT_EQ(std::get<Vector2>(e.value), (Vector2{1.5, -2.5}));
      }
      if (c.kind == 4) {
        EXPECT_EQ(std::get<Handle>(e.value), 0x77u);
      }
      if (c.kind == 6) {
        EXPECT_EQ(std::get<std::string>(e.value), "v");
      }
    }
  }
}

TEST(DynamicBlockParts, ListsAreBoundedAndValueSetsReadTheirCount) {
  {
    RecordWriter w = object_writer(DwgVersion::AC1021);
    // The list with count -5 must read as empty and take only its count. If it took more, the
    // second read would not start on the 250,000.
    write_connections(w, -5);
    w.data().write_bit_long(250000);
    for (int i = 0; i < 3; ++i) write_connection(w, i);
    Framed f(w);
    EXPECT_TRUE(dwg_class::read_connection_list(f.record()).empty());
    const auto big = dwg_class::read_connection_list(f.record());
    // Only a lower bound fits here, since the bits left after the third entry may still read as
    // further entries.
    EXPECT_GE(big.size(), 3u);
    EXPECT_LT(big.size(), 64u) << "a claimed 250,000 stops where the record does";
  }
  {
    // Three connections with texts, then data bits for many more and a handle stream of busy
    // bytes: the entries past the string data read empty texts, not what follows the strings.
    RecordWriter w = object_writer(DwgVersion::AC1024);
    w.data().write_bit_long(250000);
    for (int i = 0; i < 3; ++i) write_connection(w, i);
    // These longs give the reader data bits to go on with after the three real entries. Without
    // them the list would stop before any text was asked for past the end of the strings.
    for (int i = 0; i < 200; ++i) w.data().write_bit_long(7);
    for (int i = 0; i < 64; ++i) w.handle(4, 0x7F7F7F7F7Fu + static_cast<uint64_t>(i));
    Framed f(w);
    const auto list = dwg_class::read_connection_list(f.record());
    // Without entries past the third, the sum below would be zero without having tested anything.
    ASSERT_GT(list.size(), 3u);
    // Summing the name lengths covers all the extra entries at once: the total is zero only if
    // each name is empty.
    std::size_t past_texts = 0;
    for (std::size_t i = 3; i < list.size(); ++i) past_texts += list[i].name.size();
    EXPECT_EQ(list[2].name, "C");
    EXPECT_EQ(past_texts, 0u) << "texts past the string data are empty";
  }
  // A count of -1 must behave like 0: no values, and no bits taken beyond the count, which the
  // final check confirms.
  for (int16_t count : {-1, 0, 3}) {
    SCOPED_TRACE(count);
    RecordWriter w = object_writer(DwgVersion::AC1021);
    write_value_set(w, count);
    Framed f(w);
    const dwg_class::ParameterValueSet set = dwg_class::read_parameter_value_set(f.record());
    EXPECT_EQ(set.values.size(), count < 0 ? 0u : static_cast<std::size_t>(count));
    EXPECT_EQ(set.maximum, 10.0);
    EXPECT_TRUE(set.description.empty());
    f.expect_used_up();
  }
}

// Each case pairs a writer with a check of a few telling fields. The checks alone would miss a
// field skipped at the end; the demand that the record be used up to its last bit catches that,
// and also a field read with the wrong width.
TEST(DynamicBlockKinds, EachKindEndsOnItsLastFieldsBit) {
  struct Case {
    const char* name;
    std::function<void(RecordWriter&)> write;
    std::function<void(const DynamicBlockObjectData&)> check;
  };
  // The layout of a constraint with a value: the two-point base, a dependency handle, two texts, a
  // real and a value set. The second text, "desc", is the one that comes back as the expression
  // description.
  const auto value_constraint = [](RecordWriter& w) {
    write_two_point(w);
    w.handle(5, 0x61);
    w.text("d1");
    w.text("desc");
    w.data().write_bit_double(2.0);
    write_value_set(w, 1);
  };
  // The checks use the pointer from get_if directly, so the type asked for must be the one that
  // the name in the same case leads to.
  const Case cases[] = {
      {"BLOCKLINEARPARAMETER",
       [](RecordWriter& w) {
         write_two_point(w);
         w.text("Distance");
         // An empty text in the middle still has to be read as a field of its own, or the distance
         // after it would be misplaced.
         w.text("");
         w.data().write_bit_double(12.5);
         write_value_set(w, 2);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* p = r.get_if<db::BlockLinearParameter>();
         EXPECT_EQ(p->parameter.element.name, "Element");
         // The sizes written were 1, 0, 2 and 0, so index 2 is the list with two entries.
         EXPECT_EQ(p->parameter.properties[2].size(), 2u);
         EXPECT_EQ(p->parameter.base_location, 7);
         EXPECT_EQ(p->distance, 12.5);
         EXPECT_EQ(p->distance_values.values.size(), 2u);
       }},
      {"BLOCKPOLARPARAMETER",
       [](RecordWriter& w) {
         write_two_point(w);
         for (int i = 0; i < 4; ++i) w.text("t");
         w.data().write_bit_double(1.0);
         // The two sets differ in size, 3 and 1, so swapping them would fail the check.
         write_value_set(w, 3);
         write_value_set(w, 1);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* p = r.get_if<db::BlockPolarParameter>();
         EXPECT_EQ(p->first_values.values.size(), 3u);
         EXPECT_EQ(p->second_values.values.size(), 1u);
         EXPECT_EQ(p->second_values.flags, 1);
       }},
      {"BLOCKUSERPARAMETER",
       [](RecordWriter& w) {
         write_one_point(w);
         w.data().write_bit_short(2);
         w.handle(5, 0x62);
         w.text("x+1");
         // This short is a value type code, as in an evaluation expression: 1 announces a text.
         // The next case writes 0, after which no value comes and the user type follows at once.
         w.data().write_bit_short(1);
         w.text("value");
         w.data().write_bit_short(4);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* p = r.get_if<db::BlockUserParameter>();
         EXPECT_EQ(p->variable, 0x62u);
         EXPECT_EQ(std::get<std::string>(p->value), "value");
         EXPECT_EQ(p->user_type, 4);
       }},
      {"BLOCKUSERPARAMETER",
       [](RecordWriter& w) {
         write_one_point(w);
         w.data().write_bit_short(2);
         w.handle(5, 0x62);
         w.text("x");
         w.data().write_bit_short(0);
         w.data().write_bit_short(4);
       },
       [](const DynamicBlockObjectData& r) {
         EXPECT_TRUE(std::holds_alternative<std::monostate>(r.get_if<db::BlockUserParameter>()->value));
       }},
      {"BLOCKFLIPPARAMETER",
       [](RecordWriter& w) {
         write_two_point(w);
         for (int i = 0; i < 4; ++i) w.text("l");
         w.data().write_3bd(1, 0, 0);
         w.data().write_bit_long(3);
         w.text("flip");
       },
       [](const DynamicBlockObjectData& r) {
         EXPECT_EQ(r.get_if<db::BlockFlipParameter>()->flip_text, "flip");
       }},
      {"BLOCKANGULARCONSTRAINTPARAMETERENTITY",
       [](RecordWriter& w) {
         write_two_point(w);
         w.handle(5, 0x61);
         w.data().write_3bd(1, 0, 0);
         w.data().write_3bd(0, 1, 0);
         w.text("a");
         w.text("b");
         w.data().write_bit_double(0.5);
         w.data().write_bit(true);
         write_value_set(w, 0);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* p = r.get_if<db::BlockAngularConstraintParameterEntity>();
         EXPECT_EQ(p->constraint.base.dependency, 0x61u);
         EXPECT_TRUE(p->constraint.both_grips);
       }},
      {"BLOCKHORIZONTALCONSTRAINTPARAMETER", value_constraint,
       [](const DynamicBlockObjectData& r) {
         EXPECT_EQ(r.get_if<db::BlockHorizontalConstraintParameter>()->constraint.expression_description,
                   "desc");
       }},
      {"BLOCKFLIPGRIP",
       [](RecordWriter& w) {
         write_grip(w);
         w.data().write_bit_long(0);
         w.data().write_3bd(0, 0, 1);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* g = r.get_if<db::BlockFlipGrip>();
         EXPECT_EQ(g->grip.location, (Vector3{7, 8, 9}));
         EXPECT_EQ(g->orientation, (Vector3{0, 0, 1}));
       }},
      {"BLOCKPOLARGRIP", write_grip,
       [](const DynamicBlockObjectData& r) {
         EXPECT_EQ(r.get_if<db::BlockPolarGrip>()->grip.insert_cycling_weight, 3);
       }},
      {"BLOCKMOVEACTION",
       [](RecordWriter& w) {
         // A move action has two connections and no count in front of them, then the offset.
         write_action(w);
         write_connection(w, 1);
         write_connection(w, 2);
         w.data().write_3bd(3, 4, 5);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* a = r.get_if<db::BlockMoveAction>();
         EXPECT_EQ(a->action.dependencies, (std::vector<Handle>{0x51, 0x52}));
         EXPECT_EQ(a->action.member_ids, std::vector<int32_t>{17});
         EXPECT_EQ(a->connections[1].id, 2);
         EXPECT_EQ(a->offset, (Vector3{3, 4, 5}));
       }},
      {"BLOCKSCALEACTION",
       [](RecordWriter& w) {
         write_action(w);
         w.data().write_3bd(0, 0, 0);
         // The ids 10 and 11 belong to the action base and 20 to 22 to the scale action itself.
         // The separate ranges show which group a connection was read into.
         write_connection(w, 10);
         write_connection(w, 11);
         w.data().write_bit(true);
         w.data().write_3bd(1, 2, 3);
         for (int i = 0; i < 3; ++i) write_connection(w, 20 + i);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* a = r.get_if<db::BlockScaleAction>();
         EXPECT_EQ(a->action.base_connections[1].id, 11);
         EXPECT_TRUE(a->action.dependent);
         EXPECT_EQ(a->connections[2].id, 22);
       }},
      {"BLOCKLOOKUPACTION",
       [](RecordWriter& w) {
         write_action(w);
         // Two rows by three columns make 6 cells. All 6 texts come first, then 6 entries of three
         // connections and two bits each, then a single closing flag. Reading text and entry in
         // turn would break at the first cell.
         w.data().write_bit_long(2);
         w.data().write_bit_long(3);
         for (int i = 0; i < 6; ++i) w.text("cell");
         for (int i = 0; i < 6; ++i) {
           for (int c = 0; c < 3; ++c) write_connection(w, c);
           w.data().write_bit(true);
           w.data().write_bit(false);
         }
         w.data().write_bit(true);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* a = r.get_if<db::BlockLookupAction>();
         EXPECT_EQ(a->cell_texts.size(), 6u);
         EXPECT_EQ(a->entries.size(), 6u);
         EXPECT_TRUE(a->final_flag);
       }},
      {"BLOCKLOOKUPACTION",
       [](RecordWriter& w) {
         write_action(w);
         // The product is -10, so there are neither texts nor entries and the closing flag comes
         // right after the two counts.
         w.data().write_bit_long(-2);
         w.data().write_bit_long(5);
         w.data().write_bit(true);
       },
       [](const DynamicBlockObjectData& r) {
         EXPECT_TRUE(r.get_if<db::BlockLookupAction>()->cell_texts.empty());
         EXPECT_TRUE(r.get_if<db::BlockLookupAction>()->final_flag);
       }},
      {"BLOCKSTRETCHACTION",
       [](RecordWriter& w) {
         write_action(w);
         write_connection(w, 1);
         write_connection(w, 2);
         w.data().write_bit_long(2);
         w.data().write_2rd(0, 0);
         w.data().write_2rd(1, 1);
         // Two entries, each a handle, a short count and that many indexes. The first count is -1
         // and must take no indexes, so the second entry starts right behind it; its count of 2
         // covers the indexes 4 and 5.
         w.data().write_bit_long(2);
         w.handle(5, 0x71);
         w.data().write_bit_short(-1);
         w.handle(5, 0x72);
         w.data().write_bit_short(2);
         w.data().write_bit_long(4);
         w.data().write_bit_long(5);
         // One code entry: the code 9 and then a short count of 0, so nothing follows before the
         // offset.
         w.data().write_bit_long(1);
         w.data().write_bit_long(9);
         w.data().write_bit_short(0);
         w.data().write_3bd(1, 2, 3);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* a = r.get_if<db::BlockStretchAction>();
         EXPECT_EQ(a->frame_points[1], (Vector2{1, 1}));
         ASSERT_EQ(a->handle_entries.size(), 2u);
         EXPECT_TRUE(a->handle_entries[0].indexes.empty());
         EXPECT_EQ(a->handle_entries[1].indexes, (std::vector<int32_t>{4, 5}));
         EXPECT_EQ(a->code_entries[0].code, 9);
         EXPECT_EQ(a->offset, (Vector3{1, 2, 3}));
       }},
      {"BLOCKPOLARSTRETCHACTION",
       [](RecordWriter& w) {
         write_action(w);
         for (int i = 0; i < 6; ++i) write_connection(w, i);
         w.data().write_bit_long(0);
         // One count serves both lists: 2 handles, then 2 shorts that have no count of their own.
         // The shorts 3 and 4 belong to 0x81 and 0x82 in that order.
         w.data().write_bit_long(2);
         w.handle(5, 0x81);
         w.handle(5, 0x82);
         w.data().write_bit_short(3);
         w.data().write_bit_short(4);
         w.data().write_bit_long(1);
         w.data().write_bit_long(8);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* a = r.get_if<db::BlockPolarStretchAction>();
         EXPECT_EQ(a->handles, (std::vector<Handle>{0x81, 0x82}));
         EXPECT_EQ(a->handle_codes, (std::vector<int16_t>{3, 4}));
         EXPECT_EQ(a->codes, std::vector<int32_t>{8});
       }},
      {"ACAD_EVALUATION_GRAPH",
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.data().write_bit_long(2);
         // One node follows: three longs, a handle and four longs. The count of edges comes only
         // after the last node.
         w.data().write_bit_long(1);
         for (int i = 0; i < 3; ++i) w.data().write_bit_long(i);
         w.handle(6, 0);  // the graph's own handle plus one
         for (int i = 0; i < 4; ++i) w.data().write_bit_long(-1);
         w.data().write_bit_long(2);
         // Two edges of ten longs each: the first holds 0 to 9 and the second 10 to 19, so the
         // last value of the second edge is 19.
         for (int i = 0; i < 20; ++i) w.data().write_bit_long(i);
       },
       [](const DynamicBlockObjectData& r) {
         const auto* g = r.get_if<db::EvaluationGraph>();
         ASSERT_EQ(g->nodes.size(), 1u);
         // The handle is stored relative to the record's own handle, 0x400, so the reader has to
         // resolve it and not keep the 0 that was written.
         EXPECT_EQ(g->nodes[0].expression, 0x401u);
         EXPECT_FALSE(g->nodes[0].node_flag.has_value());
         ASSERT_EQ(g->edges.size(), 2u);
         EXPECT_EQ(g->edges[1].edge_values[9], 19);
       }},
      {"ACDB_DYNAMICBLOCKPROXYNODE", [](RecordWriter& w) { write_eval_expr(w, 2); },
       [](const DynamicBlockObjectData& r) {
         // Type 2 has no value, so the node id 5 stands directly behind the type code.
         EXPECT_EQ(r.get_if<db::DynamicBlockProxyNode>()->expr.node_id, 5);
       }},
      {"BLOCKGRIPLOCATIONCOMPONENT",
       [](RecordWriter& w) {
         write_eval_expr(w);
         w.data().write_bit_long(3);
         w.text("X");
       },
       [](const DynamicBlockObjectData& r) {
         EXPECT_EQ(r.get_if<db::BlockGripLocationComponent>()->grip_expression, "X");
       }},
      {"ACDBBLOCKPARAMDEPENDENCYBODY",
       [](RecordWriter& w) {
         w.data().write_bit_short(1);
         w.data().write_bit_short(2);
         w.text("dep");
         w.data().write_bit_short(3);
       },
       [](const DynamicBlockObjectData& r) {
         EXPECT_EQ(r.get_if<db::BlockParamDependencyBody>()->body_value_3, 3);
       }},
      {"DYNAMICBLOCKPURGEPREVENTER",
       [](RecordWriter& w) {
         w.data().write_bit_short(1);
         w.handle(4, 0x90);
       },
       [](const DynamicBlockObjectData& r) {
         EXPECT_EQ(*r.get_if<db::BlockRepresentation>(), (db::BlockRepresentation{1, 0x90}));
       }},
  };
  for (const Case& c : cases) {
    // The versions lie on either side of R2007, from which texts are kept in a string stream of
    // their own instead of among the data bits. The same writer thus tests both ways of finding a
    // text.
    for (DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1032}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << static_cast<int>(version));
      RecordWriter w = object_writer(version);
      c.write(w);
      Framed f(w);
      const auto result = dwg_class::read_dynamic_block_object(f.record(), c.name);
      // The check dereferences the result, so an empty one has to stop the test first.
      ASSERT_TRUE(result.has_value());
      c.check(*result);
      f.expect_used_up();
    }
  }
}

TEST(DynamicBlockKinds, SameBytesDifferOnlyInKind) {
  // The result outlives both the writer and the framed record, which end with the lambda, so it
  // must own its texts and lists.
  const auto read = [](const char* name, const std::function<void(RecordWriter&)>& write) {
    RecordWriter w = object_writer(DwgVersion::AC1024);
    write(w);
    Framed f(w);
    return dwg_class::read_dynamic_block_object(f.record(), name);
  };
  const auto xy = read("BLOCKXYGRIP", write_grip);
  const auto polar = read("BLOCKPOLARGRIP", write_grip);
  ASSERT_TRUE(xy && polar);
  EXPECT_EQ(xy->get_if<db::BlockXYGrip>()->grip, polar->get_if<db::BlockPolarGrip>()->grip);

  // The properties table is recognised by name but none of its fields are read. The long and the
  // handle are there to show that the record stays untouched even when it has content.
  const auto properties_table = [] {
    RecordWriter w = object_writer(DwgVersion::AC1024);
    w.data().write_bit_long(5);
    w.handle(5, 0x10);
    Framed f(w);
    EXPECT_TRUE(dwg_class::read_dynamic_block_object(f.record(), "BLOCKPROPERTIESTABLE").has_value());
    f.expect_untouched();
  };
  properties_table();
}

TEST(DynamicBlockKinds, LookupCountsSaturateAndStayWithinTheRecord) {
  struct Case {
    int32_t rows;
    int32_t columns;
  };
  // The products are 120,000, then 4,900,000,000 and its negative, both outside 32 bits, and
  // finally 6 from two negative counts. The last one counts as positive here, so cells are
  // expected for it too.
  for (const Case c : {Case{300, 400}, Case{70000, 70000}, Case{-70000, 70000}, Case{-2, -3}}) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
    RecordWriter w = object_writer(DwgVersion::AC1032);
    write_action(w);
    w.data().write_bit_long(c.rows);
    w.data().write_bit_long(c.columns);
    // Three texts are all that is present, however many cells the counts claim.
    for (int i = 0; i < 3; ++i) w.text("cell");
    Framed f(w);
    const auto result = dwg_class::read_dynamic_block_object(f.record(), "BLOCKLOOKUPACTION");
    ASSERT_TRUE(result && result->get_if<db::BlockLookupAction>());
    const auto* a = result->get_if<db::BlockLookupAction>();
    // The product is taken in 64 bits because 70,000 times 70,000 does not fit in an int32_t,
    // where overflow is undefined.
    const bool positive = static_cast<int64_t>(c.rows) * c.columns > 0;
    // This checks both directions: a positive product must give at least the three texts present,
    // any other product fewer than three.
    EXPECT_EQ(a->cell_texts.size() >= 3, positive);
    // The bound covers texts and entries together, so neither list may grow towards the claimed
    // size once the record has run out.
    EXPECT_LT(a->cell_texts.size() + a->entries.size(), 64u);
  }
}

}  // namespace dynamic_block_objects_test
}  // namespace korvidan
