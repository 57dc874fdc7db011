/*
 * Checks how an AC18 file is opened, from the scrambled inner header through the page map and the
 * section map to the header of a data page. The map tests build a system page by hand, pass it to
 * the reader at offset 0 and get result, input and state back together, because the reader answers
 * through all three. The section map is looked up through the page map in the state, so that page
 * has to be registered first. The tests of the whole header damage copies of a well-formed paged
 * file and look at the result, the notes and the diagnostics.
 */
#include "korvidan/io/dwg/dwg_reader/r2004_container.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "testing/dwg_container_writer.h"

namespace korvidan {
namespace r2004_container_test {

// Overwrites four bytes, lowest first, to change a field of a page already built. The bytes must
// exist: at + 4 may not exceed the size, as nothing here checks it.
void put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void push32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A system page at offset 0: header then data, compressed (literal AC18) when `type` is 2.
std::vector<uint8_t> system_page(const std::vector<uint8_t>& data, uint32_t type = 2) {
  // The header is five 32-bit words, so the data starts at offset 20. The decompressed size lies
  // at 4 and the compressed size at 8, where the tests patch them. Any type other than 2 leaves
  // the data as it is.
  const std::vector<uint8_t> body = type == 2 ? orvane::testing::ac18_literal_stream(data) : data;
  std::vector<uint8_t> out;
  push32(out, 0x41630E3B);
  push32(out, static_cast<uint32_t>(data.size()));
  push32(out, static_cast<uint32_t>(body.size()));
  push32(out, type);
  push32(out, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A record is a page number and a size, 8 bytes, and holds no offset: the reader finds each page's
// place by adding up the sizes before it.
std::vector<uint8_t> page_records(const std::vector<std::pair<int32_t, int32_t>>& records) {
  std::vector<uint8_t> out;
  for (const auto& [number, size] : records) {
    push32(out, static_cast<uint32_t>(number));
    push32(out, static_cast<uint32_t>(size));
  }
  return out;
}

struct MapRead {
  Result<void> result;
  DwgReadInput input;
  DwgContainerState state;
};

MapRead read_page_map(const std::vector<uint8_t>& file) {
  MapRead r{{}, {}, {}};
  r.input.data = file;
  r.result = read_ac18_page_map(r.input, r.state, 0);
  return r;
}

// The scrambling is an XOR with a fixed table, so one function does both directions; InnerHeader
// below relies on this to edit a field. 300 bytes are used because the table has 256, and the
// repeat shows only beyond them.
TEST(R2004Container, DescramblingTwiceRestoresTheBytes) {
  std::vector<uint8_t> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> original = bytes;
  descramble_r2004_header(bytes);
  // The plain byte is 0, so the result is the table's first byte: 214013 + 2531011 = 2745024, and
  // shifted right by 16 that is 41, or 0x29.
  EXPECT_EQ(bytes[0], static_cast<uint8_t>(((214013u + 2531011u) >> 16) & 0xFF));
  EXPECT_EQ(bytes[256] ^ original[256], bytes[0] ^ original[0]) << "the 256-byte table repeats";
  descramble_r2004_header(bytes);
  EXPECT_EQ(bytes, original);
}

TEST(R2004Container, PageMapRecords) {
  // Offsets start at 0x100. Page 1 takes 0x100 up to 0x200, the gap -2 moves on to 0x280, and page
  // 3 ends at 0x480. Pages 5 and 6 add nothing, the first record of page 7 lies at 0x480, and its
  // second one at 0x4C0.
  const std::vector<uint8_t> file =
      system_page(page_records({{1, 0x100}, {-2, 0x80}, {3, 0x200}, {5, 0}, {6, -16}, {7, 0x40}, {7, 0x20}}));
  MapRead r = read_page_map(file);
  ASSERT_TRUE(r.result.has_value()) << r.result.error().to_string();
  ASSERT_EQ(r.state.page_map.size(), 3u);
  EXPECT_EQ(r.state.page_map[1].offset, 0x100u);
  EXPECT_EQ(r.state.page_map[3].offset, 0x280u) << "a gap record still takes its room";
  EXPECT_EQ(r.state.page_map[3].size, 0x200u);
  EXPECT_EQ(r.state.page_map[7].offset, 0x4C0u)
      << "the second record for page 7 wins; sizes of 0 or below move nothing";
  EXPECT_EQ(r.state.page_map[7].size, 0x20u);
  // The note counts the pages kept (1, 3 and 7), not the seven records stored.
  EXPECT_EQ(r.input.notes.entries.back().text, "AC18: Read 3 page records from page map");
}

TEST(R2004Container, SystemPageSizes) {
  struct Case {
    // Unsigned here, but the reader takes the field as signed: 0xFFFFFFFF is reported as -1.
    uint32_t compressed_size;
    uint32_t compression_type;
    int32_t decompressed_size;
    const char* error;  // null: accepted
    // The page holds two records, which rows that leave this out expect back. Where only 16
    // compressed bytes may be read, the literal stream is cut, since its 16 bytes of records need
    // further bytes around them, and one whole record comes out.
    std::size_t records = 2;
  };
  const Case cases[] = {
      {0, 2, 16, "Invalid file format: Invalid AC18 page map compressed size: 0"},
      {10'000'001, 2, 16, "Invalid file format: Invalid AC18 page map compressed size: 10000001"},
      {0xFFFFFFFF, 2, 16, "Invalid file format: Invalid AC18 page map compressed size: -1"},
      // Accepted, but the data is not there.
      {10'000'000, 1, 16, "IO error: failed to fill whole buffer (10000000 bytes wanted at offset 20 of 36)"},
      {16, 2, -1, "Invalid file format: Invalid AC18 page map decompressed size: -1"},
      // The largest size a page may declare: it holds what its 16 bytes of data expand to, a record.
      {16, 2, 0x7FFFFFFF, nullptr, 1},
      {16, 1, -1, nullptr},  // stored: the decompressed size is not used
      {16, 3, 16, nullptr},
  };
  // One byte less than the 20 of the header.
  const MapRead short_header = read_page_map(std::vector<uint8_t>(19, 0));
  ASSERT_FALSE(short_header.result.has_value());
  EXPECT_EQ(short_header.result.error().to_string(),
            "IO error: failed to fill whole buffer (20 bytes wanted at offset 0 of 19)");
  // A read that fails for want of bytes still moves the position to the end of the data.
  EXPECT_EQ(short_header.input.position, 19u);
  for (const Case& c : cases) {
    // The page is built with correct sizes first and then has both overwritten, so the data behind
    // the header stays intact and the sizes alone decide the outcome.
    std::vector<uint8_t> file = system_page(page_records({{1, 0x20}, {2, 0x20}}), c.compression_type);
    put32(file, 4, static_cast<uint32_t>(c.decompressed_size));
    put32(file, 8, c.compressed_size);
    MapRead r = read_page_map(file);
    if (c.error) {
      ASSERT_FALSE(r.result.has_value()) << c.error;
      EXPECT_EQ(r.result.error().to_string(), c.error);
    } else {
      ASSERT_TRUE(r.result.has_value()) << r.result.error().to_string();
      EXPECT_EQ(r.state.page_map.size(), c.records) << "parsed from the bytes as read";
    }
  }
}

// A section map with the given descriptors: (name bytes, page count) with page entries.
std::vector<uint8_t> section_map(const std::vector<std::pair<std::string, int32_t>>& descriptors) {
  // The map is 20 bytes with the descriptor count first, then for each descriptor 96 bytes
  // followed at once by its page entries of 16 bytes. The name has the 64 bytes from 0x20 to the
  // descriptor's end; a longer one would be copied past d.
  std::vector<uint8_t> out(20, 0);
  put32(out, 0, static_cast<uint32_t>(descriptors.size()));
  for (const auto& [name, pages] : descriptors) {
    std::vector<uint8_t> d(96, 0);
    d[0] = 10;  // size
    put32(d, 8, static_cast<uint32_t>(pages));
    put32(d, 0x0C, 0x7400);
    put32(d, 0x14, 2);
    std::copy(name.begin(), name.end(), d.begin() + 0x20);
    out.insert(out.end(), d.begin(), d.end());
    for (int32_t p = 0; p < pages; ++p) {
      push32(out, static_cast<uint32_t>(p + 1));
      push32(out, 0x30);
      push32(out, static_cast<uint32_t>(p * 0x7400));
      push32(out, 0);
    }
  }
  return out;
}

MapRead read_section_map(const std::vector<uint8_t>& map, bool register_page = true) {
  MapRead r{{}, {}, {}};
  r.input.data = map;
  // The whole input is page 9, the number passed to the reader below. Without this entry the
  // lookup fails before a byte of the map is parsed.
  if (register_page) r.state.page_map[9] = PageLocation{0, map.size()};
  r.result = read_ac18_section_map(r.input, r.state, 9);
  return r;
}

TEST(R2004Container, SectionMapDescriptors) {
  // 64 characters fill the name field and leave no room for a closing 0, so the reader has to stop
  // at the field's end. The nameless descriptor before it has three page entries, 48 bytes that
  // must be passed over even though it is dropped.
  const std::string long_name(64, 'N');
  std::vector<uint8_t> file = system_page(section_map({{"AcDb:Header", 2}, {"", 3}, {long_name, 1}}));
  MapRead r = read_section_map(file);
  ASSERT_TRUE(r.result.has_value()) << r.result.error().to_string();
  ASSERT_EQ(r.state.sections.size(), 2u) << "the descriptor without a name is dropped";
  EXPECT_EQ(r.state.sections[0].name, "AcDb:Header");
  ASSERT_EQ(r.state.sections[0].pages.size(), 2u);
  EXPECT_EQ(r.state.sections[0].pages[1].start_offset, 0x7400u);
  EXPECT_EQ(r.state.sections[0].pages[1].uncompressed_size, 0x7400u);
  EXPECT_EQ(r.state.sections[0].encoding, 2);
  EXPECT_EQ(r.state.sections[1].name, long_name) << "read past the dropped one's page entries";
  EXPECT_EQ(r.input.notes.entries.back().text, "AC18: Read 2 section descriptors from section map");

  r = read_section_map(system_page(section_map({})));
  ASSERT_TRUE(r.result.has_value());
  EXPECT_EQ(r.input.notes.entries.back().text, "AC18: Read 0 section descriptors from section map");

  std::vector<uint8_t> cut = section_map({{"AcDb:Header", 2}});
  // Cut before system_page wraps it, so the sizes in the page header agree with the shortened data
  // and the failure comes from parsing the last entry.
  cut.resize(cut.size() - 4);
  r = read_section_map(system_page(cut));
  ASSERT_FALSE(r.result.has_value()) << "a page entry cut short";
  EXPECT_EQ(r.result.error().kind, ErrorKind::Io);

  std::vector<uint8_t> oversized = system_page(section_map({}));
  put32(oversized, 8, 10'000'001);
  r = read_section_map(oversized);
  ASSERT_FALSE(r.result.has_value());
  EXPECT_EQ(r.result.error().to_string(),
            "Invalid file format: Invalid AC18 section map compressed size: 10000001");

  r = read_section_map(system_page(section_map({})), false);
  ASSERT_FALSE(r.result.has_value());
  EXPECT_EQ(r.result.error().to_string(),
            "Invalid file format: AC18 section map page 9 not found in page records");
}

TEST(R2004Container, InnerHeader) {
  orvane::testing::PagedFileContents contents;
  contents.sections = {{"AcDb:Header", std::vector<uint8_t>(40, 1), true, 0x7400}};
  const orvane::testing::PagedFile paged = orvane::testing::write_paged_file(contents);
  DwgReadInput input;
  input.data = paged.bytes;
  Result<DwgContainerState> state = read_dwg_file_header(input);
  ASSERT_TRUE(state.has_value()) << state.error().to_string();
  EXPECT_EQ(input.notes.entries[1].text,
            "AC18 inner header: page_map_address=" + hex_form(paged.page_map_offset) +
                ", section_map_id=" + std::to_string(paged.section_map_id));

  // Identifier "AcFssFcAJMB" followed by a byte other than 0.
  std::vector<uint8_t> bad = paged.bytes;
  // The inner header starts at 0x80 and the identifier has 11 characters, so this is its closing
  // 0. Under an XOR, flipping a scrambled bit flips the same bit of the plain byte, which becomes
  // 1.
  bad[0x80 + 11] ^= 0x01;
  input = DwgReadInput{};
  input.data = bad;
  state = read_dwg_file_header(input);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error().to_string(), "Invalid file format: Invalid AC18 inner file header identifier");

  // A stored page map address of 0x4000 is shown with the 0x100 it is counted from.
  std::vector<uint8_t> moved = paged.bytes;
  // The inner header is 0xEC - 0x80 = 0x6C bytes. It is descrambled, changed and scrambled again
  // by the same function.
  std::vector<uint8_t> inner(moved.begin() + 0x80, moved.begin() + 0xEC);
  descramble_r2004_header(inner);
  inner[0x54] = 0x00;
  inner[0x55] = 0x40;
  // Clears the upper six bytes of the 64-bit address, which leaves exactly 0x4000.
  for (int i = 0x56; i < 0x5C; ++i) inner[i] = 0;
  descramble_r2004_header(inner);
  std::copy(inner.begin(), inner.end(), moved.begin() + 0x80);
  input = DwgReadInput{};
  input.data = moved;
  state = read_dwg_file_header(input);
  // Reading fails at the moved address, yet the note with that address has been written before.
  EXPECT_FALSE(state.has_value());
  EXPECT_TRUE(input.notes.entries[1].text.starts_with("AC18 inner header: page_map_address=0x4100,"));

  // 0x6B is one byte short of the inner header.
  std::vector<uint8_t> cut(paged.bytes.begin(), paged.bytes.begin() + 0x80 + 0x6B);
  input = DwgReadInput{};
  input.data = cut;
  state = read_dwg_file_header(input);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error().kind, ErrorKind::Io);
  EXPECT_EQ(input.position, cut.size());
}

// A checksum that does not match is reported and does not stop the reading: each damaged file
// still opens, with one diagnostic that names the damaged part.
TEST(R2004Container, TheInnerHeaderCrcAndTheSystemPageChecksumsAreCompared) {
  orvane::testing::PagedFileContents contents;
  contents.sections = {{"AcDb:Header", std::vector<uint8_t>(40, 1), true, 0x7400}};
  const orvane::testing::PagedFile paged = orvane::testing::write_paged_file(contents);
  struct Case {
    uint64_t byte;  // flipped; past the end: none
    const char* report;
  };
  const Case cases[] = {
      {paged.bytes.size(), nullptr},
      {0x80 + 0x10, "AC18 inner file header"},   // a field the reader does not use
      {paged.page_map_offset, "AC18 page map"},  // the page type
      {paged.section_map_offset, "AC18 section map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report ? c.report : "undamaged");
    std::vector<uint8_t> file = paged.bytes;
    if (c.byte < file.size()) file[c.byte] ^= 0x04;
    DwgReadInput input;
    input.data = file;
    ASSERT_TRUE(read_dwg_file_header(input).has_value());
    if (!c.report) {
      // Shows that the checksums of the written file agree, so the reports in the other cases come
      // from the flipped bit.
      EXPECT_TRUE(input.diagnostics.empty());
      continue;
    }
    ASSERT_EQ(input.diagnostics.size(), 1u);
    const Diagnostic& d = input.diagnostics.entries[0];
    EXPECT_EQ(d.code, "checksum-mismatch");
    EXPECT_EQ(d.category, DiagnosticCategory::FileHeader);
    EXPECT_TRUE(d.message.starts_with(std::string(c.report) + ": CRC checksum mismatch: expected 0x"))
        << d.message;
    // The same message must also reach the notes, as a warning.
    EXPECT_TRUE(std::any_of(input.notes.entries.begin(), input.notes.entries.end(), [&](const ReaderNote& n) {
      return n.text == d.message && n.kind == kNoteWarning;
    }));
  }
}

// The header takes the 32 bytes from 0x200, so the data runs from 0x220 to the end at 0x300: 0xE0
// bytes, fewer than the 1234 declared. The start offset is above 32 bits to show that its upper
// half is kept.
TEST(R2004Container, DataPageHeaderIsUnmasked) {
  std::vector<uint8_t> file(0x300, 0);
  orvane::testing::patch_ac18_page_header(file, 0x200, 1234, 0x1'0000'7400);
  const Ac18DataPageHeader h =
      decode_ac18_data_page_header(std::span<const uint8_t>(file).subspan(0x200, 32), 0x200);
  EXPECT_EQ(h.data_size, 1234u);
  EXPECT_EQ(h.start_offset, 0x1'0000'7400u);
  EXPECT_EQ(h.computed_header_checksum, h.header_checksum);
  // The decoder is handed only the 32 header bytes, so this is the checksum stored in the header
  // and not one computed from the data.
  EXPECT_EQ(h.data_checksum,
            orvane::testing::ac18_checksum(0, std::span<const uint8_t>(file).subspan(0x220, 0xE0)))
      << "over the data the file holds";
}

}  // namespace
}  // namespace korvidan
