// The context-data records of the corpus drawings: the leader contexts of the Leader drawings with
// their scale index, and no context-data record left unknown in any drawing, text or binary.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader/context_data.h"
#include "testing/corpus.h"

namespace korvidan {
namespace context_data_corpus_test {

// Reads corpus drawings from disk through the whole DXF reader and checks what became of their
// context-data records. One helper turns a path into a document: the file's bytes move into a code
// reader, which moves into the read request, and the finished document is moved out of the
// outcome. A failure at any of these steps gives an empty optional, which the tests assert on
// before they look at objects. Without a corpus both tests skip instead of failing.
std::optional<Document> read_drawing(const std::filesystem::path& path) {
  std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
  if (!bytes) return std::nullopt;
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
  if (!reader) return std::nullopt;
  Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
  EXPECT_TRUE(outcome) << outcome.error().to_string();
  if (!outcome) return std::nullopt;
  return std::move(outcome->document);
}

TEST(ContextDataCorpus, NoContextDataRecordIsLeftUnknown) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dxf", ".dxf");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::optional<Document> document = read_drawing(path);
    ASSERT_TRUE(document);
    for (const auto& [handle, object] : document->objects) {
      if (const UnknownObject* unknown = object.get_if<UnknownObject>()) {
        // An unknown object is a failure here just when the reader's own name lookup knows its
        // name, so unknown objects of other sorts pass.
        EXPECT_FALSE(object_context_kind(unknown->name)) << unknown->name;
      }
    }
  }
}

TEST(ContextDataCorpus, LeaderContextOfTheLeaderDrawings) {
  struct Case {
    const char* file;
    // The version is the one expected value that differs between the two drawings; handles, scale
    // and point count are the same in both.
    int16_t version;
  } cases[] = {{"2000_Leader.dxf", 3}, {"2018_Leader.dxf", 4}};
  const std::optional<std::filesystem::path> corpus = orvane::testing::corpus_dir();
  if (!corpus) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<Document> document = read_drawing(*corpus / "dxf" / c.file);
    ASSERT_TRUE(document);
    const auto found = document->objects.find(0x783);
    ASSERT_NE(found, document->objects.end());
    const ObjectContextData* record = found->second.get_if<ObjectContextData>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, ObjectContextKind::Leader);
    EXPECT_EQ(record->owner, 0x782u);
    EXPECT_EQ(record->reactors, (std::vector<Handle>{0x782}));
    EXPECT_EQ(record->version, c.version);
    EXPECT_TRUE(record->is_default);
    EXPECT_EQ(record->annotation_scale, 0xB7u);
    ASSERT_TRUE(record->fields.has_value());
    const LeaderContext* leader = std::get_if<LeaderContext>(record->fields.get());
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->points.size(), 3u);
    // The index must repeat the record's own annotation scale under the record's handle, so 0x783
    // leads to 0xB7 by either path.
    EXPECT_EQ(document->context_scale_index.at(0x783), 0xB7u);
  }
}

}  // namespace context_data_corpus_test
}  // namespace korvidan
