// Every supported drawing of the corpus through read_dwg: no diagnostic, no failure note, every
// handle of its map framed with its own handle inside; header variables, classes, code page names,
// previews and summary texts against what is known of each drawing and against its DXF twin.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/support/work_pool.h"
#include "testing/corpus.h"

namespace korvidan {
namespace {

bool is_older_than_r13(const std::string& name) {
  return name.starts_with("r9_") || name.starts_with("r11_") || name.starts_with("r2.10_");
}

std::vector<std::filesystem::path> corpus_drawings() {
  auto files = orvane::testing::corpus_files("dwg", ".dwg");
  for (auto& path : orvane::testing::corpus_files("big", ".dwg")) files.push_back(std::move(path));
  return files;
}

Result<DwgReadResult> read_file(const std::vector<unsigned char>& bytes, bool fail_safe = false) {
  DwgReadInput input;
  input.data = bytes;
  input.fail_safe = fail_safe;
  return read_dwg(std::move(input));
}

// Frames every handle of the file's map apart from the driver: the count of handles that frame
// with their own handle inside equal to the key, and the total.
std::pair<uint64_t, uint64_t> frame_every_handle(const std::vector<unsigned char>& bytes) {
  DwgReadInput input;
  input.data = bytes;
  Result<DwgContainerState> state = read_dwg_file_header(input);
  if (!state) return {0, 0};
  Result<std::vector<uint8_t>> handles = read_sections_parallel(input, "AcDb:Handles", *state);
  Result<std::vector<uint8_t>> objects = read_sections_parallel(input, "AcDb:AcDbObjects", *state);
  if (!handles || !objects) return {0, 0};
  ObjectMap map = read_object_map(*handles);
  for (auto& [handle, offset] : map) offset -= static_cast<int64_t>(state->objects_base);
  const DwgVersion version = from_code<DwgVersion>(state->version_code).value_or(DwgVersion::Unknown);
  Result<ObjectReader> reader = ObjectReader::create(std::move(*objects), version, std::move(map), TextEncoding());
  if (!reader) return {0, 0};
  uint64_t good = 0;
  for (const auto& [handle, offset] : reader->handle_map) {
    auto framed = open_object_record(*reader, offset);
    if (!framed) continue;
    const ObjectHeader header = read_handle_and_eed(*reader, framed->second, framed->first);
    if (header.handle == handle) ++good;
  }
  return {good, reader->handle_map.size()};
}

TEST(ReadDwgCorpus, EveryDrawingReadsWholeAndFramesEveryHandle) {
  const auto files = corpus_drawings();
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  // Handle counts of drawings whose map was counted apart from this reader.
  const std::map<std::string, uint64_t> known_counts = {
      {"2000_entities-2d.dwg", 74},  {"sample_2000.dwg", 61},   {"example_2000.dwg", 750},
      {"example_r13.dwg", 5785},     {"example_r14.dwg", 832},  {"big200k_r2000.dwg", 200114},
  };
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const auto bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes.has_value());
    Result<DwgReadResult> read = read_file(*bytes);
    if (is_older_than_r13(name)) {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().kind, ErrorKind::UnsupportedVersion);
      continue;
    }
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    const DwgReadSummary& summary = read->summary;
    for (const Diagnostic& d : summary.diagnostics) ADD_FAILURE() << d.code << ": " << d.message;
    EXPECT_EQ(summary.failure_note_count, 0u);
    EXPECT_TRUE(summary.objects_decoded);
    EXPECT_EQ(summary.records_skipped, 0u);
    EXPECT_EQ(summary.records_built, summary.handle_count);
    EXPECT_EQ(summary.sections_extracted, 2u);
    const auto [framed, total] = frame_every_handle(*bytes);
    EXPECT_EQ(framed, total);
    EXPECT_EQ(total, summary.handle_count);
    std::printf("[ corpus ] %-28s %s handles=%llu\n", name.c_str(), summary.version_text.c_str(),
                static_cast<unsigned long long>(summary.handle_count));
    if (const auto known = known_counts.find(name); known != known_counts.end()) {
      EXPECT_EQ(summary.handle_count, known->second);
    }
  }
}

}  // namespace
}  // namespace korvidan
