/*
 * Reads the AC1021 container: a Reed-Solomon coded header block gives a table of 64-bit metadata
 * words, and these say where the page map and section map lie and how large they are. Both maps
 * are decoded by read_ac21_system_page, which works out the encoded size, charges the allowance,
 * reads the bytes and corrects and decompresses them. The page map comes first, since the section
 * map's page is looked up in state.page_map. Page offsets in that table count from
 * kAc21PageAreaOffset, not from the start of the file. The geometry and encoded-page steps are
 * separate functions that check their own sizes.
 */
#include "korvidan/io/dwg/dwg_reader/r2007_container.h"

#include <algorithm>
#include <array>
#include <string>

#include "korvidan/io/dwg/decompressor_ac21.h"
#include "korvidan/io/dwg/dwg_reader/container_checks.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/io/dwg/reed_solomon.h"
#include "korvidan/support/saturating.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

namespace {

constexpr uint64_t kHeaderBlockSize = 1024;
constexpr uint64_t kHeaderDecodedSize = 717;  // 3 codewords x 239 data bytes
// The decoded block starts with a 32-byte head (two CRCs, a key and the length); the metadata
// stream follows it.
constexpr uint64_t kHeaderDataStart = 32;
constexpr uint64_t kSystemPageDataBytes = 239;
constexpr uint64_t kSectionHeadSize = 64;
constexpr uint64_t kSectionPageRecordSize = 56;
// The decompressor may read and write this many bytes past a page's data (reed_solomon.h).
constexpr uint64_t kSystemPageSlack = 64;

// Sizes are held unsigned, so a negative number in the file shows up as a value with its top bit
// set.
bool negative(uint64_t value) {
  return static_cast<int64_t>(value) < 0;
}

}  // namespace

// Works out how many bytes a page takes in the file. The byte count is rounded up to a multiple of
// 8, repeated `factor` times and split into codewords, each stored as 255 bytes. With 100 bytes,
// factor 3 and 239 data bytes per codeword: aligned 104, padded 312, 2 codewords, 510 encoded
// bytes.
Result<Ac21PageGeometry> ac21_page_geometry(uint64_t byte_count, uint64_t factor,
                                            uint64_t data_bytes_per_codeword) {
  Ac21PageGeometry g;
  g.aligned_size = static_cast<uint32_t>(byte_count + 7) & 0xFFFFFFF8u;
  g.padded_size = g.aligned_size * factor;
  // The product above may have wrapped, which its value alone cannot show, so the division
  // decides. A factor of 0 is kept out of the division and is refused through the padded size of
  // 0.
  const bool overflow = factor != 0 && g.aligned_size > UINT64_MAX / factor;
  if (g.padded_size == 0 || g.padded_size > kAc21MaxPaddedSize || overflow || data_bytes_per_codeword == 0) {
    return std::unexpected(Error::invalid_format(
        "Invalid page buffer size: " + decimal(g.padded_size) + " (compressed=" + decimal(byte_count) +
        ", factor=" + decimal(factor) + ", aligned=" + decimal(g.aligned_size) + ")"));
  }
  // Rounds up, so a last codeword that is only partly filled is still counted. The test above has
  // already ruled out a divisor of 0.
  g.codeword_count = (g.padded_size + data_bytes_per_codeword - 1) / data_bytes_per_codeword;
  g.encoded_size = g.codeword_count * 255;
  return g;
}

// Gives a buffer of the full encoded size even when the file ends inside the page, so that the
// error correction can still try; `held` tells how many of its bytes came from the file.
Result<Ac21EncodedPage> read_ac21_encoded_page(DwgReadInput& input, uint64_t file_offset,
                                               uint64_t encoded_size) {
  const uint64_t size = input.data.size();
  // An offset past the end is moved to the end, which keeps the subtraction below from wrapping
  // and gives a page with no held bytes.
  const uint64_t begin = std::min(file_offset, size);
  const uint64_t held = std::min(size - begin, encoded_size);
  // The missing part may be no larger than the whole file, which ties the buffer size to the
  // input. In a 1000-byte file with 100 bytes left at the offset, a 510-byte page passes (410
  // missing) and a 1200-byte page is refused (1100 missing).
  if (encoded_size - held > size) {
    return std::unexpected(Error::invalid_format("a page of " + decimal(encoded_size) + " bytes with " +
                                                 decimal(held) + " of them in the file"));
  }
  Ac21EncodedPage page;
  page.bytes.resize(static_cast<std::size_t>(encoded_size));
  std::copy_n(input.data.begin() + static_cast<std::ptrdiff_t>(begin), static_cast<std::size_t>(held),
              page.bytes.begin());
  page.held = held;
  input.position = begin + held;
  return page;
}

// Equal compressed and uncompressed sizes mean that the page is stored without compression. The
// checks run from cheap to costly: geometry, declared size, allowance, and only then the file
// bytes and the decoding, so a page with impossible sizes is refused before a buffer is made for
// it.
Result<std::vector<uint8_t>> read_ac21_system_page(DwgReadInput& input, uint64_t page_offset,
                                                   uint64_t compressed_size, uint64_t uncompressed_size,
                                                   uint64_t factor, std::string_view page_name) {
  const Result<Ac21PageGeometry> geometry = ac21_page_geometry(compressed_size, factor, kSystemPageDataBytes);
  if (!geometry) return std::unexpected(geometry.error());
  if (compressed_size != uncompressed_size &&
      (negative(uncompressed_size) || uncompressed_size > kAc21MaxSystemPageSize)) {
    return std::unexpected(Error::invalid_format("Invalid AC1021 system page size: " +
                                                 decimal(static_cast<int64_t>(uncompressed_size))));
  }
  // The page's buffers take their size from the read's allowance: its encoded bytes, its
  // de-interleaved bytes and its decompressed bytes, each with the decompressor's slack when it is
  // compressed. A map that is not left room for cannot be read.
  const bool compressed = compressed_size != uncompressed_size;
  // For 100 compressed and 400 uncompressed bytes with factor 3 this is 510 + 312 + 400 + 128 =
  // 1350. The additions saturate, so a sum that is too large stays above the allowance instead of
  // wrapping to a small number.
  const uint64_t cost =
      saturating_add(saturating_add(geometry->encoded_size, geometry->padded_size),
                     compressed ? saturating_add(uncompressed_size, 2 * kSystemPageSlack) : 0);
  // A map the read cannot hold fails the file's layout, which the read then does not have: that is
  // no cut of a read, and leaves the allowance as it was.
  ReadAllowance& allowance = read_allowance(input);
  if (cost > allowance.left()) {
    return std::unexpected(
        Error::invalid_format("Invalid AC1021 system page: its decoding takes " + decimal(cost) +
                              " bytes, more than the " + decimal(allowance.left()) +
                              " left of the read's allowance of " + decimal(allowance.limit()) + " bytes"));
  }
  (void)allowance.take(cost);
  const uint64_t size = input.data.size();
  // The page offset is compared with the room after the page area's start, not added first, so a
  // huge offset cannot wrap back into the file. An offset beyond the end becomes the end, where no
  // bytes are held.
  const uint64_t start = size <= kAc21PageAreaOffset || page_offset > size - kAc21PageAreaOffset
                             ? size
                             : kAc21PageAreaOffset + page_offset;
  Result<Ac21EncodedPage> raw = read_ac21_encoded_page(input, start, geometry->encoded_size);
  if (!raw) return std::unexpected(Error::invalid_format("Invalid AC1021 system page: " + raw.error().text));
  // The page declares no more than the bytes it has in the file can expand to.
  const uint64_t compressed_held = std::min(compressed_size, raw->held);
  // `held` counts encoded bytes, parity and padding included, so it is limited to the compressed
  // size before the bound is taken. A page stored without compression has nothing to expand and
  // skips the test.
  if (compressed_size != uncompressed_size && uncompressed_size > ac21_expansion_bound(compressed_held)) {
    return std::unexpected(Error::invalid_format("Invalid AC1021 system page: " + decimal(uncompressed_size) +
                                                 " bytes declared, more than its " + decimal(compressed_held) +
                                                 " compressed bytes can expand to"));
  }
  ReedSolomonCheck check;
  Result<std::vector<uint8_t>> page =
      reed_solomon_decode_pages(raw->bytes, geometry->padded_size, geometry->codeword_count,
                                kSystemPageDataBytes, compressed_size, uncompressed_size, nullptr, &check);
  // Noted before the result is tested, so the outcome of the error correction is on record even
  // when the page then fails to decode.
  note_reed_solomon_check(input, 0, std::nullopt, std::string(page_name), check);
  if (!page)
    return std::unexpected(Error::invalid_format("Invalid AC1021 system page: " + page.error().text));
  return page;
}

Result<void> read_ac21_file_header(DwgReadInput& input, DwgContainerState& state) {
  ByteCursor cursor = input_cursor(input);
  // No offset is set here: the block is read from where the input's cursor stands, so the caller
  // must have left the position at the start of the block.
  const Result<std::span<const uint8_t>> block = cursor.take(kHeaderBlockSize);
  input.position = cursor.pos;
  if (!block) return std::unexpected(block.error());
  std::array<uint8_t, kHeaderDecodedSize> decoded{};
  // Three codewords of 255 bytes use 765 of the 1024 bytes and give the 717 decoded bytes.
  const ReedSolomonCheck check = reed_solomon_decode(*block, decoded, 3, 239);
  note_reed_solomon_check(input, 0, std::nullopt, "AC1021 file header block", check);
  const uint64_t crc = load_le64(decoded, 0);
  const uint64_t unknown_key = load_le64(decoded, 8);
  const uint64_t compressed_data_crc = load_le64(decoded, 16);
  // The sign carries the form of the metadata: zero or more is the length of a compressed stream,
  // a negative value is the length of plain bytes.
  const auto compr_len = static_cast<int32_t>(load_le32(decoded, 24));
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC1021 header: CRC=" + hex16(crc) + ", UnknownKey=" + hex16(unknown_key) +
                       ", CompressedDataCRC=" + hex16(compressed_data_crc) +
                       ", ComprLen=" + decimal(compr_len));
  // Only 685 bytes follow the 32-byte head in the decoded block; a longer stream cannot be there.
  if (compr_len > kAc21MaxHeaderDataLength) {
    return std::unexpected(Error::invalid_format("Invalid AC1021 header data length: " + decimal(compr_len)));
  }
  // Starts as zeros, so metadata words that the stream or the copy does not reach read as 0.
  std::array<uint8_t, Ac21Metadata::kBytes> raw{};
  if (compr_len >= 0) {
    if (decompress_ac21(decoded, kHeaderDataStart, static_cast<uint32_t>(compr_len), raw) ==
        Ac21Status::Damaged) {
      return std::unexpected(
          Error::invalid_format("Invalid AC1021 header data: compressed data runs past its buffers"));
    }
  } else {
    // Negated as an unsigned number, because the lowest int32_t has no positive counterpart. A
    // length of -100 copies 100 bytes; one larger than the metadata is cut to its size.
    const uint64_t n = std::min<uint64_t>(0u - static_cast<uint32_t>(compr_len), raw.size());
    std::copy_n(decoded.begin() + kHeaderDataStart, n, raw.begin());
  }
  Ac21Metadata metadata;
  // Word i comes from bytes 8 * i to 8 * i + 7, so the word at byte offset 0x38 is words[7].
  for (std::size_t i = 0; i < metadata.words.size(); ++i) metadata.words[i] = load_le64(raw, 8 * i);
  state.ac21_header_crc = crc;
  state.ac21_unknown_key = unknown_key;
  state.ac21_compressed_data_crc = compressed_data_crc;
  state.ac21_metadata = metadata;
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC1021 Header CRC-64 extracted: " + hex16(metadata.word(0x108)));
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC1021 CRC Seeds: CrcSeed=" + hex16(metadata.word(0xF0)) + ", CrcSeedEncoded=" +
                       hex16(metadata.word(0xF8)) + ", RandomSeed=" + hex16(metadata.word(0x100)));
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC1021 Pages Map CRC: compressed=" + hex16(metadata.word(0x10)) + ", uncompressed=" +
                       hex16(metadata.word(0x80)) + ", seed=" + hex16(metadata.word(0x20)));
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC1021 Sections Map CRC: compressed=" + hex16(metadata.word(0xD0)) + ", uncompressed=" +
                       hex16(metadata.word(0xA8)) + ", seed=" + hex16(metadata.word(0xE0)));
  // The page map must be complete before the section map is read, as that reader finds its own
  // page by number in state.page_map.
  if (auto r = read_ac21_page_map(input, state, metadata); !r) return r;
  return read_ac21_section_map(input, state, metadata);
}

Result<void> read_ac21_page_map(DwgReadInput& input, DwgContainerState& state, const Ac21Metadata& metadata) {
  const Result<std::vector<uint8_t>> bytes =
      read_ac21_system_page(input, metadata.word(0x38), metadata.word(0x50), metadata.word(0x58),
                            metadata.word(0x18), "AC1021 page map");
  if (!bytes) return std::unexpected(bytes.error());
  // Offsets are running sums from 0, and read_ac21_system_page adds the start of the page area.
  // Records (0x400, 1), (0x400, -2), (0x800, 3) put page 1 at 0, page 2 at 0x400 and page 3 at
  // 0x800.
  uint64_t running = 0;
  for (uint64_t p = 0; p < bytes->size(); p += 16) {
    // A partial record is an error here, unlike in the AC18 page map. Bytes after the closing
    // record of two zeros are not reached, so padding there does no harm.
    if (bytes->size() - p < 16) return std::unexpected(end_of_data_error());
    const auto size = static_cast<int64_t>(load_le64(*bytes, p));
    const auto id = static_cast<int64_t>(load_le64(*bytes, p + 8));
    if (size == 0 && id == 0) break;
    // Unlike in AC18, a page with a negative id is still entered, under the id without its sign.
    // The negation is done unsigned, since the lowest int64_t has no positive counterpart.
    const uint64_t magnitude = id < 0 ? 0u - static_cast<uint64_t>(id) : static_cast<uint64_t>(id);
    state.page_map[static_cast<int32_t>(static_cast<uint32_t>(magnitude))] =
        PageLocation{running, static_cast<uint64_t>(size)};
    running += static_cast<uint64_t>(size);
  }
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC1021: Read " + decimal(static_cast<uint64_t>(state.page_map.size())) +
                       " page records from page map");
  return {};
}

Result<void> read_ac21_section_map(DwgReadInput& input, DwgContainerState& state,
                                   const Ac21Metadata& metadata) {
  // Cut to the low 32 bits in the same way as the keys in read_ac21_page_map; the two conversions
  // must stay alike or the search misses.
  const auto key = static_cast<int32_t>(static_cast<uint32_t>(metadata.word(0xC0)));
  const auto location = state.page_map.find(key);
  if (location == state.page_map.end()) {
    return std::unexpected(
        Error::invalid_format("Section map page ID " + decimal(key) + " not found in page records"));
  }
  const Result<std::vector<uint8_t>> bytes =
      read_ac21_system_page(input, location->second.offset, metadata.word(0xB0), metadata.word(0xC8),
                            metadata.word(0xD8), "AC1021 section map");
  if (!bytes) return std::unexpected(bytes.error());
  const std::span<const uint8_t> map(*bytes);
  uint64_t c = 0;
  // c never passes the end of the map, so the subtraction cannot wrap. A tail shorter than a
  // section head ends the loop without an error.
  while (map.size() - c >= kSectionHeadSize) {
    SectionDescriptor descriptor;
    descriptor.size = load_le64(map, c);
    descriptor.max_size = static_cast<int64_t>(load_le64(map, c + 8));
    descriptor.encryption = static_cast<int64_t>(load_le64(map, c + 16));
    descriptor.hash_code = static_cast<int64_t>(load_le64(map, c + 24));
    // The length is in bytes of UTF-16, not characters: 22 bytes hold 11 code units.
    const auto name_length = static_cast<int64_t>(load_le64(map, c + 32));
    descriptor.encoding = static_cast<int64_t>(load_le64(map, c + 48));
    descriptor.page_count = static_cast<int64_t>(load_le64(map, c + 56));
    c += kSectionHeadSize;
    if (name_length > 0) {
      if (static_cast<uint64_t>(name_length) > map.size() - c) break;  // cut off: the entry is dropped
      std::string name =
          utf16le_to_utf8(map.subspan(static_cast<std::size_t>(c), static_cast<std::size_t>(name_length)));
      while (!name.empty() && name.back() == '\0') name.pop_back();
      // Trailing zeros were removed first, so a terminator counted in the stored length does not
      // become part of the name.
      descriptor.name = std::move(name);
      c += static_cast<uint64_t>(name_length);
    }
    const std::string shown = "  Section " + quoted_name(descriptor.name) + " page ";
    const auto page_count = static_cast<uint64_t>(descriptor.page_count);
    // Reserves no more records than the remaining bytes can hold, whatever the count says: with
    // 560 bytes left, at most 10.
    descriptor.pages.reserve(
        static_cast<std::size_t>(std::min(page_count, (map.size() - c) / kSectionPageRecordSize)));
    // If the data ends before the count is reached, the section keeps the pages read so far. The
    // AC18 section map fails in that case.
    for (uint64_t p = 0; p < page_count && map.size() - c >= kSectionPageRecordSize; ++p) {
      SectionPage page;
      page.start_offset = load_le64(map, c);
      page.size = load_le64(map, c + 8);
      page.page_number = static_cast<int64_t>(load_le64(map, c + 16));
      page.uncompressed_size = load_le64(map, c + 24);
      page.compressed_size = load_le64(map, c + 32);
      page.checksum = load_le64(map, c + 40);
      page.crc = load_le64(map, c + 48);
      push_reader_note(input.notes, kNoteLevelInfo,
                       shown + decimal(page.page_number) + ": CRC=" + hex16(page.crc) + ", Checksum=" +
                           hex16(page.checksum) + ", CompSize=" + decimal(page.compressed_size) +
                           ", DecompSize=" + decimal(page.uncompressed_size));
      descriptor.pages.push_back(page);
      c += kSectionPageRecordSize;
    }
    // Tested only after the page records, so that c already stands at the next section head when
    // an unnamed section is dropped. The test is on the stored length, so a name made up only of
    // zeros is kept as an empty one.
    if (name_length > 0) state.sections.push_back(std::move(descriptor));
  }
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC1021: Read " + decimal(static_cast<uint64_t>(state.sections.size())) +
                       " section descriptors from section map");
  return {};
}

}  // namespace korvidan
