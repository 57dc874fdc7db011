#pragma once

// Small synthetic DWG containers for fixtures: the R13-R2000 locator layout, the R2004-style paged
// layout with literal-only AC18 data, and the R2007 layout with literal-only or stored AC21 data.
// Each writer returns the file and where it put things, so that tests can damage a chosen field.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

// The check values of the format, computed here apart from the reader's own copy: the 16-bit CRC
// (reflected polynomial 0xA001), the common CRC-32 and the two-sum checksum of R2004-style pages.
uint16_t crc16(uint16_t seed, std::span<const uint8_t> bytes);
uint32_t crc32(std::span<const uint8_t> bytes);
uint32_t ac18_checksum(uint32_t seed, std::span<const uint8_t> bytes);

// Compressed streams that only hold literal runs (no back-references); they decode to `data`.
// AC18 cannot express a run shorter than 4 bytes, so shorter data is padded with zeros that the
// expected size of the page cuts off again.
std::vector<uint8_t> ac18_literal_stream(std::span<const uint8_t> data);
std::vector<uint8_t> ac21_literal_stream(std::span<const uint8_t> data);

// Compressed streams of data that repeats itself, for files whose sections expand to many times
// their size. AC18: every stretch of `data` that repeats the bytes `period` before it (1 to 16,384)
// becomes one back-reference (about 255 bytes of output per byte of stream), the rest literal runs.
// AC21: `size` bytes that repeat `pattern`: the pattern as a literal run, then back-references of
// up to 65,791 bytes at its distance (at most 65,536); `size` exceeds the pattern by 0 or by 256
// bytes or more.
std::vector<uint8_t> ac18_repeat_stream(std::span<const uint8_t> data, uint64_t period);

// An AC18 stream of any data, compressed with back-references as the format allows them (greedy,
// up to 16,384 bytes back): runs of one byte and repeated records shrink to a few bytes each.
std::vector<uint8_t> ac18_compressed_stream(std::span<const uint8_t> data);
std::vector<uint8_t> ac21_repeat_stream(std::span<const uint8_t> pattern, uint64_t size);

// An AC21 stream of any data, compressed with back-references (greedy, up to 65,535 bytes back):
// runs of one byte and repeated records shrink to a few bytes each.
std::vector<uint8_t> ac21_compressed_stream(std::span<const uint8_t> data);

// The inverse of Reed-Solomon de-interleaving: `data` cut into codewords of k data bytes (the last
// one zero-padded to fill `codeword_count` codewords), each given the parity of the format's code
// for k (239: the header block and system pages, 251: data pages; zero parity for any other k),
// and interleaved.
std::vector<uint8_t> rs_interleave(std::span<const uint8_t> data, uint64_t codeword_count, uint64_t k);

// --- R13-R2000 --------------------------------------------------------------------------------

struct LocatorFileContents {
  std::string version_code = "AC1015";
  uint8_t maintenance_version = 0;
  uint16_t code_page = 30;
  std::vector<uint8_t> header;          // record 0, "AcDb:Header"
  std::vector<uint8_t> classes;         // record 1, "AcDb:Classes"
  std::vector<uint8_t> obj_free_space;  // record 3
  std::vector<uint8_t> template_data;   // record 4
  std::vector<uint8_t> aux_header;      // record 5
  std::vector<uint8_t> objects;         // no locator: right before the handles
  std::vector<uint8_t> handles;         // record 2
  bool aux_header_last = false;         // the auxiliary header after the handles, at the end
};

struct LocatorFile {
  std::vector<uint8_t> bytes;
  uint64_t objects_offset = 0;
};

// Six locator records (0..5) after the header, then its CRC and end sentinel; the sections follow
// in the order header, classes, free space, template, auxiliary header, objects, handles (or with
// the auxiliary header last).
LocatorFile write_locator_file(const LocatorFileContents& contents);

// --- R2004 and R2010+ ----------------------------------------------------------------------------

struct PagedSection {
  std::string name;
  std::vector<uint8_t> bytes;
  bool compressed = true;        // literal-only AC18 pages; otherwise stored (encoding 1)
  uint32_t page_size = 0x7400;   // the descriptor's max size: bytes per page
  bool back_references = false;  // compressed pages with back-references (ac18_compressed_stream)
};

struct PagedFileContents {
  std::string version_code = "AC1018";
  uint16_t code_page = 30;
  std::vector<PagedSection> sections;
};

struct PagedFile {
  std::vector<uint8_t> bytes;
  uint64_t page_map_offset = 0;     // file offset of the page map system page
  uint64_t section_map_offset = 0;  // file offset of the section map system page
  int32_t section_map_id = 0;
  // File offset of every data page, per section, in page order.
  std::vector<std::vector<uint64_t>> data_page_offsets;
};

PagedFile write_paged_file(const PagedFileContents& contents);

// A section given page by page, for fixtures the section's bytes cannot describe: each page's data
// as written (an AC18 stream, or stored bytes), its start offset in the section, and the sizes the
// section map declares.
struct PagedRawSection {
  std::string name;
  std::vector<std::vector<uint8_t>> pages;
  std::vector<uint64_t> start_offsets;  // one per page
  uint64_t size = 0;
  uint32_t page_size = 0x7400;
  bool compressed = true;
};

PagedFile write_paged_file(const std::string& version_code, uint16_t code_page,
                           const std::vector<PagedRawSection>& sections);

// Rewrites the data page header at `page_offset` with the data size and start offset, and with the
// checksums of the data the file holds after it (at most `data_size` bytes), so that only the sizes
// differ from a well-formed page.
void patch_ac18_page_header(std::vector<uint8_t>& file, uint64_t page_offset, uint32_t data_size,
                            uint64_t start_offset);

// Where the data pages of a named section of an R2004-style file lie (file offsets, in the
// section's page order), found through the file's own maps; empty when the file has no such section.
std::vector<uint64_t> ac18_section_page_offsets(std::span<const uint8_t> file, std::string_view section);

// The unmasked 32-bit word at `word_offset` of the data page header at `page_offset`, and its
// rewrite (the mask applied again); checksums are left as they are.
uint32_t ac18_page_header_word(std::span<const uint8_t> file, uint64_t page_offset, uint64_t word_offset);
void set_ac18_page_header_word(std::vector<uint8_t>& file, uint64_t page_offset, uint64_t word_offset,
                               uint32_t value);

// --- R2007 -----------------------------------------------------------------------------------------

enum class Ac21PageForm : uint8_t {
  Literal,     // RS-coded (k = 251) and compressed with literal runs
  Compressed,  // RS-coded and compressed with back-references (ac21_compressed_stream)
  Coded,       // RS-coded, compressed size equal to the uncompressed size (not compressed)
  Stored,      // encoding 1: plain bytes in the page area
};

struct R2007Section {
  std::string name;
  std::vector<uint8_t> bytes;
  Ac21PageForm form = Ac21PageForm::Literal;
  uint64_t page_size = 0x7400;  // bytes of the section per page
  // Fixtures for damage: the stream written for every page instead of the literal one (the page's
  // uncompressed size stays), and sizes declared in the section map instead of the true ones.
  std::optional<std::vector<uint8_t>> compressed_stream;
  std::optional<uint64_t> declared_size;
  std::optional<uint64_t> declared_page_compressed_size;
  std::optional<uint64_t> declared_page_uncompressed_size;
};

// A page that the page map puts under many page ids, as a hostile file may: `stream`, the page's
// compressed data of `uncompressed_size` bytes, is written once before the sections' pages, and
// `ids` page ids are put on it (records of the negative page size between them step the page map's
// running offset back). Every section lists all of them after its own pages.
struct R2007AliasedPage {
  std::vector<uint8_t> stream;
  uint64_t uncompressed_size = 0;
  uint64_t ids = 0;
};

struct R2007FileContents {
  std::vector<R2007Section> sections;
  bool compressed_header = true;  // the 272-byte record as a literal AC21 stream, else stored
  bool compressed_maps = true;    // the two system pages as literal AC21 streams, else stored
  bool compact_maps = false;      // compressed maps with back-references (ac21_compressed_stream)
  std::optional<R2007AliasedPage> aliased_page;
  uint64_t map_factor = 1;        // correction factor of the system pages
  // Page ids left out of the page map (their pages are still written).
  std::vector<int64_t> page_ids_missing_from_map;
  // Replaces the header's compressed length field (the header data stays as written), and the
  // header data after the block's 32-byte head.
  std::optional<int32_t> header_length_override;
  std::optional<std::vector<uint8_t>> header_data;
};

struct R2007File {
  std::vector<uint8_t> bytes;
  // Page ids of every section's pages, in page order.
  std::vector<std::vector<int64_t>> page_ids;
};

R2007File write_r2007_file(const R2007FileContents& contents);

}  // namespace orvane::testing
