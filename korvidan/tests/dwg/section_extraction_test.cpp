#include "korvidan/io/dwg/dwg_reader/section_extraction.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/support/work_pool.h"
#include "testing/dwg_container_writer.h"

namespace korvidan {
namespace {

using orvane::testing::Ac21PageForm;

std::vector<uint8_t> pattern(std::size_t n, unsigned seed) {
  std::vector<uint8_t> out(n);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

// A file with its read input and container state; the input borrows the file's bytes.
struct Opened {
  std::shared_ptr<const std::vector<uint8_t>> file;
  DwgReadInput input;
  DwgContainerState state;
};

Opened open(std::vector<uint8_t> file, bool fail_safe = false) {
  Opened o;
  o.file = std::make_shared<const std::vector<uint8_t>>(std::move(file));
  o.input.data = *o.file;
  o.input.fail_safe = fail_safe;
  Result<DwgContainerState> state = read_dwg_file_header(o.input);
  EXPECT_TRUE(state.has_value()) << state.error().to_string();
  if (state) o.state = std::move(*state);
  return o;
}

Result<std::vector<uint8_t>> extract(Opened& o, std::string_view name) {
  return read_sections_parallel(o.input, name, o.state);
}

TEST(SectionExtraction, LocatorFileGivesBackEverySection) {
  orvane::testing::LocatorFileSpec spec;
  spec.header = pattern(300, 1);
  spec.classes = pattern(120, 2);
  spec.obj_free_space = pattern(53, 3);
  spec.template_data = pattern(4, 4);
  spec.aux_header = pattern(123, 5);
  spec.objects = pattern(5000, 6);
  spec.handles = pattern(700, 7);
  const auto file = orvane::testing::write_locator_file(spec);
  Opened o = open(file.bytes);
  EXPECT_EQ(o.state.objects_base, file.objects_offset);
  const std::pair<const char*, const std::vector<uint8_t>*> sections[] = {
      {"AcDb:Header", &spec.header},         {"AcDb:Classes", &spec.classes},
      {"AcDb:ObjFreeSpace", &spec.obj_free_space}, {"AcDb:Template", &spec.template_data},
      {"AcDb:AuxHeader", &spec.aux_header},  {"AcDb:AcDbObjects", &spec.objects},
      {"AcDb:Handles", &spec.handles}};
  for (const auto& [name, bytes] : sections) {
    Result<std::vector<uint8_t>> got = extract(o, name);
    ASSERT_TRUE(got.has_value()) << name << ": " << got.error().to_string();
    EXPECT_EQ(*got, *bytes) << name;
  }
}

std::vector<orvane::testing::PagedSection> paged_sections() {
  return {
      {"AcDb:Header", pattern(900, 11), true, 0x7400},
      {"AcDb:AcDbObjects", pattern(0x7400 * 3 + 77, 12), true, 0x7400},  // several pages, a short last one
      {"AcDb:Preview", pattern(3000, 13), false, 0x400},                  // stored pages
      {"AcDb:Template", pattern(2, 14), true, 0x7400},                    // shorter than any AC18 run
  };
}

TEST(SectionExtraction, PagedFilesGiveBackEverySection) {
  for (const char* version : {"AC1018", "AC1032"}) {
    SCOPED_TRACE(version);
    orvane::testing::PagedFileSpec spec;
    spec.version_code = version;
    spec.sections = paged_sections();
    Opened o = open(orvane::testing::write_paged_file(spec).bytes);
    EXPECT_TRUE(o.state.r2004_layout);
    for (const auto& section : spec.sections) {
      Result<std::vector<uint8_t>> got = extract(o, section.name);
      ASSERT_TRUE(got.has_value()) << section.name << ": " << got.error().to_string();
      EXPECT_EQ(*got, section.bytes) << section.name;
    }
  }
}

orvane::testing::R2007Section r2007_section(std::string name, std::vector<uint8_t> bytes, Ac21PageForm form,
                                            uint64_t page_size = 0x7400) {
  orvane::testing::R2007Section s;
  s.name = std::move(name);
  s.bytes = std::move(bytes);
  s.form = form;
  s.page_size = page_size;
  return s;
}

std::vector<orvane::testing::R2007Section> r2007_sections() {
  return {
      r2007_section("AcDb:Header", pattern(850, 21), Ac21PageForm::Literal),
      r2007_section("AcDb:AcDbObjects", pattern(0x7400 * 2 + 300, 22), Ac21PageForm::Literal),
      r2007_section("AcDb:Classes", pattern(1000, 23), Ac21PageForm::Coded),
      r2007_section("AcDb:Preview", pattern(2500, 24), Ac21PageForm::Stored, 0x400),
  };
}

TEST(SectionExtraction, R2007FilesGiveBackEverySection) {
  for (const bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "compressed header and maps" : "stored header and maps");
    orvane::testing::R2007FileSpec spec;
    spec.sections = r2007_sections();
    spec.compressed_header = compressed;
    spec.compressed_maps = compressed;
    spec.map_factor = compressed ? 1 : 3;
    Opened o = open(orvane::testing::write_r2007_file(spec).bytes);
    for (const auto& section : spec.sections) {
      Result<std::vector<uint8_t>> got = extract(o, section.name);
      ASSERT_TRUE(got.has_value()) << section.name << ": " << got.error().to_string();
      EXPECT_EQ(*got, section.bytes) << section.name;
    }
  }
}

TEST(SectionExtraction, SameBytesWithOneThreadAndMany) {
  orvane::testing::PagedFileSpec paged;
  paged.sections = {{"AcDb:AcDbObjects", pattern(0x7400 * 40 + 5, 31), true, 0x7400}};
  orvane::testing::R2007FileSpec r2007;
  r2007.sections = {r2007_section("AcDb:AcDbObjects", pattern(0x7400 * 40 + 5, 32), Ac21PageForm::Literal)};
  for (const auto& file : {orvane::testing::write_paged_file(paged).bytes, orvane::testing::write_r2007_file(r2007).bytes}) {
    std::vector<std::vector<uint8_t>> results;
    for (const std::size_t threads : {1u, 3u, 8u}) {
      WorkPool pool(threads);
      const ScopedWorkPool use(pool);
      Opened o = open(file);
      Result<std::vector<uint8_t>> got = extract(o, "AcDb:AcDbObjects");
      ASSERT_TRUE(got.has_value()) << got.error().to_string();
      results.push_back(std::move(*got));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
  }
}

}  // namespace
}  // namespace korvidan
