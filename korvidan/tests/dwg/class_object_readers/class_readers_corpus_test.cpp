// The associative, index, dynamic-block, solid-history and linetype readers on the drawings of the
// corpus: every record of their classes yields its record, and the figures of the DXF twins
// (dimension associativity, networks, actions, dependencies, constraint groups, evaluation graphs and
// solid histories) come out of the DWG files too.

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/class_object_readers/assoc_readers.h"
#include "korvidan/io/dwg/class_object_readers/dynamic_block_objects.h"
#include "korvidan/io/dwg/class_object_readers/index_table_objects.h"
#include "korvidan/io/dwg/class_object_readers/solid_history_objects.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/support/unicode_case.h"
#include "testing/corpus.h"
#include "testing/corpus_drawings.h"

namespace korvidan {
namespace class_readers_corpus_test {

using Drawing = orvane::testing::CorpusDrawing;

const std::vector<Drawing>& drawings() {
  return orvane::testing::corpus_dwg_drawings();
}

// Whether one of these readers accepts a class name: a record read with it is returned.
bool accepted_name(const std::string& upper) {
  ObjectRecordReader record;
  if (dwg_class::read_assoc_object(record, upper, DwgFormatClass::R2010Plus, DwgVersion::AC1032)) return true;
  if (dwg_class::read_index_and_table_objects(record, upper)) return true;
  if (dwg_class::read_dynamic_block_object(record, upper)) return true;
  if (dwg_class::read_solid_history_object(record, upper, DwgFormatClass::R2010Plus, DwgVersion::AC1032)) {
    return true;
  }
  return upper == "LSDEFINITION" || upper == "LSPOINTCOMPONENT" || upper == "LSSYMBOLCOMPONENT" ||
         upper == "LSCOMPOUNDCOMPONENT" || upper == "LSINTERNALCOMPONENT" ||
         upper == "LSSTROKEPATTERNCOMPONENT";
}

// How many associative records of each kind a drawing holds.
std::map<std::size_t, int> assoc_kinds(const Document& document) {
  std::map<std::size_t, int> out;
  for (const auto& [handle, object] : document.objects) {
    if (const auto* assoc = object.get_if<AssociativeObject>(); assoc && assoc->dwg) {
      ++out[assoc->dwg->record.value.index()];
    }
  }
  return out;
}

template <class K>
std::vector<const K*> dynamic_blocks_of(const Document& document) {
  std::vector<const K*> out;
  for (const auto& entry : document.objects) {
    const Object& object = entry.second;
    if (const auto* o = object.get_if<DynamicBlockObject>(); o && o->dynamic_block) {
      if (const K* kind = o->dynamic_block->get_if<K>()) out.push_back(kind);
    }
  }
  return out;
}

template <class K>
std::vector<const K*> histories_of(const Document& document) {
  std::vector<const K*> out;
  for (const auto& entry : document.objects) {
    const Object& object = entry.second;
    if (const auto* o = object.get_if<DynamicBlockObject>(); o && o->solid_history) {
      if (const K* kind = o->solid_history->get_if<K>()) out.push_back(kind);
    }
  }
  return out;
}

template <class K>
std::vector<const K*> assoc_of(const Document& document) {
  std::vector<const K*> out;
  for (const auto& entry : document.objects) {
    const Object& object = entry.second;
    if (const auto* o = object.get_if<AssociativeObject>(); o && o->dwg) {
      if (const K* kind = o->dwg->record.get_if<K>()) out.push_back(kind);
    }
  }
  return out;
}

// The index of a node kind in the node data variant.
template <class K>
std::size_t variant_index() {
  return dwg_class::ConstraintNodeData(K{}).index();
}

TEST(ClassReadersCorpus, NoRecordOfTheseClassesIsLeftUnread) {
  if (drawings().empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const Drawing& drawing : drawings()) {
    SCOPED_TRACE(drawing.name);
    std::set<std::string> unread;
    for (const auto& [handle, object] : drawing.document.objects) {
      const UnknownObject* unknown = object.get_if<UnknownObject>();
      if (unknown && unknown->dwg_record && accepted_name(unicode_upper(unknown->name))) {
        unread.insert(unknown->name.str());
      }
    }
    EXPECT_TRUE(unread.empty()) << "left unread: " << *unread.begin();
  }
}

TEST(ClassReadersCorpus, AssociativeFiguresOfTheDxfTwins) {
  if (drawings().empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  namespace assoc = dwg_class::assoc;
  const std::set<std::string> examples = {"example_2000.dwg", "example_2004.dwg", "example_2007.dwg",
                                          "example_2010.dwg", "example_2013.dwg", "example_2018.dwg"};
  // The 2018 drawing stores its associative objects as proxy objects, which this route does not
  // reach.
  const std::set<std::string> constraints = {"2000_Constraints.dwg", "2007_Constraints.dwg"};
  std::size_t examples_seen = 0;
  std::size_t constraints_seen = 0;
  for (const Drawing& drawing : drawings()) {
    SCOPED_TRACE(drawing.name);
    const std::map<std::size_t, int> kinds = assoc_kinds(drawing.document);
    const auto count = [&kinds](std::size_t kind) {
      const auto found = kinds.find(kind);
      return found == kinds.end() ? 0 : found->second;
    };
    if (examples.contains(drawing.name)) {
      ++examples_seen;
      EXPECT_EQ(count(24), 8) << "DIMASSOC";
      EXPECT_EQ(count(5), 2) << "networks";
      EXPECT_EQ(count(4), 1) << "actions";
      EXPECT_EQ(count(0), 1) << "dependencies";
      EXPECT_EQ(count(2), 1) << "geometric dependencies";
      EXPECT_EQ(count(13), 1) << "osnap point-reference parameters";
      EXPECT_EQ(count(19), 1) << "vertex parameters";
      EXPECT_EQ(count(25), 1) << "sub-entity managers";
      EXPECT_EQ(count(7), 1) << "associative sub-entity managers";
      const auto bodies = assoc_of<assoc::DimActionBody>(drawing.document);
      ASSERT_EQ(bodies.size(), 1u);
      EXPECT_EQ(bodies[0]->body_kind, 2) << "an aligned dimension body";
      // As the DXF twins write them: the R2010 drawing keeps the layout of R2007 (its version 1 and
      // the parameter-based body); from R2013 on the version is 2 and the action's handle follows.
      const bool newer = drawing.name == "example_2013.dwg" || drawing.name == "example_2018.dwg";
      EXPECT_EQ(bodies[0]->int_a, newer ? 0 : 1);
      EXPECT_EQ(bodies[0]->short_a, newer ? 2 : 0);
      EXPECT_EQ(bodies[0]->handle_a, newer ? 0x397u : 0u);
      EXPECT_EQ(bodies[0]->handle_b, 0u);
      EXPECT_EQ(bodies[0]->handle_c, 0x393u);
      const auto geometry = assoc_of<assoc::GeomDependency>(drawing.document);
      ASSERT_EQ(geometry.size(), 1u);
      EXPECT_EQ(geometry[0]->name, newer ? "" : "AcDbAssocSimplePersSubentId");
      const std::vector<int32_t> values =
          newer ? std::vector<int32_t>{0, 3, 3} : std::vector<int32_t>{0, -1003, 3};
      EXPECT_EQ(geometry[0]->subent_values, values);
      EXPECT_FALSE(geometry[0]->flag_b);
    }
    if (constraints.contains(drawing.name)) {
      ++constraints_seen;
      EXPECT_EQ(count(2), 2) << "geometric dependencies";
      for (const assoc::GeomDependency* geometry : assoc_of<assoc::GeomDependency>(drawing.document)) {
        EXPECT_EQ(geometry->name, "AcDbAssocSingleEdgePersSubentId");
        EXPECT_TRUE(geometry->subent_values.empty());
      }
      EXPECT_EQ(count(5), 2) << "networks";
      const auto groups = assoc_of<assoc::ConstraintGroup>(drawing.document);
      ASSERT_EQ(groups.size(), 1u);
      // The twin's nine nodes, named one by one in these files: a constrained circle, a bounded
      // line, three implicit points and four constraints.
      EXPECT_EQ(groups[0]->node_count, 9u);
      std::map<std::size_t, int> node_kinds;
      for (const dwg_class::ConstraintGroupNode& node : groups[0]->nodes) ++node_kinds[node.data.index()];
      const std::map<std::size_t, int> expected = {
          {variant_index<dwg_class::constraint_node::ConstrainedCircle>(), 1},
          {variant_index<dwg_class::constraint_node::ConstrainedBoundedLine>(), 1},
          {variant_index<dwg_class::constraint_node::ConstrainedImplicitPoint>(), 3},
          {variant_index<dwg_class::constraint_node::GeometricConstraint>(), 4},
      };
      EXPECT_EQ(node_kinds, expected);
    }
  }
  EXPECT_EQ(examples_seen, examples.size());
  EXPECT_EQ(constraints_seen, constraints.size());
}

TEST(ClassReadersCorpus, EvaluationGraphsAndSolidHistories) {
  if (drawings().empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  namespace sh = dwg_class::solid_history;
  const std::set<std::string> examples = {"example_2007.dwg", "example_2010.dwg", "example_2013.dwg",
                                          "example_2018.dwg"};
  std::size_t seen = 0;
  for (const Drawing& drawing : drawings()) {
    if (!examples.contains(drawing.name)) continue;
    SCOPED_TRACE(drawing.name);
    ++seen;
    EXPECT_EQ(dynamic_blocks_of<dwg_class::dynblock::EvaluationGraph>(drawing.document).size(), 1u);
    EXPECT_EQ(histories_of<sh::History>(drawing.document).size(), 1u);
    const auto sweeps = histories_of<sh::Sweep>(drawing.document);
    EXPECT_EQ(sweeps.size(), 1u);
  }
  EXPECT_EQ(seen, examples.size());
}

// As in the DXF twins, every sweep's profile and path are lightweight polylines (these files store
// them after the transforms, with their sizes in bits).
TEST(ClassReadersCorpus, EverySweepDecodesItsTwoCurves) {
  if (drawings().empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  std::set<std::string> with_sweeps;
  for (const Drawing& drawing : drawings()) {
    SCOPED_TRACE(drawing.name);
    for (const dwg_class::solid_history::Sweep* sweep :
         histories_of<dwg_class::solid_history::Sweep>(drawing.document)) {
      with_sweeps.insert(drawing.name);
      const dwg_class::solid_history::SweepPart& part = sweep->sweep;
      ASSERT_TRUE(part.profile.has_value());
      ASSERT_TRUE(part.path.has_value());
      EXPECT_TRUE(std::holds_alternative<LwPolyline>(part.profile->entity));
      EXPECT_TRUE(std::holds_alternative<LwPolyline>(part.path->entity));
    }
  }
  const std::set<std::string> expected = {"example_r14.dwg",  "example_2000.dwg", "example_2004.dwg",
                                          "example_2007.dwg", "example_2010.dwg", "example_2013.dwg",
                                          "example_2018.dwg"};
  EXPECT_EQ(with_sweeps, expected);
}

}  // namespace class_readers_corpus_test
}  // namespace korvidan
