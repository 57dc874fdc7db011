// The corpus drawings through the extended-object readers: no object of the render, linetype,
// wrapper or proxy routes stays unknown, and the figures an independent look at the files gave.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader/object_dispatch.h"
#include "testing/corpus.h"

namespace korvidan {
namespace extended_objects_corpus_test {

// Reads the corpus drawings once into small per-drawing tallies and lets two tests check those
// tallies instead of the documents. corpus_objects opens and reads each file, sorts its objects
// into counts and copies, and keeps the result in a map keyed by file stem; drawing looks one stem
// up. Objects that a route should have understood, and reads that failed, end as text in
// misrouted, so the first test reports both by name. The second test compares fixed drawings with
// known figures. Both skip when the map is empty.
struct DrawingObjects {
  std::vector<dxf_objects::Sun> suns;
  std::vector<dxf_objects::DataTable> data_tables;
  std::size_t table_owned_records = 0;   // handle cells that name an XRECORD the table owns
  std::vector<int32_t> proxy_class_ids;  // the application's class numbers
  std::size_t proxy_classes_499 = 0;
  std::size_t section_view_styles = 0;
  std::size_t detail_view_styles = 0;
  std::size_t document_options = 0;
  bool section_view_style_set = false;
  std::vector<std::string> misrouted;   // unknown or unrecognised objects of these routes
};

// Every drawing of the corpus, read once for the whole suite.
const std::map<std::string, DrawingObjects>& corpus_objects() {
  // The lambda runs on the first call, and later calls return the same map. It is const and lives
  // until the program ends, so references and pointers into it stay valid across tests.
  static const std::map<std::string, DrawingObjects> drawings = [] {
    std::map<std::string, DrawingObjects> out;
    for (const std::filesystem::path& path : orvane::testing::corpus_files("dxf", ".dxf")) {
      std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
      // A file that cannot be loaded or opened leaves no entry at all, so the first test does not
      // see it. The tests that name a stem catch it through their null check.
      if (!bytes) continue;
      Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
      if (!reader) continue;
      Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
      // The entry is made before the outcome is looked at, so that a failed read still has a place
      // to leave its message. Paths with the same stem share one entry, and their counts add up.
      DrawingObjects& drawing = out[path.stem().string()];
      if (!outcome) {
        drawing.misrouted.push_back("read failed: " + outcome.error().to_string());
        continue;
      }
      drawing.section_view_style_set = outcome->document.section_view_style.has_value();
      for (const auto& [handle, object] : outcome->document.objects) {
        if (const auto* unknown = object.get_if<UnknownObject>()) {
          // The route is worked out again from the name because an unknown object carries no trace
          // of it. Unknown objects of other routes are let through on purpose: they say nothing
          // about these readers.
          const ObjectReaderKind route = object_reader_for_name(unknown->name);
          if (route == ObjectReaderKind::Render || route == ObjectReaderKind::LinetypeComponent ||
              route == ObjectReaderKind::Generic || route == ObjectReaderKind::ProxyObject)
            drawing.misrouted.push_back(unknown->name.str());
        } else if (const auto* extended = object.get_if<ExtendedObject>(); extended && extended->render) {
          const dxf_objects::RenderViewKind& kind = extended->render->kind;
          if (const auto* sun = std::get_if<dxf_objects::Sun>(&kind)) drawing.suns.push_back(*sun);
          if (const auto* table = std::get_if<dxf_objects::DataTable>(&kind)) {
            drawing.data_tables.push_back(*table);
            for (const dxf_objects::DataTableColumn& column : table->columns) {
              for (const DataTableCell& cell : column.cells) {
                // A null pointer is passed down the chain: a cell without a handle, a handle
                // without an object and an object that is no XRECORD all end as null and add 0. A
                // record counts when its owner is the very table being walked.
                const Handle* named = std::get_if<Handle>(&cell.value);
                const Object* record = named ? outcome->document.object(*named) : nullptr;
                const XRecord* xrecord = record ? record->get_if<XRecord>() : nullptr;
                drawing.table_owned_records += xrecord != nullptr && xrecord->owner == handle;
              }
            }
          }
          drawing.section_view_styles += std::holds_alternative<dxf_objects::SectionViewStyle>(kind);
          drawing.detail_view_styles += std::holds_alternative<dxf_objects::DetailViewStyle>(kind);
          drawing.document_options += std::holds_alternative<dxf_objects::CsAcDocumentOptions>(kind);
          if (std::holds_alternative<dxf_objects::Unrecognised>(kind))
            drawing.misrouted.push_back("unrecognised");
        } else if (const auto* proxy = object.get_if<ProxyObject>()) {
          drawing.proxy_class_ids.push_back(proxy->application_class_id);
          drawing.proxy_classes_499 += proxy->class_id == 499;
        }
      }
      // Sorting makes the list independent of the order in which the document hands out its
      // objects, so a test can compare it with a literal list.
      std::sort(drawing.proxy_class_ids.begin(), drawing.proxy_class_ids.end());
    }
    return out;
  }();
  return drawings;
}

// Uses find, since the shared map is const and a missing stem must give null rather than a new
// empty entry. Callers check for null before they read a field.
const DrawingObjects* drawing(const std::string& stem) {
  const auto found = corpus_objects().find(stem);
  return found == corpus_objects().end() ? nullptr : &found->second;
}

TEST(ExtendedObjectsCorpus, NoObjectOfTheseRoutesIsUnknown) {
  if (corpus_objects().empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const auto& [stem, objects] : corpus_objects()) {
    // The message is evaluated only when the expectation fails, that is when misrouted holds
    // something, so front is not called on an empty list.
    EXPECT_TRUE(objects.misrouted.empty()) << stem << ": " << objects.misrouted.front();
    // A drawing may lack both styles, but one that has either must have exactly one of each and a
    // section view style set in the document.
    if (objects.section_view_styles + objects.detail_view_styles > 0) {
      EXPECT_EQ(objects.section_view_styles, 1u) << stem;
      EXPECT_EQ(objects.detail_view_styles, 1u) << stem;
      EXPECT_TRUE(objects.section_view_style_set) << stem;
    }
  }
}

TEST(ExtendedObjectsCorpus, SunDataTableOptionsAndProxies) {
  if (corpus_objects().empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const char* stem : {"example_2007", "example_2010", "example_2013", "example_2018"}) {
    SCOPED_TRACE(stem);
    const DrawingObjects* objects = drawing(stem);
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->suns.size(), 1u);
    const dxf_objects::Sun& sun = objects->suns[0];
    EXPECT_EQ(sun.julian_day, 2458383);
    EXPECT_EQ(sun.seconds_past_midnight, 54000000);
    EXPECT_EQ(sun.intensity, 1.0);
    // 16777215 is 0xFFFFFF, hence 255 for each of red, green and blue.
    EXPECT_EQ(sun.color, EntityColor::from_rgb(255, 255, 255)) << "421 16777215 replaces 63 7";
    EXPECT_EQ(sun.shadow_map_size, 256);
  }
  for (const char* stem : {"example_2000", "example_2000_binary", "example_2004"}) {
    SCOPED_TRACE(stem);
    const DrawingObjects* objects = drawing(stem);
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->data_tables.size(), 1u);
    const dxf_objects::DataTable& table = objects->data_tables[0];
    EXPECT_EQ(table.row_count, 180);
    // A column of reals (40), two of integers (93) and one of handles (360), 180 cells each.
    ASSERT_EQ(table.columns.size(), 4u);
    const int32_t types[] = {2, 1, 1, 6};
    // The assertion on four columns above protects this indexing; types lists the expected column
    // types in the same order.
    for (std::size_t c = 0; c < 4; ++c) {
      EXPECT_EQ(table.columns[c].column_type, types[c]);
      EXPECT_EQ(table.columns[c].cells.size(), 180u);
    }
    // Comparing whole values also checks that the cell holds a real and not an integer of the same
    // size. A column that is too short makes at throw, which fails the test, since the size check
    // above does not stop it.
    EXPECT_EQ(table.columns[0].cells.at(0).value, DataTableCell{1127.0}.value);
    EXPECT_EQ(table.columns[0].cells.at(9).value, DataTableCell{1127.0}.value);
    // One column of handles with 180 cells gives 180, so no handle of it failed to reach an owned
    // record.
    EXPECT_EQ(objects->table_owned_records, 180u) << "each handle names an XRECORD the table owns";
  }
  ASSERT_NE(drawing("2000_PolyLine2D"), nullptr);
  EXPECT_EQ(drawing("2000_PolyLine2D")->document_options, 1u);
  ASSERT_NE(drawing("2018_Constraints"), nullptr);
  EXPECT_EQ(drawing("2018_Constraints")->proxy_class_ids, (std::vector<int32_t>{515, 515, 516, 517, 517}));
  // The list above has five proxies and five carry class 499, so all of them do, while their
  // application class numbers differ.
  EXPECT_EQ(drawing("2018_Constraints")->proxy_classes_499, 5u)
      << "the 90 groups of the object's own data do not replace the proxy's class number";
  for (const auto& [stem, count] :
       std::map<std::string, std::size_t>{{"example_r13", 69}, {"example_r14", 68}, {"sample_r14", 58}}) {
    ASSERT_NE(drawing(stem), nullptr) << stem;
    EXPECT_EQ(drawing(stem)->proxy_class_ids.size(), count) << stem;
  }
}

}  // namespace extended_objects_corpus_test
}  // namespace korvidan
