/*
 * Checks how the pages, header record and two maps of an R2007 (AC1021) drawing are read, from the
 * size arithmetic up to whole files. Some cases run a written file through read_dwg_file_header;
 * others call one reading step on bytes laid out by hand, so that a single size or record can be
 * wrong. In those, system_page_file wraps raw map records in an encoded page and gives the
 * metadata that leads to it. The page map yields page ids and offsets, and the section map is then
 * found by its page id, so its test must fill state.page_map first. Exact error and note texts are
 * part of what is checked.
 */
#include "korvidan/io/dwg/dwg_reader/r2007_container.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "testing/dwg_container_writer.h"

namespace korvidan {
namespace r2007_container_test {

TEST(R2007Container, PageGeometry) {
  struct Case {
    uint64_t bytes, factor, k;
    uint64_t aligned, padded, codewords, encoded;
  };
  // The size is rounded up to a multiple of 8, multiplied by the factor, split into codewords of k
  // data bytes rounding up, and stored as 255 bytes per codeword. For 0x7400 = 29696 bytes and k =
  // 251, 118 codewords hold 29618 bytes, so 119 are needed, which take 119 * 255 = 30345 bytes.
  const Case cases[] = {
      {1, 1, 239, 8, 8, 1, 255},
      {0x40000, 4, 239, 0x40000, 0x100000, (0x100000 + 238) / 239, (0x100000 + 238) / 239 * 255},
      {0x7400, 1, 251, 0x7400, 0x7400, 119, 30345},
      {12'500'000, 8, 239, 12'500'000, 100'000'000, (100'000'000 + 238) / 239,
       (100'000'000 + 238) / 239 * 255},
      {0x1'0000'0001, 1, 239, 8, 8, 1, 255},  // only the low 32 bits count
  };
  for (const Case& c : cases) {
    const Result<Ac21PageGeometry> g = ac21_page_geometry(c.bytes, c.factor, c.k);
    ASSERT_TRUE(g.has_value()) << c.bytes;
    EXPECT_EQ(g->aligned_size, c.aligned);
    EXPECT_EQ(g->padded_size, c.padded);
    EXPECT_EQ(g->codeword_count, c.codewords);
    EXPECT_EQ(g->encoded_size, c.encoded);
  }
  struct Bad {
    uint64_t bytes, factor;
    const char* text;
  };
  // A padded size of 100'000'000 is accepted above, while the next aligned size here gives
  // 12'500'008 * 8 = 100'000'064 and is refused. The other rows end at zero: 0xFFFFFFF9 + 7 wraps
  // to 0 in 32 bits, and 8 * 2^61 wraps to 0 in 64 bits, so an overflow must not pass as a small
  // page.
  const Bad bad[] = {
      {12'500'001, 8,
       "Invalid page buffer size: 100000064 (compressed=12500001, factor=8, aligned=12500008)"},
      {0xFFFFFFF9, 1, "Invalid page buffer size: 0 (compressed=4294967289, factor=1, aligned=0)"},
      {0, 0, "Invalid page buffer size: 0 (compressed=0, factor=0, aligned=0)"},
      {8, uint64_t{1} << 61,
       "Invalid page buffer size: 0 (compressed=8, factor=2305843009213693952, aligned=8)"},
  };
  for (const Bad& b : bad) {
    const Result<Ac21PageGeometry> g = ac21_page_geometry(b.bytes, b.factor, 239);
    ASSERT_FALSE(g.has_value()) << b.text;
    EXPECT_EQ(g.error().to_string(), std::string("Invalid file format: ") + b.text);
  }
}

// Keeps the file bytes next to the input that refers to them, so a test can look at the notes and
// position after the read without holding a separate buffer.
struct Read {
  Result<DwgContainerState> state;
  DwgReadInput input;
  std::vector<uint8_t> bytes;
};

std::unique_ptr<Read> read(std::vector<uint8_t> bytes) {
  // The error is a placeholder until the read replaces it. The bytes are moved in before the input
  // is given them, and the heap allocation keeps both in place when the pointer is returned.
  auto r = std::make_unique<Read>(Read{std::unexpected(Error::other("")), {}, std::move(bytes)});
  r->input.data = r->bytes;
  r->state = read_dwg_file_header(r->input);
  return r;
}

// The smallest contents these tests need: one section, so that a file is valid until a test
// changes one thing about it.
orvane::testing::R2007FileContents small_file() {
  orvane::testing::R2007FileContents contents;
  orvane::testing::R2007Section section;
  section.name = "AcDb:Header";
  section.bytes = std::vector<uint8_t>(100, 7);
  contents.sections.push_back(section);
  return contents;
}

TEST(R2007Container, HeaderBlockNotes) {
  orvane::testing::R2007FileContents contents = small_file();
  // A stored header is marked by a negative length, which is why the note below shows
  // ComprLen=-272, the size of the record with its sign turned.
  contents.compressed_header = false;
  const auto r = read(orvane::testing::write_r2007_file(contents).bytes);
  ASSERT_TRUE(r->state.has_value()) << r->state.error().to_string();
  EXPECT_EQ(r->input.notes.entries[1].text,
            "AC1021 header: CRC=0x0000000000001111, UnknownKey=0x0000000000002222, "
            "CompressedDataCRC=0x0000000000003333, ComprLen=-272");
  EXPECT_EQ(r->state->ac21_header_crc, 0x1111u);
  EXPECT_TRUE(r->state->ac21_metadata.has_value());
}

// The sign of the length chooses the path: a negative one copies that many bytes as they are, a
// positive one decompresses. What the data does not fill must stay zero, and a length or a run
// that does not fit must fail with its own message.
TEST(R2007Container, HeaderDataLength) {
  struct Case {
    std::optional<int32_t> length;
    std::optional<std::vector<uint8_t>> data;
    const char* error;                  // null: read
    std::optional<std::size_t> copied;  // the record is that many bytes of the data, then zeros
    const char* why;
  };
  // A literal run of 23 + 255 + 256 = 534 bytes: more than the 272-byte record holds.
  std::vector<uint8_t> overlong = {0x0F, 0xFF, 0x00, 0x01};
  overlong.resize(4 + 534, 0x41);
  std::vector<uint8_t> numbered(Ac21Metadata::kBytes);
  // Counting from 1 makes the first bytes nonzero, so copied bytes can be told from the zeros that
  // follow them.
  for (std::size_t i = 0; i < numbered.size(); ++i) numbered[i] = static_cast<uint8_t>(i + 1);
  // With ten or no bytes taken, the page map's size and factor in the record remain zero, so the
  // header step gets as far as the page geometry and fails there.
  const char* zero_geometry =
      "Invalid file format: Invalid page buffer size: 0 (compressed=0, factor=0, aligned=0)";
  const Case cases[] = {
      {std::nullopt, std::nullopt, nullptr, std::nullopt, "-272: the record is stored"},
      {-10, numbered, zero_geometry, 10, "-10: ten bytes are taken, the rest stays zero"},
      {0, numbered, zero_geometry, 0, "0: an all-zero record"},
      {686, std::nullopt, "Invalid file format: Invalid AC1021 header data length: 686", std::nullopt,
       "more than the 685 bytes after the head"},
      {std::nullopt, overlong,
       "Invalid file format: Invalid AC1021 header data: compressed data runs past its buffers", std::nullopt,
       "a literal run past the 272-byte record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    orvane::testing::R2007FileContents contents = small_file();
    contents.compressed_header = false;
    contents.header_length_override = c.length;
    contents.header_data = c.data;
    const std::vector<uint8_t> bytes = orvane::testing::write_r2007_file(contents).bytes;
    // The header step itself, so that the record it decoded is there to see when the maps fail.
    DwgReadInput input;
    input.data = bytes;
    // The header block starts at 0x80. This call bypasses read_dwg_file_header, so the test has to
    // set the position itself.
    input.position = 0x80;
    DwgContainerState state;
    const Result<void> read = read_ac21_file_header(input, state);
    if (c.error) {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().to_string(), c.error);
    } else {
      EXPECT_TRUE(read.has_value()) << read.error().to_string();
    }
    // The record is compared even when the read failed: for lengths -10 and 0 it was decoded
    // before the maps were refused, and the state keeps it.
    if (!c.copied) continue;
    ASSERT_TRUE(state.ac21_metadata.has_value());
    std::vector<uint8_t> record;
    for (const uint64_t word : state.ac21_metadata->words) {
      // The words are taken apart lowest byte first, the order in which the record's bytes were
      // put together.
      for (int i = 0; i < 8; ++i) record.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    std::vector<uint8_t> want(c.data->begin(), c.data->begin() + static_cast<std::ptrdiff_t>(*c.copied));
    want.resize(Ac21Metadata::kBytes, 0);
    EXPECT_EQ(record, want);
  }
}

TEST(R2007Container, FileThatEndsInTheHeaderBlock) {
  std::vector<uint8_t> bytes = orvane::testing::write_r2007_file(small_file()).bytes;
  // The block runs from 0x80 for 0x400 bytes and so ends at 0x480; 0x47F = 1151 bytes leaves it
  // one byte short.
  bytes.resize(0x47F);
  const auto r = read(bytes);
  ASSERT_FALSE(r->state.has_value());
  EXPECT_EQ(r->state.error().to_string(),
            "IO error: failed to fill whole buffer (1024 bytes wanted at offset 128 of 1151)");
  // A failed read still moves the position to the end of the file.
  EXPECT_EQ(r->input.position, bytes.size());
}

// Appends the value in little-endian order, the byte order of the map records.
void push64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A file whose page area holds one stored system page with `data` at page offset 0, and the
// metadata that points the page map (or, with `section_map`, the section map) at it.
struct SystemPageFile {
  std::vector<uint8_t> bytes;
  Ac21Metadata metadata;
};

SystemPageFile system_page_file(const std::vector<uint8_t>& data) {
  SystemPageFile f;
  // Page offsets count from 0x480, after the header block, so the page appended here is at page
  // offset 0.
  f.bytes.assign(0x480, 0);
  // Rounds as ac21_page_geometry does with factor 1 and k = 239, so the reader looks for as many
  // codewords as are written. For the 402 bytes of the section map test: 408 padded, (408 + 238) /
  // 239 = 2 codewords.
  const uint64_t padded = (data.size() + 7) & ~uint64_t{7};
  const std::vector<uint8_t> page = orvane::testing::rs_interleave(data, (padded + 238) / 239, 239);
  f.bytes.insert(f.bytes.end(), page.begin(), page.end());
  // The indexes are byte offsets in the record divided by 8. The sizes are all the length of the
  // data, so the page counts as stored and is not decompressed. The 5 is the section map's page
  // id, which is looked up in the page map.
  f.metadata.words[0x18 / 8] = 1;
  f.metadata.words[0x38 / 8] = 0;
  f.metadata.words[0x50 / 8] = data.size();
  f.metadata.words[0x58 / 8] = data.size();
  f.metadata.words[0xB0 / 8] = data.size();
  f.metadata.words[0xC0 / 8] = 5;
  f.metadata.words[0xC8 / 8] = data.size();
  f.metadata.words[0xD8 / 8] = 1;
  return f;
}

TEST(R2007Container, PageMapRecords) {
  std::vector<uint8_t> data;
  // A page's offset is the sum of the sizes before it, and a replaced record still counts: id 1 is
  // at 0, id 2 at 0x7400, the first id 4 at 0xE800 and the second at 0xE800 + 0x100 = 0xE900.
  for (const auto& [size, id] : std::vector<std::pair<int64_t, int64_t>>{
           {0x7400, 1}, {0x7400, -2}, {0x100, 4}, {0x200, 4}, {0, 0}, {0x7400, 3}}) {
    push64(data, static_cast<uint64_t>(size));
    push64(data, static_cast<uint64_t>(id));
  }
  SystemPageFile f = system_page_file(data);
  DwgReadInput input;
  input.data = f.bytes;
  DwgContainerState state;
  ASSERT_TRUE(read_ac21_page_map(input, state, f.metadata).has_value());
  ASSERT_EQ(state.page_map.size(), 3u);
  EXPECT_EQ(state.page_map[1].offset, 0u);
  EXPECT_EQ(state.page_map[2].offset, 0x7400u) << "a negative id counts by its magnitude";
  EXPECT_EQ(state.page_map[4].offset, 0xE900u) << "the later record for an id wins";
  EXPECT_EQ(state.page_map[4].size, 0x200u);
  EXPECT_FALSE(state.page_map.contains(3)) << "nothing after (0, 0)";
  // The note counts the ids kept, not the four records read before the end mark.
  EXPECT_EQ(input.notes.entries.back().text, "AC1021: Read 3 page records from page map");

  // One whole record of 16 bytes, then a size without its id.
  data.resize(16 + 8);  // a record cut short, no (0, 0) before it
  f = system_page_file(data);
  // The page file was rebuilt, so the input must be given the new bytes; a fresh one also starts
  // without the earlier notes.
  input = DwgReadInput{};
  input.data = f.bytes;
  const Result<void> cut = read_ac21_page_map(input, state, f.metadata);
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().to_string(), "IO error: failed to fill whole buffer");
}

// Writes one entry: eight words, the name in UTF-16LE, then seven words per page. The name's byte
// count is passed apart from the name so that a test can declare a wrong one.
void section_entry(std::vector<uint8_t>& out, const std::u16string& name, uint64_t name_bytes,
                   uint64_t pages) {
  push64(out, 1000);  // size
  push64(out, 0x7400);
  push64(out, 0);
  push64(out, 0);
  push64(out, name_bytes);
  push64(out, 0);
  push64(out, 4);
  push64(out, pages);
  for (const char16_t c : name) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  for (uint64_t p = 0; p < pages; ++p) {
    push64(out, 0);
    push64(out, 0x100);
    // Page ids run upward from 10, so the second page of an entry is 11.
    push64(out, 10 + p);  // page id
    push64(out, 0x7400);
    push64(out, 0x40);
    push64(out, 0xAB);  // checksum
    push64(out, 0x1F);  // CRC
  }
}

TEST(R2007Container, SectionMapEntries) {
  std::vector<uint8_t> data;
  section_entry(data, u"", 0, 1);  // consumed, not listed
  // Eleven letters and two U+0000 make 13 units, or 26 bytes.
  section_entry(data, std::u16string(u"AcDb:Header") + u'\0' + u'\0', 26, 2);
  // Declares 200 bytes of name where 16 are left. The list ends there without an error, and the
  // entries before it are kept.
  section_entry(data, u"AcDb:Cut", 200, 0);  // the name runs past the end
  SystemPageFile f = system_page_file(data);
  DwgReadInput input;
  input.data = f.bytes;
  DwgContainerState state;
  // Stands in for the page map step: id 5 must lead to page offset 0, where the data is.
  state.page_map[5] = PageLocation{0, 0};
  const Result<void> result = read_ac21_section_map(input, state, f.metadata);
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  ASSERT_EQ(state.sections.size(), 1u);
  const SectionDescriptor& header = state.sections[0];
  EXPECT_EQ(header.name, "AcDb:Header") << "trailing U+0000 removed";
  EXPECT_EQ(header.encoding, 4);
  ASSERT_EQ(header.pages.size(), 2u);
  EXPECT_EQ(header.pages[1].page_number, 11);
  EXPECT_EQ(header.pages[1].compressed_size, 0x40u);
  // The unnamed entry's page is noted although the section is not listed. Its page words have to
  // be read past, or the next entry would start in the wrong place.
  EXPECT_EQ(input.notes.entries[0].text,
            "  Section '' page 10: CRC=0x000000000000001F, Checksum=0x00000000000000AB, CompSize=64, "
            "DecompSize=29696");
  EXPECT_EQ(input.notes.entries.back().text, "AC1021: Read 1 section descriptors from section map");

  state.page_map.clear();
  const Result<void> missing = read_ac21_section_map(input, state, f.metadata);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(),
            "Invalid file format: Section map page ID 5 not found in page records");
}

// A page's encoded bytes are those the file holds, then zeros where the file ends inside the page,
// but never more zeros than the file has bytes.
TEST(R2007Container, EncodedPageBytes) {
  const std::vector<uint8_t> file = {1, 2, 3, 4, 5, 6, 7, 8};
  const struct {
    uint64_t offset;
    uint64_t size;
    std::optional<std::vector<uint8_t>> bytes;
  } cases[] = {
      {2, 3, std::vector<uint8_t>{3, 4, 5}},
      {6, 5, std::vector<uint8_t>{7, 8, 0, 0, 0}},
      {100, 8, std::vector<uint8_t>(8, 0)},
      {6, 11, std::nullopt},  // 9 zeros for an 8-byte file
      {0, 1'000'000, std::nullopt},
  };
  for (const auto& c : cases) {
    DwgReadInput input;
    input.data = file;
    const Result<Ac21EncodedPage> page = read_ac21_encoded_page(input, c.offset, c.size);
    // For offset 6 and size 5 the file holds 2 bytes and 3 zeros follow. Eight zeros for the
    // 8-byte file are still allowed, nine are not.
    ASSERT_EQ(page.has_value(), c.bytes.has_value()) << c.offset << "+" << c.size;
    if (!page) {
      EXPECT_EQ(page.error().kind, ErrorKind::InvalidFormat);
      continue;
    }
    EXPECT_EQ(page->bytes, *c.bytes);
    // The position moves past the bytes really held, not the zeros: 6 + 2 = 8 for the second case,
    // and 8 + 0 for an offset past the end.
    EXPECT_EQ(input.position, std::min<uint64_t>(c.offset, 8) + page->held);
  }
}

TEST(R2007Container, SystemPageSizes) {
  const std::vector<uint8_t> data(64, 1);
  SystemPageFile f = system_page_file(data);
  DwgReadInput input;
  input.data = f.bytes;
  Result<std::vector<uint8_t>> page = read_ac21_system_page(input, 0, 64, 64, 1);
  ASSERT_TRUE(page.has_value()) << "equal sizes: taken as stored";
  EXPECT_EQ(*page, data);
  // The size is a signed 64-bit field, so 2^63 is its most negative value.
  page = read_ac21_system_page(input, 0, 64, uint64_t{1} << 63, 1);
  ASSERT_FALSE(page.has_value()) << "a negative uncompressed size";
  EXPECT_EQ(page.error().kind, ErrorKind::InvalidFormat);
  page = read_ac21_system_page(input, 0, 64, kAc21MaxSystemPageSize + 1, 1);
  ASSERT_FALSE(page.has_value()) << "an uncompressed size above the limit allocates nothing";
  // 64 bytes need one codeword of 255, fewer zeros than this file has bytes, so the page is
  // allowed though none of it is in the file.
  page = read_ac21_system_page(input, 1'000'000, 64, 64, 1);
  ASSERT_TRUE(page.has_value()) << "a page past the end of the file reads as zeros";
  EXPECT_EQ(*page, std::vector<uint8_t>(64, 0));
  // A page far larger than the file, or one declaring more than its bytes can expand to, is refused
  // before anything is sized from the claim.
  page = read_ac21_system_page(input, 0, 10'000'000, 10'000'000, 1);
  ASSERT_FALSE(page.has_value()) << "zeros beyond the size of the file";
  EXPECT_EQ(page.error().kind, ErrorKind::InvalidFormat);
  page = read_ac21_system_page(input, 0, 64, 50'000'000, 1);
  ASSERT_FALSE(page.has_value()) << "more than 64 compressed bytes can expand to";
  EXPECT_EQ(page.error().kind, ErrorKind::InvalidFormat);
}

}  // namespace
}  // namespace korvidan
