// The miscellaneous class readers on the drawings of the corpus: every record of their classes
// yields its record, and the figures of the DXF twins (sun, data tables, view styles, markers) come
// out of the DWG files too.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/support/unicode_case.h"
#include "testing/corpus.h"
#include "testing/corpus_drawings.h"

namespace korvidan {
namespace misc_class_corpus_test {

using Drawing = orvane::testing::CorpusDrawing;

const std::vector<Drawing>& drawings() {
  return orvane::testing::corpus_dwg_drawings();
}

// The records of the miscellaneous classes in a drawing, by kind index.
std::vector<const dwg_class::MiscObjectRecord*> misc_records(const Document& document) {
  std::vector<const dwg_class::MiscObjectRecord*> out;
  for (const auto& [handle, object] : document.objects) {
    if (const ExtendedObject* extended = object.get_if<ExtendedObject>(); extended && extended->record) {
      out.push_back(extended->record.get());
    }
  }
  return out;
}

template <class K>
std::vector<const K*> records_of(const Document& document) {
  std::vector<const K*> out;
  for (const dwg_class::MiscObjectRecord* record : misc_records(document)) {
    if (const K* kind = record->get_if<K>()) out.push_back(kind);
  }
  return out;
}

// Whether the reader accepts a class name: a record read with it is returned.
bool accepted_name(const std::string& name) {
  ObjectRecordReader record;
  return name != "VBA_PROJECT" &&
         dwg_class::read_misc_class_object(record, name, DwgFormatClass::R2010Plus, DwgVersion::AC1032)
             .has_value();
}

}  // namespace misc_class_corpus_test

TEST(MiscClassCorpus, NoRecordOfTheseClassesIsLeftUnread) {
  namespace t = misc_class_corpus_test;
  if (t::drawings().empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const t::Drawing& drawing : t::drawings()) {
    SCOPED_TRACE(drawing.name);
    std::set<std::string> unread;
    for (const auto& [handle, object] : drawing.document.objects) {
      const UnknownObject* unknown = object.get_if<UnknownObject>();
      if (unknown && unknown->dwg_record && t::accepted_name(unicode_upper(unknown->name)))
        unread.insert(unknown->name.str());
    }
    EXPECT_TRUE(unread.empty()) << "left unread: " << *unread.begin();
  }
}

TEST(MiscClassCorpus, FiguresOfTheDxfTwins) {
  namespace t = misc_class_corpus_test;
  if (t::drawings().empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const std::set<std::string> sun_drawings = {"example_2007.dwg", "example_2010.dwg", "example_2013.dwg",
                                              "example_2018.dwg"};
  const std::set<std::string> table_drawings = {"example_2000.dwg", "example_2004.dwg"};
  std::size_t suns_seen = 0;
  std::size_t tables_seen = 0;
  bool marker_seen = false;
  for (const t::Drawing& drawing : t::drawings()) {
    SCOPED_TRACE(drawing.name);
    const Document& document = drawing.document;
    if (sun_drawings.contains(drawing.name)) {
      const auto suns = t::records_of<dwg_class::Sun>(document);
      ASSERT_FALSE(suns.empty());
      for (const dwg_class::Sun* sun : suns) {
        EXPECT_EQ(sun->julian_day, 2458383);
        EXPECT_EQ(sun->time, 54000000);
        EXPECT_EQ(sun->intensity, 1.0);
        EXPECT_EQ(sun->shadow_map_size, 256);
      }
      ++suns_seen;
    }
    if (table_drawings.contains(drawing.name)) {
      // As the DXF twins write it: a column of reals, two of integers and one of handles, each of 180
      // cells; the handles name the XRECORDs that the table owns.
      const auto tables = t::records_of<dwg_class::DataTable>(document);
      ASSERT_EQ(tables.size(), 1u);
      const dwg_class::DataTable& table = *tables[0];
      EXPECT_EQ(table.row_count, 180);
      ASSERT_EQ(table.columns.size(), 4u);
      const int32_t types[] = {2, 1, 1, 6};
      for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(table.columns[c].value_type, types[c]);
        ASSERT_EQ(table.columns[c].cells.size(), 180u);
      }
      EXPECT_EQ(table.columns[0].cells[0].value, DataTableCell{1127.0}.value);
      EXPECT_EQ(table.columns[0].cells[9].value, DataTableCell{1127.0}.value);
      EXPECT_EQ(table.columns[1].cells[0].value, DataTableCell{int32_t{0}}.value);
      Handle table_handle = 0;
      for (const auto& [handle, object] : document.objects) {
        const ExtendedObject* extended = object.get_if<ExtendedObject>();
        if (extended && extended->record && extended->record->get_if<dwg_class::DataTable>())
          table_handle = handle;
      }
      for (const DataTableCell& cell : table.columns[3].cells) {
        const Handle* named = std::get_if<Handle>(&cell.value);
        ASSERT_NE(named, nullptr);
        const auto object = document.objects.find(*named);
        ASSERT_NE(object, document.objects.end()) << std::hex << *named;
        const XRecord* record = object->second.get_if<XRecord>();
        ASSERT_NE(record, nullptr) << std::hex << *named;
        EXPECT_EQ(record->owner, table_handle);
      }
      ++tables_seen;
    }
    if (drawing.name == "2000_PolyLine2D.dwg") {
      EXPECT_FALSE(t::records_of<dwg_class::CsacDocumentOptions>(document).empty());
      marker_seen = true;
    }
    // A drawing with view styles holds one of each, and the section view style fills the slot.
    const auto section_styles = t::records_of<dwg_class::SectionViewStyle>(document);
    const auto detail_styles = t::records_of<dwg_class::DetailViewStyle>(document);
    if (!section_styles.empty() || !detail_styles.empty()) {
      EXPECT_EQ(section_styles.size(), 1u);
      EXPECT_EQ(detail_styles.size(), 1u);
      EXPECT_TRUE(document.section_view_style.has_value());
    }
  }
  EXPECT_EQ(suns_seen, sun_drawings.size());
  EXPECT_EQ(tables_seen, table_drawings.size());
  EXPECT_TRUE(marker_seen);
}

}  // namespace korvidan
