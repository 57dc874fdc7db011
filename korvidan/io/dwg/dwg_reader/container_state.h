#pragma once

// What the file header step of a DWG read learns about the container: the header fields, and
// where the sections lie in whichever of the three layouts the version uses (locator records of
// R13-R2000, the pages of R2004 and R2010+, the pages of R2007).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/support/dwg_version.h"

namespace korvidan {

// Where a section lies in an R13-R2000 file.
struct SectionLocation {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Section name -> file range of the R13-R2000 locator records, plus the synthesized
// "AcDb:AcDbObjects". Names compare exactly; an empty directory means the file does not use the
// locator layout.
struct SectionDirectory {
  std::map<std::string, SectionLocation, std::less<>> entries;
};

// Inserts or replaces the name's range; returns the range it held before.
std::optional<SectionLocation> insert_section_locator(SectionDirectory& directory, std::string name,
                                                      uint64_t offset, uint64_t size);
std::optional<SectionLocation> find_section_locator(const SectionDirectory& directory, std::string_view name);

// Where a numbered page lies: an absolute file offset for R2004, an offset from 0x480 for R2007.
struct PageLocation {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Page number -> location; a later record for the same number replaces the earlier one.
using PageMap = std::map<int32_t, PageLocation>;

// One page of a section, as the section map lists it.
struct SectionPage {
  int64_t page_number = 0;
  uint64_t start_offset = 0;
  uint64_t size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t compressed_size = 0;
  uint64_t checksum = 0;
  uint64_t crc = 0;
};

// One named section of the paged layouts with its pages in file order. `encoding` is 2 for the
// compressed R2004 sections and 1 for the R2007 sections stored without coding.
struct SectionDescriptor {
  std::string name;
  std::vector<SectionPage> pages;
  uint64_t size = 0;
  int64_t max_size = 0;
  int64_t encryption = 0;
  int64_t hash_code = 0;
  int64_t encoding = 0;
  int64_t page_count = 0;
};

// The 272-byte R2007 file header record: 34 little-endian 64-bit words, addressed by byte offset.
struct Ac21Metadata {
  static constexpr std::size_t kBytes = 0x110;
  std::array<uint64_t, kBytes / 8> words{};

  uint64_t word(std::size_t byte_offset) const { return words[byte_offset / 8]; }
};

struct DwgContainerState {
  std::string version_code;
  DwgFormatClass format_class = DwgFormatClass::R13R14;
  uint8_t maintenance_version = 0;
  int32_t preview_address = 0;
  uint16_t code_page = 0;
  uint8_t app_version = 0;
  uint8_t app_maintenance_version = 0;
  uint32_t security_flags = 0;
  uint32_t summary_info_address = 0;
  uint32_t vba_project_address = 0;
  SectionDirectory section_directory;
  uint64_t objects_base = 0;
  // Why an R13-R2000 file's objects section could not be placed; empty when it was (or when the
  // file uses another layout). Extracting "AcDb:AcDbObjects" then fails with this reason.
  std::string objects_placement_failure;
  PageMap page_map;
  std::vector<SectionDescriptor> sections;
  bool r2004_layout = false;
  std::optional<Ac21Metadata> ac21_metadata;
  std::optional<uint64_t> ac21_header_crc;
  std::optional<uint64_t> ac21_unknown_key;
  std::optional<uint64_t> ac21_compressed_data_crc;
};

}  // namespace korvidan
