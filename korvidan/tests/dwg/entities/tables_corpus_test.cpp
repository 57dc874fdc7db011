// The tables of the corpus drawings read through read_dwg: the ACAD_TABLE of every example_20xx
// drawing has the 20 rows and 9 columns its DXF twin states, in both table layouts, and the table
// styles and table contents are kept as what they are, never as unknown objects.

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "testing/corpus.h"

namespace tables_corpus_test {

using namespace korvidan;

TEST(TablesCorpus, ExampleTablesHaveTwentyRowsOfNineColumns) {
  const auto paths = orvane::testing::corpus_files("dwg", ".dwg");
  int checked = 0;
  for (const auto& path : paths) {
    const std::string stem = path.stem().string();
    if (!stem.starts_with("example_20")) continue;
    SCOPED_TRACE(stem);
    const auto bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes.has_value());
    DwgReadInput input;
    input.data = *bytes;
    Result<DwgReadResult> read = read_dwg(std::move(input));
    ASSERT_TRUE(read.has_value());
    ++checked;
    std::vector<const Table*> tables;
    for (const SharedEntity& entity : read->document.entities) {
      if (const Table* table = entity->get_if<kind_index(EntityKind::Table)>()) tables.push_back(table);
    }
    ASSERT_EQ(tables.size(), 1u);
    const Table& table = *tables[0];
    EXPECT_EQ(table.rows.size(), 20u);
    ASSERT_EQ(table.columns.size(), 9u);
    for (const TableRow& row : table.rows) EXPECT_EQ(row.cells.size(), 9u);
    EXPECT_TRUE(table.table_style_handle.has_value());
    EXPECT_TRUE(table.block_record_handle.has_value());
    EXPECT_GT(table.columns[0].width, 0.0);
    EXPECT_GT(table.rows[0].height, 0.0);
    std::size_t styles = 0;
    for (const auto& [handle, object] : read->document.objects) {
      if (object.get_if<TableStyle>()) ++styles;
      if (const UnknownObject* unknown = object.get_if<UnknownObject>()) {
        EXPECT_NE(unknown->name, "TABLESTYLE") << handle;
        EXPECT_NE(unknown->name, "TABLECONTENT") << handle;
      }
    }
    EXPECT_GE(styles, 1u);
    for (const Diagnostic& diagnostic : read->summary.diagnostics) {
      EXPECT_NE(diagnostic.code, "record-decode-panicked") << diagnostic.message;
    }
  }
  if (checked == 0) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  EXPECT_EQ(checked, 6);
}

}  // namespace tables_corpus_test
