// Every drawing of the corpus, the large ones included: the container opens, every section its maps
// or locators name comes out whole without a failure note, and the handle map points inside the
// objects section.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"
#include "testing/corpus.h"

namespace korvidan {
namespace corpus_sections_test {

// Gathers the names from both places a drawing can list its sections: the locator directory and
// the section descriptors. Duplicates are kept, so a name present in both would simply be read
// twice.
std::vector<std::string> section_names(const DwgContainerState& state) {
  std::vector<std::string> names;
  for (const auto& [name, location] : state.section_directory.entries) {
    if (name != "Unknown") names.push_back(name);
  }
  for (const SectionDescriptor& d : state.sections) names.push_back(d.name);
  return names;
}

// Goes by the file name's prefix alone, so a drawing added to the corpus must carry the right
// prefix to land in the branch that expects a refusal.
bool is_older_than_r13(const std::string& file_name) {
  return file_name.starts_with("r9_") || file_name.starts_with("r11_") || file_name.starts_with("r2.10_");
}

TEST(CorpusSections, EveryDrawingGivesEverySectionWhole) {
  auto files = orvane::testing::corpus_files("dwg", ".dwg");
  // Only an empty "dwg" folder skips the test; an empty "big" folder just adds nothing.
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  // The large drawings too: one of them keeps its auxiliary header at the end of the file.
  for (auto& path : orvane::testing::corpus_files("big", ".dwg")) files.push_back(std::move(path));
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes.has_value());
    DwgReadInput input;
    input.data = *bytes;
    Result<DwgContainerState> state = read_dwg_file_header(input);
    // For these drawings the refusal itself is the expected result, and it must be
    // UnsupportedVersion, not some other error.
    if (is_older_than_r13(path.filename().string())) {
      ASSERT_FALSE(state.has_value());
      EXPECT_EQ(state.error().kind, ErrorKind::UnsupportedVersion);
      continue;
    }
    ASSERT_TRUE(state.has_value()) << state.error().to_string();
    std::vector<uint8_t> objects;
    std::vector<uint8_t> handles;
    for (const std::string& name : section_names(*state)) {
      SCOPED_TRACE(name);
      Result<std::vector<uint8_t>> section = read_sections_parallel(input, name, *state);
      // A name taken from the directory may have no descriptor, so this can be end(); the size
      // check below then relies on the locator instead.
      const auto d = std::find_if(state->sections.begin(), state->sections.end(),
                                  [&](const SectionDescriptor& s) { return s.name == name; });
      const auto located = find_section_locator(state->section_directory, name);
      if (located && located->size == 0) {
        // Writers list absent sections with a zero-size locator.
        ASSERT_FALSE(section.has_value());
        EXPECT_EQ(section.error().to_string(), "Parse error: Section '" + name + "' has zero size");
        continue;
      }
      ASSERT_TRUE(section.has_value()) << section.error().to_string();
      EXPECT_EQ(section->size(), d != state->sections.end() ? d->size : located->size);
      if (name == "AcDb:AcDbObjects") objects = std::move(*section);
      if (name == "AcDb:Handles") handles = std::move(*section);
    }
    // Checked after the section loop because the header and section reads share this input, so
    // notes from all of them are covered.
    for (const ReaderNote& note : input.notes.entries) EXPECT_NE(note.kind, kNoteLevelFailure) << note.text;
    ASSERT_FALSE(handles.empty());
    ASSERT_FALSE(objects.empty());
    const ObjectMap map = read_object_map(handles);
    EXPECT_FALSE(map.empty());
    for (const auto& [handle, offset] : map) {
      // Map offsets count from objects_base, not from the start of the section. The subtraction is
      // signed so that an offset below the base shows as negative: base 0x1000 and offset 0xFF0
      // give -16, which the first check reports.
      const int64_t in_section = offset - static_cast<int64_t>(state->objects_base);
      EXPECT_GE(in_section, 0) << "handle " << handle;
      EXPECT_LT(in_section, static_cast<int64_t>(objects.size())) << "handle " << handle;
    }
  }
}

}  // namespace
}  // namespace korvidan
