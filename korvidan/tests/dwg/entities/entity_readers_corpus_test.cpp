// Every entity record of the corpus drawings through its reader: model-space records counted by
// DXF type against the reference figures of each drawing's DXF twin, and every decoded record
// (with the multileader styles) checked to end within a byte of its data
// part's end (the readers consume exactly their fields).

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"
#include "korvidan/support/internal_failure.h"
#include "testing/corpus.h"
#include "testing/corpus_reference.h"
#include "testing/dwg_records.h"
#include "testing/entity_reader_dispatch.h"

namespace entity_readers_corpus_test {

using korvidan::Handle;

struct Survey {
  std::map<std::string, std::size_t> model_space;      // decoded model-space records by DXF type
  std::map<std::string, std::vector<Handle>> off_end;  // records not ending at their data's end
  std::map<std::string, std::vector<Handle>> failed;   // records whose reader stopped
  std::size_t decoded = 0;
};

// Within a byte of the end of the data part: the string data (or its flag) from R2007, the handle
// stream before.
bool ends_at_data_end(const korvidan::ObjectRecordReader& record) {
  const int64_t end = record.has_text_stream ? record.data_end : record.handle_start;
  const int64_t at = static_cast<int64_t>(record.data.bit_position());
  return at > end - 8 && at < end + 8;
}

Survey survey(const orvane::testing::DwgRecords& records) {
  const korvidan::ObjectReader& reader = records.reader;
  Survey out;
  for (const auto& [handle, offset] : reader.handle_map) {
    auto framed = korvidan::open_object_record(reader, offset);
    if (!framed) continue;
    const int16_t type = framed->first;
    const auto class_name = records.class_dxf_names.find(type);
    const std::string_view class_dxf_name = class_name != records.class_dxf_names.end()
                                                ? std::string_view(class_name->second)
                                                : std::string_view();
    korvidan::ObjectRecordReader& record = framed->second;
    const std::optional<std::string_view> name = orvane::testing::entity_dxf_name(type, class_dxf_name);
    if (!name) {
      // The class objects read here: only whether they end at their data's end.
      (void)korvidan::read_object_common_data(reader, record, type);
      if (!orvane::testing::decode_object_record(record, class_dxf_name, reader.format_class,
                                                 reader.version)) {
        continue;
      }
      ++out.decoded;
      if (!ends_at_data_end(record)) out.off_end[std::string(class_dxf_name)].push_back(handle);
      continue;
    }
    const int16_t internal_type = *name == "MULTILEADER" ? korvidan::type_code::kMultiLeader : type;
    const korvidan::EntityCommonData common =
        korvidan::read_entity_common_data(reader, record, internal_type);
    bool decoded = false;
    try {
      decoded = orvane::testing::decode_entity_record(record, type, class_dxf_name, reader.format_class,
                                                      reader.version)
                    .has_value();
    } catch (const korvidan::InternalFailure&) {
      out.failed[std::string(*name)].push_back(handle);
      continue;
    }
    ++out.decoded;
    if (common.entity_mode == 2) ++out.model_space[std::string(*name)];
    if (decoded && !ends_at_data_end(record)) out.off_end[std::string(*name)].push_back(handle);
  }
  return out;
}

std::string describe(const std::map<std::string, std::vector<Handle>>& records) {
  std::string text;
  for (const auto& [type, handles] : records) {
    text += type + ":" + std::to_string(handles.size()) + " (first 0x";
    char hex[20];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(handles.front()));
    text += hex;
    text += ") ";
  }
  return text;
}

bool is_older_than_r13(const std::string& name) {
  return name.starts_with("r9_") || name.starts_with("r11_") || name.starts_with("r2.10_");
}

// The example drawings hold kinds whose readers come later (3DSOLID, REGION, LIGHT, ACAD_TABLE):
// only the kinds read here are compared. Every other twin is compared whole.
std::map<std::string, std::size_t> expected_counts(const std::string& stem, std::string_view by_type) {
  std::map<std::string, std::size_t> counts = orvane::testing::counts_by_type(by_type);
  if (!stem.starts_with("example_")) return counts;
  std::erase_if(counts,
                [](const auto& entry) { return !orvane::testing::entity_dxf_name_is_read(entry.first); });
  return counts;
}

TEST(EntityReadersCorpus, ModelSpaceByTypeAndEveryRecordEndsAtItsData) {
  std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dwg", ".dwg");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const std::filesystem::path& path : files) {
    const std::string stem = path.stem().string();
    if (is_older_than_r13(stem)) continue;
    SCOPED_TRACE(stem);
    const std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes);
    const std::optional<orvane::testing::DwgRecords> records = orvane::testing::open_dwg_records(*bytes);
    ASSERT_TRUE(records);
    const Survey s = survey(*records);
    EXPECT_TRUE(s.off_end.empty()) << "records not ending at their data's end: " << describe(s.off_end);
    EXPECT_TRUE(s.failed.empty()) << "records whose reader stopped: " << describe(s.failed);
    const std::optional<orvane::testing::ModelSpaceReference> reference =
        orvane::testing::dwg_model_space_reference(stem);
    if (!reference) continue;
    EXPECT_EQ(s.model_space, expected_counts(stem, reference->by_type));
  }
}

TEST(EntityReadersCorpus, BigDrawingHas25000OfEachKind) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("big", ".dwg");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(files.front());
  ASSERT_TRUE(bytes);
  const std::optional<orvane::testing::DwgRecords> records = orvane::testing::open_dwg_records(*bytes);
  ASSERT_TRUE(records);
  const Survey s = survey(*records);
  const std::map<std::string, std::size_t> want = {
      {"ARC", 25000},  {"CIRCLE", 25000},     {"ELLIPSE", 25000}, {"INSERT", 25000},
      {"LINE", 25000}, {"LWPOLYLINE", 25000}, {"SPLINE", 25000},  {"TEXT", 25000}};
  EXPECT_EQ(s.model_space, want);
  EXPECT_TRUE(s.off_end.empty()) << describe(s.off_end);
}

}  // namespace entity_readers_corpus_test
