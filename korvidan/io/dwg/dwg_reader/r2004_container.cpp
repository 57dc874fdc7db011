/*
 * Builds the page and section tables of an AC18-layout file in DwgContainerState. The inner header
 * is descrambled and yields the page map's offset and the section map's page number. The page map
 * has to be read first, because the section map's page is found through state.page_map. Both maps
 * pass through one system page reader, which does the checksum, the allowance and the
 * decompression. A wrong checksum only leaves a note, while a wrong identifier or a compressed
 * size outside its limits ends the read. Data page headers are decoded separately and need only
 * their bytes and file offset.
 */
#include "korvidan/io/dwg/dwg_reader/r2004_container.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "korvidan/io/dwg/decompressor_ac18.h"
#include "korvidan/io/dwg/dwg_reader/container_checks.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/internal_failure.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

namespace {

constexpr uint64_t kInnerHeaderOffset = 0x80;
constexpr uint64_t kInnerHeaderSize = 0x6C;
// The length is given because the identifier includes its final zero byte: 11 letters and the NUL.
// Built from the literal alone, the view would stop before the NUL and compare 11 bytes.
constexpr std::string_view kInnerHeaderId{"AcFssFcAJMB\0", 12};
constexpr uint64_t kSystemPageHeaderSize = 20;
constexpr uint64_t kSystemPageChecksumOffset = 0x10;
constexpr uint64_t kInnerHeaderCrcOffset = 0x68;
constexpr uint64_t kSectionMapHeaderSize = 20;
constexpr uint64_t kDescriptorSize = 96;
constexpr uint64_t kPageEntrySize = 16;
constexpr uint32_t kDataPageMask = 0x4164536B;

// Writes the word low byte first, so load_le32 at the same place gives it back. There is no range
// check: the caller must leave four bytes from `at`.
void store_page_word(std::span<uint8_t> bytes, uint64_t at, uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads the system page at `offset`; `which` is "page map" or "section map" for the messages. A
// checksum that does not match is noted and the page is read as it is.
Result<std::vector<uint8_t>> read_system_page(DwgReadInput& input, ByteCursor& cursor, uint64_t offset,
                                              std::string_view which) {
  if (auto r = cursor.seek(offset); !r) return std::unexpected(r.error());
  const Result<std::span<const uint8_t>> header = cursor.take(kSystemPageHeaderSize);
  if (!header) return std::unexpected(header.error());
  const auto decompressed_size = static_cast<int32_t>(load_le32(*header, 0x04));
  const uint32_t compressed_size = load_le32(*header, 0x08);
  const uint32_t compression_type = load_le32(*header, 0x0C);
  // Tested before any data is taken, so the checksum and the expansion bound below work on 1 to
  // kAc18MaxPageDataSize bytes.
  if (compressed_size == 0 || compressed_size > kAc18MaxPageDataSize) {
    return std::unexpected(Error::invalid_format("Invalid AC18 " + std::string(which) + " compressed size: " +
                                                 decimal(static_cast<int32_t>(compressed_size))));
  }
  const Result<std::span<const uint8_t>> data = cursor.take(compressed_size);
  if (!data) return std::unexpected(data.error());
  // The checksum covers the header, its own field taken as zero, and then the data.
  std::array<uint8_t, kSystemPageHeaderSize> unchecked{};
  // The header is a read-only view of the input, so its checksum field is blanked in a copy.
  std::copy_n(header->begin(), kSystemPageHeaderSize, unchecked.begin());
  std::fill_n(unchecked.begin() + kSystemPageChecksumOffset, 4, uint8_t{0});
  const uint32_t stored = load_le32(*header, kSystemPageChecksumOffset);
  // The header's checksum is the seed for the data's, so the order of the two calls matters:
  // swapped, they would give another value.
  const uint32_t computed = ac18_page_checksum(ac18_page_checksum(0, unchecked), *data);
  if (stored != computed)
    note_checksum_mismatch(input, 0, std::nullopt, "AC18 " + std::string(which), stored, computed);
  // The page's bytes take their size from the read's allowance; past it the page ends early, and
  // its map is read from the bytes it keeps.
  const auto keep = [&](uint64_t size) {
    // Takes from the allowance as it grants, so keep must run once per page, with the size that
    // page will really use.
    const uint64_t kept = read_allowance(input).take_up_to(size);
    if (kept < size) note_allowance_cut(input, 0, std::nullopt, "AC18 " + std::string(which), kept, size, 0);
    return kept;
  };
  // Only type 2 is compressed. For any other type the data bytes are the page, and the
  // decompressed size in the header is not looked at.
  if (compression_type != 2) {
    return std::vector<uint8_t>(data->begin(),
                                data->begin() + static_cast<std::ptrdiff_t>(keep(data->size())));
  }
  // The decompressed size comes from the file: a negative one is damage, not a request. What a page
  // may expand to is held by its data (ac18_expansion_bound) and by the read's allowance.
  if (decompressed_size < 0) {
    return std::unexpected(Error::invalid_format("Invalid AC18 " + std::string(which) +
                                                 " decompressed size: " + decimal(decompressed_size)));
  }
  // A declared size above what the data can expand to is lowered to that bound without an error;
  // the allowance may then lower it further.
  const uint64_t expanded =
      std::min(static_cast<uint64_t>(decompressed_size), ac18_expansion_bound(data->size()));
  return decompress_ac18(*data, keep(expanded));
}

}  // namespace

// The table holds bits 16 to 23 of each state of a linear congruential generator started at 1. The
// first state is 0x343FD + 0x269EC3 = 0x29E2C0, so the first byte is XORed with 0x29. The state is
// 32 bits wide and wraps by design, and the table repeats after 256 bytes.
void descramble_r2004_header(std::span<uint8_t> bytes) {
  std::array<uint8_t, 256> table{};
  uint32_t x = 1;
  for (uint8_t& b : table) {
    x = x * 0x343FDu + 0x269EC3u;
    b = static_cast<uint8_t>(x >> 16);
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= table[i % 256];
}

Result<void> read_ac18_inner_header(DwgReadInput& input, DwgContainerState& state) {
  ByteCursor cursor = input_cursor(input);
  // Limited to the file size, so that a file shorter than 0x80 bytes fails in take below with the
  // position still inside the file.
  cursor.pos = std::min<uint64_t>(kInnerHeaderOffset, cursor.size());
  const Result<std::span<const uint8_t>> stored = cursor.take(kInnerHeaderSize);
  input.position = cursor.pos;
  if (!stored) return std::unexpected(stored.error());
  std::array<uint8_t, kInnerHeaderSize> header{};
  std::copy(stored->begin(), stored->end(), header.begin());
  descramble_r2004_header(header);
  // The identifier is readable only after descrambling, so this also tells whether the block is an
  // inner header at all. Nothing in the state has changed yet if it fails.
  if (!std::equal(kInnerHeaderId.begin(), kInnerHeaderId.end(), header.begin(),
                  [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
    return std::unexpected(Error::invalid_format("Invalid AC18 inner file header identifier"));
  }
  state.r2004_layout = true;
  const uint64_t page_map_offset = load_le64(header, 0x54) + 0x100;  // wraps like the stored value
  const uint32_t section_map_id = load_le32(header, 0x5C);
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC18 inner header: page_map_address=" + hex_form(page_map_offset) +
                       ", section_map_id=" + decimal(section_map_id));
  // The CRC covers the whole descrambled header with its own field taken as zero.
  const uint32_t stored_crc = load_le32(header, kInnerHeaderCrcOffset);
  // The stored CRC must be loaded before its field is cleared. The page map offset and section map
  // id were read earlier and are not touched by this.
  std::fill_n(header.begin() + kInnerHeaderCrcOffset, 4, uint8_t{0});
  if (const uint32_t computed = dwg_crc32(header); computed != stored_crc)
    note_checksum_mismatch(input, 0, std::nullopt, "AC18 inner file header", stored_crc, computed);
  // This order is required: the section map reader looks up its page in the table that the page
  // map reader fills.
  if (auto r = read_ac18_page_map(input, state, page_map_offset); !r) return r;
  return read_ac18_section_map(input, state, section_map_id);
}

Result<void> read_ac18_page_map(DwgReadInput& input, DwgContainerState& state, uint64_t file_offset) {
  ByteCursor cursor = input_cursor(input);
  const Result<std::vector<uint8_t>> data = read_system_page(input, cursor, file_offset, "page map");
  input.position = cursor.pos;
  if (!data) return std::unexpected(data.error());
  // The map stores sizes but no offsets, so each page's offset is the sum of the sizes before it,
  // starting at 0x100. Records (1, 0x100), (-2, 0x80), (3, 0x40) put page 1 at 0x100, leave a gap
  // at 0x200 and put page 3 at 0x280.
  uint64_t running = 0x100;
  // p grows by 8 only while 8 bytes are left, so the subtraction cannot wrap. A tail shorter than
  // a record is ignored, and an empty page gives no records.
  for (uint64_t p = 0; data->size() - p >= 8; p += 8) {
    const auto page_number = static_cast<int32_t>(load_le32(*data, p));
    const auto size = static_cast<int32_t>(load_le32(*data, p + 4));
    if (size <= 0) continue;  // a record without size moves nothing
    if (page_number > 0) state.page_map[page_number] = PageLocation{running, static_cast<uint64_t>(size)};
    running += static_cast<uint64_t>(size);  // a gap (page number <= 0) still takes its room
  }
  push_reader_note(
      input.notes, kNoteLevelInfo,
      "AC18: Read " + decimal(static_cast<uint64_t>(state.page_map.size())) + " page records from page map");
  return {};
}

Result<void> read_ac18_section_map(DwgReadInput& input, DwgContainerState& state, uint32_t section_map_id) {
  // Page map keys are signed 32-bit numbers and the page map reader stores only positive ones, so
  // the id is converted the same way before the search.
  const auto location = state.page_map.find(static_cast<int32_t>(section_map_id));
  if (location == state.page_map.end()) {
    return std::unexpected(Error::invalid_format("AC18 section map page " +
                                                 decimal(static_cast<int32_t>(section_map_id)) +
                                                 " not found in page records"));
  }
  ByteCursor file = input_cursor(input);
  const Result<std::vector<uint8_t>> data =
      read_system_page(input, file, location->second.offset, "section map");
  input.position = file.pos;
  if (!data) return std::unexpected(data.error());
  ByteCursor map{*data, 0};
  const Result<int32_t> count = map.read_i32();
  // The count is the first 4 bytes of the 20-byte map header; the other 16 are skipped to reach
  // the first descriptor.
  if (!count || !map.skip(kSectionMapHeaderSize - 4)) return std::unexpected(end_of_data_error());
  // The count is not checked against the data: each descriptor must be taken in full, so a count
  // that is too high ends in the end-of-data error, and one of zero or less reads nothing.
  for (int32_t d = 0; d < *count; ++d) {
    const Result<std::span<const uint8_t>> fixed = map.take(kDescriptorSize);
    if (!fixed) return std::unexpected(fixed.error());
    SectionDescriptor descriptor;
    descriptor.size = load_le64(*fixed, 0x00);
    descriptor.page_count = static_cast<int32_t>(load_le32(*fixed, 0x08));
    descriptor.max_size = static_cast<int32_t>(load_le32(*fixed, 0x0C));
    descriptor.encoding = static_cast<int32_t>(load_le32(*fixed, 0x14));
    descriptor.encryption = static_cast<int32_t>(load_le32(*fixed, 0x1C));
    const std::span<const uint8_t> name_field = fixed->subspan(0x20, 64);
    // The name ends at the first zero byte; without one, all 64 bytes are the name.
    const auto name_end = std::find(name_field.begin(), name_field.end(), uint8_t{0});
    descriptor.name = utf8_lossy(name_field.first(static_cast<std::size_t>(name_end - name_field.begin())));
    if (descriptor.page_count > 0) {
      // Every entry must be in the map data, so the data bounds what is reserved.
      descriptor.pages.reserve(static_cast<std::size_t>(std::min<uint64_t>(
          static_cast<uint64_t>(descriptor.page_count), map.remaining() / kPageEntrySize)));
    }
    for (int64_t p = 0; p < descriptor.page_count; ++p) {
      const Result<std::span<const uint8_t>> entry = map.take(kPageEntrySize);
      if (!entry) return std::unexpected(entry.error());
      SectionPage page;
      page.page_number = static_cast<int32_t>(load_le32(*entry, 0));
      // Widened through a signed type, so a negative stored size becomes a huge unsigned one: -1
      // turns into 0xFFFFFFFFFFFFFFFF, not 4294967295.
      page.compressed_size =
          static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(load_le32(*entry, 4))));
      page.start_offset = load_le64(*entry, 8);
      // A page entry holds no decompressed size of its own, so each page gets the section's
      // maximum.
      page.uncompressed_size = static_cast<uint64_t>(descriptor.max_size);
      descriptor.pages.push_back(page);
    }
    // Unnamed descriptors are dropped only here, after their page entries were consumed; skipping
    // them earlier would leave the cursor on those entries instead of the next descriptor.
    if (!descriptor.name.empty()) state.sections.push_back(std::move(descriptor));
  }
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC18: Read " + decimal(static_cast<uint64_t>(state.sections.size())) +
                       " section descriptors from section map");
  return {};
}

// `header` must hold at least 32 bytes. The mask depends on where the page lies, so the offset
// must be the page's own: at 0x100 the mask is 0x4164526B, and another offset would give wrong
// fields and a checksum that does not match. The comparison of the two header checksums is left to
// the caller.
Ac18DataPageHeader decode_ac18_data_page_header(std::span<const uint8_t> header, uint64_t file_offset) {
  const uint32_t mask = kDataPageMask ^ static_cast<uint32_t>(file_offset);
  std::array<uint8_t, kAc18DataPageHeaderSize> plain{};
  for (uint64_t at = 0; at < plain.size(); at += 4) store_page_word(plain, at, load_le32(header, at) ^ mask);
  Ac18DataPageHeader out;
  out.data_size = load_le32(plain, 0x08);
  out.start_offset = load_le64(plain, 0x10);
  out.header_checksum = load_le32(plain, 0x18);
  out.data_checksum = load_le32(plain, 0x1C);
  // The header checksum covers the unmasked header with its own field taken as zero, seeded with
  // the data checksum it holds.
  store_page_word(plain, 0x18, 0);
  out.computed_header_checksum = ac18_page_checksum(out.data_checksum, plain);
  return out;
}

}  // namespace korvidan
