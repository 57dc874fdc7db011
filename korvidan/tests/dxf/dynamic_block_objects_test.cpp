// Dynamic-block and solid-history objects of the OBJECTS section: the names and their kinds, the
// common record data, the bases and collectors, each family's data, the embedded curves of the
// solid history, and the bounds on what counts from the file may ask for.
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/dynamic_block/db_readers.h"
#include "korvidan/io/dxf/reader/section_reader/dynamic_block/dynamic_block.h"
#include "korvidan/io/dxf/reader/section_reader/object_dispatch.h"
#include "korvidan/io/dxf/reader/section_reader/objects.h"
#include "korvidan/support/hex_values.h"
#include "testing/bit_writer.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace dynamic_block_objects_test {

using dxf_dynblock::DynamicBlockKind;
using dxf_dynblock::DynamicBlockRecord;
using orvane::testing::BitWriter;
using orvane::testing::DxfBuilder;

// Runs the reader over the body's groups as if the object's name had just been read. A failed read
// fails the test without ending it, and the caller gets a default record, so later expectations
// run on empty data instead of on a missing result.
DynamicBlockRecord read_record(std::string_view name, const DxfBuilder& body,
                               DwgVersion version = DwgVersion::AC1032) {
  DxfCodeReader reader = orvane::testing::dxf_code_reader(body);
  Result<DynamicBlockRecord> record = read_dynamic_block_objects(reader, name, version);
  EXPECT_TRUE(record.has_value());
  return record ? std::move(*record) : DynamicBlockRecord{};
}

// A copy of the record's data of type T (the records read here are temporaries).
template <class T>
T data_of(const DynamicBlockRecord& record) {
  // get_if gives null when the record's variant holds another type, so a name that reaches the
  // wrong data type fails here with the record's name.
  const T* data = std::get_if<T>(&record.data);
  EXPECT_NE(data, nullptr) << record.name;
  // Returned by value on purpose. Callers pass a temporary record and bind the result to a const
  // reference, which keeps this copy alive to the end of their scope; a reference into the record
  // would dangle as soon as the statement ended.
  return data ? *data : T{};
}

// The hexadecimal text of bytes, as 310 groups carry them.
std::string hex_of(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t b : bytes) {
    // High half first, so 0xAB becomes "AB": 0xAB >> 4 is 10, the digit A, and 0xAB & 15 is 11,
    // the digit B.
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// A LINE from `start` to `end` in the R2010+ layout.
BitWriter line_bits(Vector3 start = {1, 2, 3}, Vector3 end = {4, 5, 6}) {
  // The fields carry no tags, so the order of these writes is the layout itself: moving or
  // dropping one shifts every bit after it. The bit count need not be a multiple of eight, which
  // is why the solid-history tests write it into the file beside the bytes.
  BitWriter bits;
  bits.write_3bd(start.x, start.y, start.z);
  bits.write_3bd(end.x, end.y, end.z);
  bits.write_bit(false);
  bits.write_bit_double(0.0);
  bits.write_bit_extrusion(0, 0, 1, DwgVersion::AC1032);
  return bits;
}

// Selects the alternative by its index, so the enumerators of EmbeddedEntityKind must stay in step
// with the order of the variant's alternatives. Null means the entity is of another kind, such as
// one kept undecoded. The pointer refers into the argument, which must outlive it.
const Line* line_of(const EmbeddedEntity& entity) {
  return std::get_if<static_cast<std::size_t>(EmbeddedEntityKind::Line)>(&entity);
}
// Null stands both for an entity that is absent and for one that is no line, so a single check for
// null covers the two.
const Line* line_of(const std::optional<EmbeddedEntity>& entity) {
  return entity ? line_of(*entity) : nullptr;
}

// The kind and the marker must follow from the name alone, since the bodies here hold nothing but
// a handle. Two names may share a kind and still differ in marker, as the two RepresentationData
// rows do, so the marker cannot be derived from the kind. The lower-case row falls to Generic
// because names are matched with their case.
TEST(DynamicBlockObjects, EveryNameReachesItsKindAndMarker) {
  struct Case {
    const char* name;
    DynamicBlockKind kind;
    const char* marker;
  } cases[] = {
      {"ACSH_BOX_CLASS", DynamicBlockKind::ShBox, "AcDbShBox"},
      {"ACSH_WEDGE_CLASS", DynamicBlockKind::ShWedge, "AcDbShWedge"},
      {"ACSH_SPHERE_CLASS", DynamicBlockKind::ShSphere, "AcDbShSphere"},
      {"ACSH_CYLINDER_CLASS", DynamicBlockKind::ShCylinder, "AcDbShCylinder"},
      {"ACSH_CONE_CLASS", DynamicBlockKind::ShCone, "AcDbShCone"},
      {"ACSH_PYRAMID_CLASS", DynamicBlockKind::ShPyramid, "AcDbShPyramid"},
      {"ACSH_TORUS_CLASS", DynamicBlockKind::ShTorus, "AcDbShTorus"},
      {"ACSH_BOOLEAN_CLASS", DynamicBlockKind::ShBoolean, "AcDbShBoolean"},
      {"ACSH_BREP_CLASS", DynamicBlockKind::ShBrep, "AcDbShBrep"},
      {"ACSH_FILLET_CLASS", DynamicBlockKind::ShFillet, "AcDbShFillet"},
      {"ACSH_CHAMFER_CLASS", DynamicBlockKind::ShChamfer, "AcDbShChamfer"},
      {"ACSH_SWEEP_CLASS", DynamicBlockKind::ShSweep, "AcDbShSweep"},
      {"ACSH_EXTRUSION_CLASS", DynamicBlockKind::ShExtrusion, "AcDbShExtrusion"},
      {"ACSH_LOFT_CLASS", DynamicBlockKind::ShLoft, "AcDbShLoft"},
      {"ACSH_REVOLVE_CLASS", DynamicBlockKind::ShRevolve, "AcDbShRevolve"},
      {"ACSH_HISTORY_CLASS", DynamicBlockKind::ShHistory, "AcDbShHistory"},
      {"ACDB_BLOCKREPRESENTATION_DATA", DynamicBlockKind::RepresentationData, "AcDbBlockRepresentationData"},
      {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", DynamicBlockKind::RepresentationData,
       "AcDbDynamicBlockPurgePreventer"},
      {"ACDB_DYNAMICBLOCKPROXYNODE", DynamicBlockKind::ProxyNode, "AcDbDynamicBlockProxyNode"},
      {"BLOCKGRIPLOCATIONCOMPONENT", DynamicBlockKind::GripExpr, "AcDbBlockGripExpr"},
      {"BLOCKALIGNMENTGRIP", DynamicBlockKind::AlignmentGrip, "AcDbBlockAlignmentGrip"},
      {"BLOCKFLIPGRIP", DynamicBlockKind::FlipGrip, "AcDbBlockFlipGrip"},
      {"BLOCKLINEARGRIP", DynamicBlockKind::LinearGrip, "AcDbBlockLinearGrip"},
      {"BLOCKLOOKUPGRIP", DynamicBlockKind::LookupGrip, "AcDbBlockLookupGrip"},
      {"BLOCKPOLARGRIP", DynamicBlockKind::PolarGrip, "AcDbBlockPolarGrip"},
      {"BLOCKROTATIONGRIP", DynamicBlockKind::RotationGrip, "AcDbBlockRotationGrip"},
      {"BLOCKVISIBILITYGRIP", DynamicBlockKind::VisibilityGrip, "AcDbBlockVisibilityGrip"},
      {"BLOCKXYGRIP", DynamicBlockKind::XYGrip, "AcDbBlockXYGrip"},
      {"BLOCKPROPERTIESTABLEGRIP", DynamicBlockKind::PropertiesTableGrip, "AcDbBlockPropertiesTableGrip"},
      {"BLOCKALIGNMENTPARAMETER", DynamicBlockKind::AlignmentParameter, "AcDbBlockAlignmentParameter"},
      {"BLOCKBASEPOINTPARAMETER", DynamicBlockKind::BasepointParameter, "AcDbBlockBasepointParameter"},
      {"BLOCKFLIPPARAMETER", DynamicBlockKind::FlipParameter, "AcDbBlockFlipParameter"},
      {"BLOCKLINEARPARAMETER", DynamicBlockKind::LinearParameter, "AcDbBlockLinearParameter"},
      {"BLOCKLOOKUPPARAMETER", DynamicBlockKind::LookupParameter, "AcDbBlockLookupParameter"},
      {"BLOCKPOINTPARAMETER", DynamicBlockKind::PointParameter, "AcDbBlockPointParameter"},
      {"BLOCKPOLARPARAMETER", DynamicBlockKind::PolarParameter, "AcDbBlockPolarParameter"},
      {"BLOCKROTATIONPARAMETER", DynamicBlockKind::RotationParameter, "AcDbBlockRotationParameter"},
      {"BLOCKUSERPARAMETER", DynamicBlockKind::UserParameter, "AcDbBlockUserParameter"},
      {"BLOCKVISIBILITYPARAMETER", DynamicBlockKind::VisibilityParameter, "AcDbBlockVisibilityParameter"},
      {"BLOCKXYPARAMETER", DynamicBlockKind::XYParameter, "AcDbBlockXYParameter"},
      {"BLOCKANGULARCONSTRAINTPARAMETER", DynamicBlockKind::AngularConstraintParameter,
       "AcDbBlockAngularConstraintParameter"},
      {"BLOCKDIAMETRICCONSTRAINTPARAMETER", DynamicBlockKind::DiametricConstraintParameter,
       "AcDbBlockDiametricConstraintParameter"},
      {"BLOCKRADIALCONSTRAINTPARAMETER", DynamicBlockKind::RadialConstraintParameter,
       "AcDbBlockRadialConstraintParameter"},
      {"BLOCKALIGNEDCONSTRAINTPARAMETER", DynamicBlockKind::AlignedConstraintParameter,
       "AcDbBlockAlignedConstraintParameter"},
      {"BLOCKLINEARCONSTRAINTPARAMETER", DynamicBlockKind::LinearConstraintParameter,
       "AcDbBlockLinearConstraintParameter"},
      {"BLOCKHORIZONTALCONSTRAINTPARAMETER", DynamicBlockKind::HorizontalConstraintParameter,
       "AcDbBlockHorizontalConstraintParameter"},
      {"BLOCKVERTICALCONSTRAINTPARAMETER", DynamicBlockKind::VerticalConstraintParameter,
       "AcDbBlockVerticalConstraintParameter"},
      {"BLOCKPARAMDEPENDENCYBODY", DynamicBlockKind::ParameterDependencyBody,
       "AcDbBlockParameterDependencyBody"},
      {"ACDBBLOCKPARAMDEPENDENCYBODY", DynamicBlockKind::ParameterDependencyBody,
       "AcDbBlockParameterDependencyBody"},
      {"BLOCKMOVEACTION", DynamicBlockKind::MoveAction, "AcDbBlockMoveAction"},
      {"BLOCKFLIPACTION", DynamicBlockKind::FlipAction, "AcDbBlockFlipAction"},
      {"BLOCKROTATEACTION", DynamicBlockKind::RotateAction, "AcDbBlockRotationAction"},
      {"BLOCKSCALEACTION", DynamicBlockKind::ScaleAction, "AcDbBlockScaleAction"},
      {"BLOCKARRAYACTION", DynamicBlockKind::ArrayAction, "AcDbBlockArrayAction"},
      {"BLOCKLOOKUPACTION", DynamicBlockKind::LookupAction, "AcDbBlockLookupAction"},
      {"BLOCKSTRETCHACTION", DynamicBlockKind::StretchAction, "AcDbBlockStretchAction"},
      {"BLOCKPOLARSTRETCHACTION", DynamicBlockKind::PolarStretchAction, "AcDbBlockPolarStretchAction"},
      {"BLOCKPROPERTIESTABLE", DynamicBlockKind::PropertiesTable, "AcDbBlockPropertiesTable"},
      {"ACAD_EVALUATION_GRAPH", DynamicBlockKind::EvalGraph, "AcDbEvalGraph"},
      {"acsh_box_class", DynamicBlockKind::Generic, "AcDbObject"},
      {"", DynamicBlockKind::Generic, "AcDbObject"},
  };
  for (const Case& c : cases) {
    const DynamicBlockRecord record = read_record(c.name, DxfBuilder().add(5, "1F"));
    EXPECT_EQ(record.kind, c.kind) << c.name;
    EXPECT_EQ(record.subclass_marker, c.marker) << c.name;
    EXPECT_EQ(record.handle, 0x1Fu);
    // The rows that fall to Generic are left out: what the dispatcher answers for a name outside
    // the table is not settled by this test.
    if (c.kind != DynamicBlockKind::Generic) {
      EXPECT_EQ(object_reader_for_name(c.name), ObjectReaderKind::DynamicBlock) << c.name;
    }
  }
}

// The same codes, 330 and 360, mean different things by position: inside the braces of a 102 group
// they are reactors and the extension dictionary, before the first subclass marker the first bare
// 330 is the owner, and after the marker they are the object's data. Thus 20 is a reactor, 40 the
// owner, and 43 the history's own handle, while 41 must not replace the owner.
TEST(DynamicBlockObjects, CommonDataIsKeptApart) {
  DxfBuilder body;
  body.add(5, "10")
      .add(102, "{ACAD_REACTORS")
      .add(330, "20")
      .add(102, "}")
      .add(102, "{ACAD_XDICTIONARY")
      .add(360, "30")
      .add(102, "}")
      .add(330, "40")
      .add(330, "41")
      .add(5, "11")
      .add(100, "AcDbShHistory")
      .add(330, "42")
      .add(360, "43")
      .add(0, "NEXT");
  // The reader is made here rather than through read_record because its position after the read is
  // checked at the end.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(body);
  Result<DynamicBlockRecord> record =
      read_dynamic_block_objects(reader, "ACSH_HISTORY_CLASS", DwgVersion::AC1032);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->handle, 0x10u) << "the first handle is the record's; a later 5 is data";
  EXPECT_EQ(record->owner_handle, 0x40u);
  EXPECT_EQ(record->reactors, (std::vector<Handle>{0x20}));
  EXPECT_EQ(record->xdictionary, Handle{0x30});
  EXPECT_EQ(data_of<dxf_dynblock::ShHistoryData>(*record).handle_360, 0x43u);
  // The 0 group that ends the record must still be unread, or the loop over the section would miss
  // the start of the next object.
  Result<std::optional<CodePair>> next = reader.next_pair();
  ASSERT_TRUE(next && *next);
  EXPECT_EQ((*next)->value, "NEXT");
}

// The first 70 names the group code under which the value follows, and that code also fixes the
// value's type. With {70, "70"} alone the value is therefore a 16-bit 0 and not an empty one, and
// a second 70 is the value itself. Code 42 yields no value at all.
TEST(DynamicBlockBases, EvaluationExpressionValueByItsCode) {
  using Value = dxf_dynblock::EvalValue;
  struct Case {
    // The groups after the marker, in file order. Order matters where codes collide: with value
    // code 90 the first 90 is the node id and the second the value, so "7" and "12" give node 7
    // and value 12.
    std::vector<std::pair<int32_t, const char*>> pairs;
    Value value;
    int16_t code;
    int32_t node_id;
  } cases[] = {
      {{{70, "40"}, {40, "2.5"}}, Value(2.5), 40, 0},
      {{{70, "70"}}, Value(int16_t{0}), 70, 0},
      {{{70, "70"}, {70, "3"}}, Value(int16_t{3}), 70, 0},
      {{{70, "90"}, {90, "7"}, {90, "12"}}, Value(int32_t{12}), 90, 7},
      {{{70, "11"}, {11, "1.5"}, {21, "2"}, {10, "9"}}, Value(Vector2{1.5, 2.0}), 11, 0},
      {{{70, "91"}, {91, "1A"}}, Value(Handle{26}), 91, 0},
      {{{70, "1"}}, Value(std::string()), 1, 0},
      {{{70, "42"}, {90, "    5"}}, Value(std::monostate{}), 42, 5},  // right-aligned id
  };
  for (const Case& c : cases) {
    DxfBuilder body;
    body.add(100, "AcDbEvalExpr");
    for (const auto& [code, text] : c.pairs) body.add(code, text);
    // The proxy node is used because its data is the bare expression base, which lets the base be
    // tested without any fields of a derived object.
    const auto& expr = data_of<dxf_dynblock::EvalExprData>(read_record("ACDB_DYNAMICBLOCKPROXYNODE", body));
    EXPECT_EQ(expr.value, c.value) << "value code " << c.code;
    EXPECT_EQ(expr.value_code, c.code);
    EXPECT_EQ(expr.node_id, c.node_id) << "value code " << c.code;
  }
}

// One body passes through four subclass sections, each filling its own nested base. The unusual
// values show how each kind of field treats surplus, missing and malformed groups.
TEST(DynamicBlockBases, ParameterBasesAndValueSets) {
  DxfBuilder body;
  body.add(100, "AcDbBlockElement").add(300, "Distance1").add(1071, "   4");
  body.add(100, "AcDbBlockParameter").add(280, "2");
  body.add(100, "AcDbBlock2PtParameter").add(1010, "1").add(1020, "2").add(1030, "0").add(1011, "3");
  // The four slots of 91 are filled by position, so an unreadable text keeps its place as 0 and
  // the slot without a group stays 0: "3", "x", "5" become 3, 0, 5, 0.
  for (const char* t : {"3", "x", "5"}) body.add(91, t);
  // Ids and names are paired by position and the longer list sets the count: two 92s with three
  // 301s make three connections, the last with id 0. The 177 is narrowed to 16 bits, so 65537 -
  // 65536 leaves 1.
  body.add(92, "7").add(92, "8").add(301, "a").add(301, "b").add(301, "c").add(177, "65537");
  // When 305 repeats in a linear parameter, the last text wins. The polar parameter differs: there
  // the second 305 goes to a field of its own.
  body.add(100, "AcDbBlockLinearParameter").add(305, "one").add(305, "two").add(140, "2.5");
  body.add(96, "4").add(141, "1").add(142, "2").add(143, "3");
  // Unlike the slots of 91, the value list has no fixed places, so "abc" is left out and the list
  // closes up to 1.5 and 2.
  for (const char* t : {"1.5", "abc", " 2"}) body.add(144, t);
  const auto& data =
      data_of<dxf_dynblock::BlockLinearParameterData>(read_record("BLOCKLINEARPARAMETER", body));
  EXPECT_EQ(data.two_point.parameter.element.name, "Distance1");
  EXPECT_EQ(data.two_point.parameter.element.number_1071, 4);
  EXPECT_TRUE(data.two_point.parameter.flag_280);
  EXPECT_FALSE(data.two_point.parameter.flag_281);
  EXPECT_EQ(data.two_point.numbers_91, (std::array<int32_t, 4>{3, 0, 5, 0}));
  ASSERT_EQ(data.two_point.connections_92_301.size(), 3u);
  EXPECT_EQ(data.two_point.connections_92_301[1].id, 8);
  EXPECT_EQ(data.two_point.connections_92_301[2].id, 0);
  EXPECT_EQ(data.two_point.connections_92_301[2].name, "c");
  EXPECT_EQ(data.two_point.number_177, 1);
  EXPECT_EQ(data.two_point.second_point.x, 3.0);
  EXPECT_EQ(data.text_305, "two");
  EXPECT_EQ(data.value_set.number, 4);
  EXPECT_EQ(data.value_set.real_3, 3.0);
  EXPECT_EQ(data.value_set.reals, (std::vector<double>{1.5, 2.0}));
}

TEST(DynamicBlockCollectors, RunsCutFromSharedFlatLists) {
  // The first run takes two values and moves the cursor to 2. The second asks for four, but 2 + 4
  // = 6 passes the five values there are, so its run is empty. The cursor still moves to 6, so
  // that anything read after it does not pick up values that belong to the failed run.
  const std::vector<std::string_view> items{"1F", "2A"};
  const std::vector<uint64_t> counts{2, 4};
  const std::vector<int32_t> flat{1, 2, 3, 4, 5};
  uint64_t cursor = 0;
  const auto runs = dxf_dynblock::split_handle_runs(items, counts, flat, cursor);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].run, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(runs[0].handle, 0x1Fu);
  EXPECT_TRUE(runs[1].run.empty()) << "a run that would overrun the list is empty";
  EXPECT_EQ(cursor, 6u);

  // Visibility states treat a short list differently from the runs above. "On" takes A; "Off" asks
  // for three handles from position 1, where B alone is left, and keeps B. The cursor moves by the
  // full count all the same, 1 + 3 = 4.
  const std::vector<std::string_view> names{"On", "Off"};
  const std::vector<std::string_view> counts_1{"1", "3"};
  const std::vector<std::string_view> handles{"A", "B"};
  uint64_t c1 = 0;
  uint64_t c2 = 0;
  const auto states = dxf_dynblock::collect_visibility_states(names, counts_1, {}, handles, {}, c1, c2);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1].handles_332, (std::vector<Handle>{0xB})) << "cut short, not emptied";
  EXPECT_EQ(c1, 4u);

  // Counts near the top of the 64-bit range move the shared cursors without wrapping around.
  const std::vector<std::string_view> huge{"18446744073709551615", "18446744073709551615", "1"};
  const std::vector<std::string_view> three_items{"1", "2", "3"};
  // Starting at 1 rather than 0 makes the first addition overflow: 1 + 18446744073709551615 would
  // be 0 in plain 64-bit arithmetic. The cursor has to stop at the maximum instead and stay there
  // through the later counts.
  uint64_t h1 = 1;
  uint64_t h2 = 0;
  const auto far = dxf_dynblock::collect_visibility_states(three_items, huge, {}, handles, {}, h1, h2);
  EXPECT_EQ(h1, std::numeric_limits<uint64_t>::max());
  EXPECT_TRUE(far[2].handles_332.empty()) << "a wrapped cursor would start over at the list's front";
  // From cursor 3, a wrapping sum would give 2, and the second item would then take the values 3
  // and 4 from the middle of the list. Held at the maximum, the cursor leaves that item empty.
  const std::vector<uint64_t> huge_counts{std::numeric_limits<uint64_t>::max(), 2};
  uint64_t split_cursor = 3;
  const auto split = dxf_dynblock::split_index_runs(three_items, huge_counts, flat, split_cursor);
  EXPECT_TRUE(split[1].run.empty());
  EXPECT_EQ(split_cursor, std::numeric_limits<uint64_t>::max());
}

TEST(DynamicBlockGrips, OrientationAndFlipState) {
  // Code 93 occurs under both markers with different meanings, so each value must land in the
  // field of its own section: 1 in the grip base, 2 in the flip state. The -1 shows that a flag is
  // set by whatever is not zero.
  DxfBuilder body;
  body.add(100, "AcDbBlockGrip").add(91, "  6").add(93, "1").add(280, "-1");
  body.add(100, "AcDbBlockFlipGrip").add(93, "2").add(140, "1").add(141, "9").add(150, "0.5");
  const auto& flip = data_of<dxf_dynblock::BlockFlipGripData>(read_record("BLOCKFLIPGRIP", body));
  EXPECT_EQ(flip.grip.number_91, 6);
  EXPECT_EQ(flip.grip.number_93, 1);
  EXPECT_TRUE(flip.grip.flag_280);
  EXPECT_EQ(flip.flip_state, 2);
  EXPECT_EQ(flip.orientation.x, 1.0);
  EXPECT_EQ(flip.orientation.y, 0.5);
  EXPECT_EQ(flip.orientation.z, 0.0) << "141 is not a component";
  // The same body read as an XY grip gives the base data alone. The flip grip's section is not
  // this object's, so its 93 must not overwrite the 1 read from the base.
  const auto& xy = data_of<dxf_dynblock::BlockGripData>(read_record("BLOCKXYGRIP", body));
  EXPECT_EQ(xy.number_93, 1);
}

TEST(DynamicBlockActions, ConnectionsAndBaseParts) {
  DxfBuilder base;
  // The 330s come after a marker, so they are the action's handles and not an owner. An unreadable
  // handle keeps its place as 0, whereas an unreadable 91 below is dropped: the handles become 1F,
  // 0, 2A and the numbers 4, 6.
  base.add(100, "AcDbBlockAction").add(1010, "1").add(330, "1F").add(330, "junk").add(330, "2A");
  for (const char* t : {"4", "x", "6"}) base.add(91, t);

  // Each action starts from a fresh builder with the base groups appended, so groups added for one
  // do not leak into the next.
  DxfBuilder move = DxfBuilder().append(base);
  move.add(100, "AcDbBlockMoveAction").add(92, "3").add(301, "X").add(140, "0.5");
  const auto& moved = data_of<dxf_dynblock::MoveActionData>(read_record("BLOCKMOVEACTION", move));
  EXPECT_EQ(moved.action.handles_330, (std::vector<Handle>{0x1F, 0, 0x2A}));
  EXPECT_EQ(moved.action.numbers_91, (std::vector<int32_t>{4, 6}));
  EXPECT_EQ(moved.connections[0].id, 3);
  EXPECT_EQ(moved.connections[0].name, "X");
  EXPECT_EQ(moved.connections[1].id, 0);
  EXPECT_EQ(moved.real_140, 0.5);

  DxfBuilder array = DxfBuilder().append(base);
  // The code tells which connection a group belongs to: 95 is three past 92 and 304 three past
  // 301, so both fill the connection at index 3, and the ones before it stay empty.
  array.add(100, "AcDbBlockArrayAction").add(95, "9").add(304, "D").add(141, "2");
  const auto& arrayed = data_of<dxf_dynblock::FlipArrayActionData>(read_record("BLOCKARRAYACTION", array));
  EXPECT_EQ(arrayed.connections[3].id, 9);
  EXPECT_EQ(arrayed.connections[3].name, "D");
  EXPECT_EQ(arrayed.real_141, 2.0);
  // The flip action shares the array action's data type but not its marker. Read under the flip
  // name, this body's array section is passed over and the 141 stays at 0.
  EXPECT_EQ(data_of<dxf_dynblock::FlipArrayActionData>(read_record("BLOCKFLIPACTION", array)).real_141, 0.0);

  DxfBuilder rotate = DxfBuilder().append(base);
  // The connection codes depend on the section. Here 92 and 301 belong to the part with the base
  // point, while the rotation's own single connection is 94 with 303. The 95 and 304 that follow
  // must not add a second one.
  rotate.add(100, "AcDbBlockActionWithBasePt").add(1011, "5").add(92, "1").add(301, "B").add(280, "1");
  rotate.add(100, "AcDbBlockRotationAction").add(94, "7").add(303, "Angle").add(95, "8").add(304, "No");
  const auto& rotated =
      data_of<dxf_dynblock::RotateScaleActionData>(read_record("BLOCKROTATEACTION", rotate));
  EXPECT_EQ(rotated.base.point_1011.x, 5.0);
  EXPECT_EQ(rotated.base.action.point.x, 1.0);
  EXPECT_TRUE(rotated.base.flag_280);
  ASSERT_EQ(rotated.connections.size(), 1u);
  EXPECT_EQ(rotated.connections[0].name, "Angle");
  // The scale action has three connections whatever the file holds, so the list has its full size
  // even though the marker in this body belongs to the rotation and fills none of them.
  const auto& scaled = data_of<dxf_dynblock::RotateScaleActionData>(read_record("BLOCKSCALEACTION", rotate));
  EXPECT_EQ(scaled.connections.size(), 3u);
  EXPECT_EQ(scaled.connections[0].name, "") << "the scale action reads its own marker only";

  DxfBuilder polar = DxfBuilder().append(base);
  // The ids of these connections come from repeated 93s in order, so the second 93 fills index 1.
  // The names go by code: 306 is five past 301 and fills index 5.
  polar.add(100, "AcDbBlockPolarStretchAction").add(93, "1").add(93, "2").add(306, "F");
  // A frame point needs both coordinates, so three 10s and two 20s make two points. The unreadable
  // "x" holds its place as 0; were it dropped, the 3 would slide into the second point.
  polar.add(10, "1").add(10, "x").add(10, "3").add(20, "4").add(20, "5");
  // Each list is read at its own width. 40000 is above 32767, the largest 16-bit value, so it is
  // left out of the 74 list, while the 32-bit 76 list keeps it. This differs from a single 16-bit
  // field such as the 177 of a parameter, which is narrowed.
  for (const char* t : {"40000", "7"}) polar.add(74, t).add(76, t);
  const auto& stretched =
      data_of<dxf_dynblock::PolarStretchActionData>(read_record("BLOCKPOLARSTRETCHACTION", polar));
  EXPECT_EQ(stretched.connections[1].id, 2);
  EXPECT_EQ(stretched.connections[5].name, "F");
  ASSERT_EQ(stretched.frame_points.size(), 2u);
  EXPECT_EQ(stretched.frame_points[1].x, 0.0);
  EXPECT_EQ(stretched.values_74, (std::vector<int16_t>{7}));
  EXPECT_EQ(stretched.values_76, (std::vector<int32_t>{40000, 7}));
}

TEST(DynamicBlockActions, LookupAndStretch) {
  DxfBuilder lookup;
  // The two counts multiply to the number of entries, 2 x 3 = 6, though the 94 and 303 lists hold
  // three values each. Entries past the end of a list keep defaults, so the fourth has id 0.
  lookup.add(100, "AcDbBlockLookupAction").add(92, "2").add(93, "   3").add(280, "1");
  for (const char* t : {"1", "2", "3"}) lookup.add(94, t).add(303, t);
  // Seven texts are given for six entries; the surplus one is cut off.
  for (const char* t : {"a", "b", "c", "d", "e", "f", "g"}) lookup.add(302, t);
  // A single 282 sets the flag of the first entry alone, as the value lists are matched to entries
  // by position.
  lookup.add(282, "1");
  const auto& looked = data_of<dxf_dynblock::LookupActionData>(read_record("BLOCKLOOKUPACTION", lookup));
  ASSERT_EQ(looked.entries.size(), 6u);
  EXPECT_EQ(looked.entries[2].connection_1.id, 3);
  EXPECT_EQ(looked.entries[3].connection_1.id, 0);
  EXPECT_TRUE(looked.entries[0].flag_1);
  EXPECT_FALSE(looked.entries[1].flag_1);
  EXPECT_EQ(looked.texts_302.size(), 6u);
  EXPECT_TRUE(looked.flag_280);

  DxfBuilder stretch;
  stretch.add(100, "AcDbBlockStretchAction").add(92, "1").add(301, "P");
  // A frame point takes an x from 1011 and a y from 1021; the third x has no partner, which leaves
  // two points.
  stretch.add(1011, "0").add(1011, "1").add(1011, "2").add(1021, "5").add(1021, "6");
  // Entities (331 with count 74) and nodes (95 with count 76) cut their runs from the one list of
  // 94 values, entities first. The counts 2 and 1 take 0, 1 and then 2, and the node's 3 takes 3,
  // 4, 5. Reading the nodes before the entities would shift every run.
  stretch.add(331, "1F").add(74, "2").add(331, "2A").add(74, " 1").add(95, "7").add(76, "3");
  for (const char* t : {"0", "1", "2", "3", "4", "5"}) stretch.add(94, t);
  const auto& stretched =
      data_of<dxf_dynblock::StretchActionData>(read_record("BLOCKSTRETCHACTION", stretch));
  ASSERT_EQ(stretched.entities.size(), 2u);
  EXPECT_EQ(stretched.entities[0].run, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(stretched.entities[1].handle, 0x2Au);
  EXPECT_EQ(stretched.entities[1].run, (std::vector<int32_t>{2})) << "a right-aligned count keeps its number";
  ASSERT_EQ(stretched.nodes.size(), 1u);
  EXPECT_EQ(stretched.nodes[0].number, 7);
  EXPECT_EQ(stretched.nodes[0].run, (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(stretched.frame.size(), 2u);
  EXPECT_EQ(stretched.connections[0].name, "P");
}

TEST(DynamicBlockParameters, PolarUserAndConstraintMarkers) {
  DxfBuilder polar;
  // In the polar parameter the first 305 and the second go to separate fields and a third is
  // ignored, so the last one does not win as it does in the linear parameter.
  polar.add(100, "AcDbBlockPolarParameter").add(305, "first").add(305, "second").add(305, "third");
  // The codes of the value sets depend on the parameter type. Here 142 fills real_1 of the first
  // set, and 97 and 309 belong to the second set.
  polar.add(142, "2.5").add(97, "2").add(309, "t");
  const auto& p = data_of<dxf_dynblock::BlockPolarParameterData>(read_record("BLOCKPOLARPARAMETER", polar));
  EXPECT_EQ(p.text_305, "first");
  EXPECT_EQ(p.second_text_305, "second");
  EXPECT_EQ(p.value_set.real_1, 2.5);
  EXPECT_EQ(p.second_value_set.number, 2);
  EXPECT_EQ(p.second_value_set.text, "t");

  DxfBuilder user;
  // The 70 announces a value of code 90, so the next 90 serves twice: as the 32-bit expression
  // value 100000, and as the parameter's own 16-bit number, where 100000 - 65536 = 34464 reads as
  // -31072. The 170 narrows to 1 in the same way.
  user.add(100, "AcDbBlockUserParameter").add(70, "90").add(90, "100000").add(170, "65537");
  const auto& u = data_of<dxf_dynblock::BlockUserParameterData>(read_record("BLOCKUSERPARAMETER", user));
  EXPECT_EQ(u.value, dxf_dynblock::EvalValue(int32_t{100000}));
  EXPECT_EQ(u.number_90, static_cast<int16_t>(100000 - 65536));
  EXPECT_EQ(u.number_170, 1);

  DxfBuilder aligned;
  // The 330 stands after a marker and so is the constraint's handle, not the object's owner.
  aligned.add(100, "AcDbBlockConstraintParameter").add(330, "5");
  // An aligned constraint takes its linear data from the section marked
  // AcDbBlockLinearConstraintParameter. The text 305 under the aligned marker is passed over,
  // which is why it is expected to be empty.
  aligned.add(100, "AcDbBlockAlignedConstraintParameter").add(305, "lost");
  aligned.add(100, "AcDbBlockLinearConstraintParameter").add(306, "kept").add(131, "1").add(131, "x");
  const auto& a = data_of<dxf_dynblock::BlockLinearConstraintParameterData>(
      read_record("BLOCKALIGNEDCONSTRAINTPARAMETER", aligned));
  EXPECT_EQ(a.constraint.handle_330, 5u);
  EXPECT_EQ(a.text_305, "");
  EXPECT_EQ(a.text_306, "kept");
  EXPECT_EQ(a.value_set.reals, (std::vector<double>{1.0}));

  // Radial and diametric constraints share a data type but each reads the section of its own
  // marker, so the same body gives 3 under one name and 0 under the other.
  DxfBuilder radial;
  radial.add(100, "AcDbBlockRadialConstraintParameter").add(140, "3");
  EXPECT_EQ(data_of<dxf_dynblock::BlockRadialConstraintParameterData>(
                read_record("BLOCKDIAMETRICCONSTRAINTPARAMETER", radial))
                .real_140,
            0.0);
  EXPECT_EQ(data_of<dxf_dynblock::BlockRadialConstraintParameterData>(
                read_record("BLOCKRADIALCONSTRAINTPARAMETER", radial))
                .real_140,
            3.0);
}

// The owner (the 330 before the first subclass marker), the reactors and the extension dictionary
// reach the document's object whatever its kind: the visibility parameter, kept in a form of its
// own, holds them as every other dynamic-block object does.
TEST(DynamicBlockObjects, CommonDataReachesTheDocumentObject) {
  struct Common {
    Handle owner = 0;
    std::vector<Handle> reactors;
    std::optional<Handle> xdictionary;
  };
  // Brings the two document forms to one shape so that the same expectations run on both. An
  // object of neither form records a failure and yields empty data, and the comparisons after it
  // then fail as well.
  const auto common_of = [](const Object& object) {
    if (const auto* parameter = object.get_if<BlockVisibilityParameter>())
      return Common{parameter->owner, parameter->reactors, parameter->xdictionary};
    if (const auto* other = object.get_if<DynamicBlockObject>())
      return Common{other->owner, other->reactors, other->xdictionary};
    ADD_FAILURE() << "no dynamic-block object";
    return Common{};
  };
  const std::pair<const char*, const char*> rows[] = {
      {"BLOCKLINEARPARAMETER", "AcDbBlockLinearParameter"},
      {"BLOCKVISIBILITYPARAMETER", "AcDbBlockVisibilityParameter"},
  };
  for (const auto& [name, marker] : rows) {
    SCOPED_TRACE(name);
    DxfBuilder section;
    section.add(0, name).add(5, "4A").add(102, "{ACAD_XDICTIONARY").add(360, "4C").add(102, "}");
    // Two reactors in braces and then a bare 330: the order of the reactors must be kept, and the
    // owner must be the handle outside the braces although it has the same code and comes later.
    section.add(102, "{ACAD_REACTORS").add(330, "4D").add(330, "4E").add(102, "}").add(330, "4F");
    section.add(100, "AcDbEvalExpr").add(90, "1").add(100, marker).add(0, "ENDSEC");
    Document document;
    DxfCodeReader reader = orvane::testing::dxf_code_reader(section);
    SectionContext context{reader};
    ASSERT_TRUE(read_objects_section(context, document).has_value());
    ASSERT_TRUE(document.objects.contains(0x4A));
    const Common common = common_of(document.objects.at(0x4A));
    EXPECT_EQ(common.owner, 0x4Fu);
    EXPECT_EQ(common.reactors, (std::vector<Handle>{0x4D, 0x4E}));
    EXPECT_EQ(common.xdictionary, Handle{0x4C});
  }
}

// A visibility parameter with two states, read through the section: it is kept in the document's
// table of visibility parameters and as an object, both under its handle.
TEST(DynamicBlockParameters, VisibilityStatesStoredInTheDocument) {
  DxfBuilder section;
  section.add(0, "BLOCKVISIBILITYPARAMETER").add(5, "4A").add(100, "AcDbBlockVisibilityParameter");
  // An unreadable 331 stays in the list as 0. The 93 claims 99, but the list is as long as the 331
  // groups present, so a count from the file does not stretch it.
  section.add(331, "1").add(331, "2").add(331, "zz").add(93, "99").add(301, "Visibility").add(281, "1");
  // After each state's name, 94 says how many of the 332 handles it takes and 95 how many of the
  // 333 handles. The handles follow all the states in two shared lists: "On" takes A1 and A2 and
  // none of the 333s, "Off" takes A3 and B1.
  section.add(303, "On").add(94, "2").add(95, "0").add(303, "Off").add(94, "1").add(95, "1");
  section.add(332, "A1").add(332, "A2").add(332, "A3").add(333, "B1");
  section.add(0, "BLOCKFLIPGRIP").add(5, "4B").add(0, "ENDSEC");
  Document document;
  DxfCodeReader reader = orvane::testing::dxf_code_reader(section);
  SectionContext context{reader};
  ASSERT_TRUE(read_objects_section(context, document).has_value());
  const auto indexed = document.visibility_parameter_index.find(0x4A);
  ASSERT_NE(indexed, document.visibility_parameter_index.end());
  ASSERT_TRUE(indexed->second.dxf_data.has_value());
  const dxf_dynblock::BlockVisibilityParameterData& data = *indexed->second.dxf_data;
  EXPECT_EQ(data.handles_331, (std::vector<Handle>{1, 2, 0}));
  ASSERT_EQ(data.states.size(), 2u);
  EXPECT_EQ(data.states[0].handles_332, (std::vector<Handle>{0xA1, 0xA2}));
  EXPECT_EQ(data.states[1].handles_332, (std::vector<Handle>{0xA3}));
  EXPECT_EQ(data.states[1].handles_333, (std::vector<Handle>{0xB1}));
  EXPECT_EQ(data.text_301, "Visibility");
  EXPECT_TRUE(data.flag_281);
  ASSERT_TRUE(document.objects.contains(0x4A));
  EXPECT_NE(document.objects.at(0x4A).get_if<BlockVisibilityParameter>(), nullptr);
  // The grip follows the visibility parameter in the section, so finding it also shows that the
  // first object's read stopped at the right group. Unlike the parameter, it is kept in the
  // general form, with the whole record inside.
  const DynamicBlockObject* grip = document.objects.at(0x4B).get_if<DynamicBlockObject>();
  ASSERT_NE(grip, nullptr);
  ASSERT_TRUE(grip->record.has_value());
  EXPECT_EQ(grip->record->kind, DynamicBlockKind::FlipGrip);
  EXPECT_EQ(grip->dxf_name, "BLOCKFLIPGRIP");
}

TEST(DynamicBlockGraph, NodesAndEdgesByTheirCodePatterns) {
  DxfBuilder body;
  body.add(100, "AcDbEvalGraph").add(96, " 5").add(97, "6");
  // A node is recognised by its run of codes: 91, 93, 95, 360 and then four link values. Here the
  // links are four 92s, and the padded " 5" still reads as 5.
  body.add(91, "1").add(93, "32").add(95, "2").add(360, "1F").add(92, "-1").add(92, " 5").add(92, "3").add(
      92, "4");
  // A group that starts no pattern is skipped by itself, so the node after it is still found.
  body.add(1, "stray");
  // The links are taken by position and not by code, so four 40s serve as well as four 92s. The 95
  // is the node's next, and its -1 is kept as it is.
  body.add(91, "2").add(93, "0").add(95, "-1").add(360, "2A").add(40, "7").add(40, "8").add(40, "9").add(
      40, "10");
  // An edge is the run 92, 93, 94, 91, 91 followed by five 90s. Both 91s belong to it, so the
  // second must not be taken for the start of a node.
  body.add(92, "0").add(93, "1").add(94, "2").add(91, "3").add(91, "4");
  for (const char* t : {"5", "6", "7", "8", "9"}) body.add(90, t);
  body.add(91, "9").add(93, "9").add(95, "9").add(360, "9").add(92, "9");  // too short for a node
  const auto& graph = data_of<dxf_dynblock::EvalGraphData>(read_record("ACAD_EVALUATION_GRAPH", body));
  ASSERT_EQ(graph.nodes.size(), 2u);
  EXPECT_EQ(graph.nodes[0].handle, 0x1Fu);
  EXPECT_EQ(graph.nodes[0].links, (std::array<int32_t, 4>{-1, 5, 3, 4}));
  EXPECT_EQ(graph.nodes[1].next, -1);
  EXPECT_EQ(graph.nodes[1].links[3], 10);
  EXPECT_EQ(graph.nodes[1].state, 2);
  ASSERT_EQ(graph.edges.size(), 1u);
  EXPECT_EQ(graph.edges[0].second_code91, 4);
  EXPECT_EQ(graph.edges[0].trailing, (std::array<int32_t, 5>{5, 6, 7, 8, 9}));
  EXPECT_EQ(graph.number_96, 5);
  EXPECT_EQ(graph.number_97, 6);
}

TEST(DynamicBlockSolidHistory, LoftAndRevolveDecodeTheirCurves) {
  const BitWriter line = line_bits();
  const std::string hex = hex_of(line.bytes());
  const std::string bits = std::to_string(line.bit_count());

  // The loft: two cross sections in one stream, the first of a type kept undecoded, then a guide.
  DxfBuilder loft;
  // The colour loses its sign, -5 giving index 5. Twenty values are written for a matrix of
  // sixteen: the first sixteen fill it, ending with 15, and the other four are ignored.
  loft.add(100, "AcDbShHistoryNode").add(62, "-5");
  for (int i = 0; i < 20; ++i) loft.add(40, std::to_string(i));
  loft.add(100, "AcDbShLoft").add(90, "3").add(91, "4");
  // The cross sections are described by pairs of 93 (type) and 94 (bit count), the guides by 96
  // and 97. Type 99 is not decoded, but its 16 bits must still move the stream on by two bytes, or
  // the line after it would start at the wrong place.
  loft.add(93, "99").add(94, "16").add(93, "19").add(94, bits).add(96, "19").add(97, bits);
  // The 310 chunks form one stream, and entities are cut from it without regard to where a chunk
  // ends. The first chunk holds both cross sections, AB CD and a line; the second holds the guide.
  loft.add(310, "ABCD" + hex).add(310, hex);
  const auto& lofted =
      data_of<dxf_dynblock::ShLoftData>(read_record("ACSH_LOFT_CLASS", loft, DwgVersion::AC1032));
  EXPECT_EQ(lofted.node.color, EntityColor::from_index(5));
  EXPECT_EQ(lofted.node.transform[15], 15.0);
  ASSERT_EQ(lofted.cross_sections.size(), 2u);
  const auto* undecoded =
      std::get_if<static_cast<std::size_t>(EmbeddedEntityKind::Undecoded)>(&lofted.cross_sections[0]);
  ASSERT_NE(undecoded, nullptr);
  EXPECT_EQ(undecoded->type_code, 99);
  EXPECT_EQ(undecoded->bytes, (std::vector<uint8_t>{0xAB, 0xCD}));
  const Line* section = line_of(lofted.cross_sections[1]);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->end, (Vector3{4, 5, 6}));
  ASSERT_EQ(lofted.guides.size(), 1u);
  ASSERT_NE(line_of(lofted.guides[0]), nullptr) << "the guide starts where the cross sections ended";

  // The revolve: the second 90 is the type, the third the bit count, in a version without a class.
  DxfBuilder revolve;
  revolve.add(100, "AcDbShRevolve").add(90, "1").add(90, "19").add(90, bits).add(310, hex).add(291, "1");
  const auto& revolved =
      data_of<dxf_dynblock::ShRevolveData>(read_record("ACSH_REVOLVE_CLASS", revolve, DwgVersion::Unknown));
  const Line* profile = line_of(revolved.profile);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->start, (Vector3{1, 2, 3}));
  // The last 90 stays in number_90, so the field ends up with the bit count. The sweep, tested
  // below, keeps its first 90 instead.
  EXPECT_EQ(revolved.number_90, static_cast<int32_t>(line.bit_count()));
  EXPECT_TRUE(revolved.flag_291);
}

TEST(DynamicBlockSolidHistory, SweepSizesAreBoundedByTheData) {
  const BitWriter line = line_bits();
  const std::string bits = std::to_string(line.bit_count());
  struct Case {
    // Sizes are held as text so that a row can carry padding or a number at the top of the 64-bit
    // range just as a file would.
    std::string first_bits;
    std::string second_bits;
    bool second_present;
  } cases[] = {
      {bits, bits, true},
      // The largest size: its byte count must not wrap to 0, which would hand the first entity no
      // bytes at all.
      {"18446744073709551615", "18446744073709551615", true},
      {"  " + bits, "0", false},  // right-aligned
  };
  for (const Case& c : cases) {
    DxfBuilder sweep;
    // The first 90 is the node's class number, and the next two are the bit counts of the two
    // entities. Rounding 18446744073709551615 bits up by adding 7 would wrap to 6, and 6 / 8 is 0
    // bytes; the size has to be held to the bytes present instead.
    sweep.add(100, "AcDbShSweepBase").add(90, "1").add(90, c.first_bits).add(90, c.second_bits);
    // Both entities come in one 310 here, unlike the next test. The 70 is clamped to a byte rather
    // than narrowed: 300 gives 255, where narrowing would give 44.
    sweep.add(92, "19").add(93, "19").add(310, hex_of(line.bytes()) + hex_of(line.bytes())).add(70, "300");
    const auto& data = data_of<dxf_dynblock::ShSweepBaseData>(read_record("ACSH_SWEEP_CLASS", sweep));
    SCOPED_TRACE(c.first_bits);
    const Line* first = line_of(data.first_entity);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->end, (Vector3{4, 5, 6}));
    // A size of 0 leaves the second entity out altogether, even though its type code and its bytes
    // are present. For the largest size its presence alone is checked, not its kind.
    EXPECT_EQ(data.second_entity.has_value(), c.second_present);
    EXPECT_EQ(data.byte_70, 255);
  }
}

// A sweep as files write it: the history node's matrix one value a code from 40 to 55 (codes 50 to 55
// in degrees, as every value of those codes), the node's class number in the first 90, and each
// entity's bytes after its own type code and size, a byte more than its bits fill.
TEST(DynamicBlockSolidHistory, SweepAsFilesWriteIt) {
  // The two lines differ in every coordinate, so an exchange of profile and path, or one line read
  // twice, would show.
  const BitWriter profile = line_bits({1, 2, 3}, {4, 5, 6});
  const BitWriter path = line_bits({7, 8, 9}, {10, 11, 12});
  DxfBuilder sweep;
  sweep.add(100, "AcDbShHistoryNode");
  for (int code = 40; code <= 55; ++code) {
    // A 4 by 4 matrix stored as a list has its diagonal at every fifth value, here codes 40, 45,
    // 50 and 55. The last two are written as 57.29577951308232, one radian in degrees, and must
    // come back as 1.
    const bool diagonal = (code - 40) % 5 == 0;
    sweep.add(code, !diagonal ? "0.0" : code >= 50 ? "57.29577951308232" : "1.0");
  }
  sweep.add(100, "AcDbShSweepBase").add(90, "33").add(91, "29");
  // Each entity has its own 310 and an extra byte, CC, after its bits. The second entity must
  // start at its own data and not at that leftover byte, so the sizes cannot simply be used to
  // walk one joined stream.
  sweep.add(92, "19").add(90, std::to_string(profile.bit_count())).add(310, hex_of(profile.bytes()) + "CC");
  sweep.add(93, "19").add(90, std::to_string(path.bit_count())).add(310, hex_of(path.bytes()) + "CC");
  const auto& data = data_of<dxf_dynblock::ShSweepBaseData>(read_record("ACSH_SWEEP_CLASS", sweep));
  // The tolerance allows for the last-digit rounding of the conversion from degrees; the expected
  // pattern is the identity matrix.
  for (std::size_t i = 0; i < data.history.transform.size(); ++i)
    EXPECT_NEAR(data.history.transform[i], i % 5 == 0 ? 1.0 : 0.0, 1e-15) << "matrix value " << i;
  // The 90s that give the entity sizes come later and must not overwrite the class number read
  // from the first one.
  EXPECT_EQ(data.number_90, 33);
  EXPECT_EQ(data.number_91, 29);
  const Line* first = line_of(data.first_entity);
  const Line* second = line_of(data.second_entity);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->start, (Vector3{1, 2, 3}));
  EXPECT_EQ(second->start, (Vector3{7, 8, 9}));
  EXPECT_EQ(second->end, (Vector3{10, 11, 12}));
}

TEST(DynamicBlockSolidHistory, PrimitivesAndBrep) {
  DxfBuilder boolean;
  // A value too wide for the field keeps its low bits: 65537 is 65536 + 1 and gives operation 1.
  boolean.add(100, "AcDbShBoolean").add(280, "65537").add(92, "  3");
  const auto& op = data_of<dxf_dynblock::ShBooleanData>(read_record("ACSH_BOOLEAN_CLASS", boolean));
  EXPECT_EQ(op.operation, 1);
  EXPECT_EQ(op.number_92, 3);

  DxfBuilder wedge;
  // Box and wedge share a data type but not a marker, so a box section inside a wedge leaves the
  // wedge's numbers at 0.
  wedge.add(100, "AcDbShBox").add(40, "2");
  EXPECT_EQ(data_of<dxf_dynblock::ShBoxData>(read_record("ACSH_WEDGE_CLASS", wedge)).real_40, 0.0);

  DxfBuilder fillet;
  fillet.add(100, "AcDbShFillet")
      .add(94, "3")
      .add(94, "x")
      .add(94, "5")
      .add(41, "1")
      .add(41, "2")
      .add(42, "3");
  // The unreadable 94 is dropped from the edges. The 41 and 42 lists are gathered separately and
  // keep their own lengths; neither is padded to match the other or the edges.
  const auto& rounded = data_of<dxf_dynblock::ShFilletData>(read_record("ACSH_FILLET_CLASS", fillet));
  EXPECT_EQ(rounded.edges, (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(rounded.reals_41.size(), 2u);
  EXPECT_EQ(rounded.reals_42.size(), 1u);

  DxfBuilder brep;
  // A 1 starts a new line of the text and a 3 is joined to the line before it, so A1 and A2 make
  // one line and C the next, each closed by a line break. The 90 after the next marker belongs to
  // the solid itself, not to its geometry.
  brep.add(100, "AcDbModelerGeometry").add(70, "2").add(1, "A1").add(3, "A2").add(1, "C");
  brep.add(100, "AcDbShBrep").add(90, "7");
  const auto& body = data_of<dxf_dynblock::ShBrepData>(read_record("ACSH_BREP_CLASS", brep));
  EXPECT_EQ(body.modeler.sat_text, "A1A2\nC\n") << "a 3 continues the line before it";
  EXPECT_TRUE(body.modeler.end_flag);
  EXPECT_EQ(body.number_90, 7);
}

TEST(DynamicBlockSmallRecords, RepresentationDependencyAndGripExpression) {
  DxfBuilder wrong_marker;
  // Carries the marker of the first of two names that share a kind and a data type. Under the
  // second name, whose marker is AcDbDynamicBlockPurgePreventer, the section is passed over and
  // the same 70 stays at 0.
  wrong_marker.add(100, "AcDbBlockRepresentationData").add(70, "1").add(340, "1F");
  const auto& rep =
      data_of<dxf_dynblock::BlockRefVersionData>(read_record("ACDB_BLOCKREPRESENTATION_DATA", wrong_marker));
  EXPECT_EQ(rep.number_70, 1);
  EXPECT_EQ(rep.handle_340, 0x1Fu);
  EXPECT_EQ(data_of<dxf_dynblock::BlockRefVersionData>(
                read_record("ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", wrong_marker))
                .number_70,
            0);

  DxfBuilder body;
  // The number is narrowed to 16 bits: 70000 - 65536 = 4464. The -1 that follows under another
  // marker must not replace it.
  body.add(100, "AcDbBlockParameterDependencyBody").add(90, "70000");
  body.add(100, "AcDbAssocDependencyBody").add(1, "lost").add(90, "-1");
  EXPECT_EQ(data_of<dxf_dynblock::ParamDependencyBodyData>(read_record("BLOCKPARAMDEPENDENCYBODY", body))
                .number_90_param,
            4464);
  EXPECT_EQ(data_of<dxf_dynblock::ParamDependencyBodyData>(read_record("ACDBBLOCKPARAMDEPENDENCYBODY", body))
                .text_1,
            "");

  DxfBuilder grip;
  // The 90 is the node id of the expression base, and the 300 belongs to the grip's own section;
  // both come from one record, each read under its marker.
  grip.add(100, "AcDbEvalExpr").add(90, "3").add(100, "AcDbBlockGripExpr").add(91, "2").add(300, "X");
  const auto& expr =
      data_of<dxf_dynblock::BlockGripExprData>(read_record("BLOCKGRIPLOCATIONCOMPONENT", grip));
  EXPECT_EQ(expr.expr.node_id, 3);
  EXPECT_EQ(expr.text_300, "X");
}

// Two counts of a lookup action multiply to over two billion entries; the entries end with the
// longest of the lists that give them values.
TEST(DynamicBlockCounts, LookupEntriesEndWithTheirLists) {
  DxfBuilder lookup;
  // 65536 x 65536 is 2^32, which would be 0 in 32-bit arithmetic and far too much to allocate in
  // full. The entries are bounded by the groups present, here one 94 and one 302, so one entry
  // remains, while the count itself is kept as the file gives it.
  lookup.add(100, "AcDbBlockLookupAction").add(92, "65536").add(93, "65536").add(94, "1").add(302, "a");
  const auto& looked = data_of<dxf_dynblock::LookupActionData>(read_record("BLOCKLOOKUPACTION", lookup));
  EXPECT_EQ(looked.number_92, 65536);
  EXPECT_EQ(looked.entries.size(), 1u);
  EXPECT_EQ(looked.texts_302.size(), 1u);

  DxfBuilder negative;
  // With one count negative the product is below zero. That means no entries, even though a 94 is
  // present; turned into an unsigned size it would be enormous.
  negative.add(100, "AcDbBlockLookupAction").add(92, "65536").add(93, "-65536").add(94, "1");
  EXPECT_TRUE(
      data_of<dxf_dynblock::LookupActionData>(read_record("BLOCKLOOKUPACTION", negative)).entries.empty());
}

}  // namespace dynamic_block_objects_test
}  // namespace korvidan
