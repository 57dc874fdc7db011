// The cell style maps of the corpus drawings: every one read from a DWG file holds the three
// styles that tables start from, in the order the file stores them, and some drawings have one.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "testing/corpus.h"

namespace korvidan {
namespace cell_style_map_corpus_test {

namespace it = dwg_class::index_table;

std::vector<const it::CellStyleMap*> maps_of(const Document& document) {
  std::vector<const it::CellStyleMap*> out;
  for (const auto& entry : document.objects) {
    const auto* o = entry.second.get_if<IndexObject>();
    if (!o || !o->record) continue;
    if (const auto* map = o->record->get_if<it::CellStyleMap>()) out.push_back(map);
  }
  return out;
}

TEST(CellStyleMapCorpus, EveryMapHoldsTheTitleHeaderAndDataStyles) {
  const auto paths = orvane::testing::corpus_files("dwg", ".dwg");
  if (paths.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  int drawings_with_a_map = 0;
  for (const auto& path : paths) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes);
    DwgReadInput input;
    input.data = *bytes;
    Result<DwgReadResult> result = read_dwg(std::move(input));
    if (!result) continue;  // versions the library refuses; the reader's corpus tests check those
    const std::vector<const it::CellStyleMap*> maps = maps_of(result->document);
    EXPECT_LE(maps.size(), 1u);
    for (const it::CellStyleMap* map : maps) {
      std::set<std::string> names;
      for (const auto& style : map->cell_styles) names.insert(style.name);
      EXPECT_EQ(map->cell_styles.size(), 3u);
      EXPECT_EQ(names, (std::set<std::string>{"_TITLE", "_HEADER", "_DATA"}));
    }
    drawings_with_a_map += maps.empty() ? 0 : 1;
  }
  EXPECT_GT(drawings_with_a_map, 0);
}

}  // namespace cell_style_map_corpus_test
}  // namespace korvidan
