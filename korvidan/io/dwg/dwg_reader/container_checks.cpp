/*
 * Computes the checksums that guard the parts of a DWG file and turns failed checks into notes and
 * diagnostics on the read input. The 16-bit CRC runs on lookup tables built at compile time and
 * serves both section checkers: one for a section framed by a size field, one for the chain of
 * handle blocks. A mismatch is reported, not thrown, so the checkers here leave the decision to go
 * on reading to their callers. Handle blocks are checked first into a plain result, which a second
 * call turns into at most one report.
 */
#include "korvidan/io/dwg/dwg_reader/container_checks.h"

#include <algorithm>
#include <array>

#include "korvidan/io/dwg/dwg_stream_readers/section_frame.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/error.h"

namespace korvidan {

namespace {

// The header, classes and handles sections seed their CRCs with this value.
constexpr uint16_t kSectionCrcSeed = 0xC0C1;
// A handles block holds at most this many bytes; a larger size field ends the list.
constexpr uint64_t kMaxHandleBlock = 2048;
// The largest prime below 65536, so each reduced sum fits in 16 bits and the two pack into one
// 32-bit result.
constexpr uint32_t kChecksumModulus = 0xFFF1;
// Bytes summed before the running sums are reduced: small enough that neither can overflow.
constexpr std::size_t kChecksumChunk = 0x15B0;

// Entry i is the register after eight shifts starting from i, lowest bit first; entry 1, for
// example, comes out as 0xC0C1.
constexpr std::array<uint16_t, 256> make_crc16_table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xA001u : c >> 1;
    table[i] = static_cast<uint16_t>(c);
  }
  return table;
}

constexpr std::array<uint32_t, 256> make_crc32_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

// Tables for eight bytes a step: entry i of table k is the CRC of byte i followed by k zero bytes.
constexpr std::array<std::array<uint16_t, 256>, 8> make_crc16_slices() {
  std::array<std::array<uint16_t, 256>, 8> slices{};
  slices[0] = make_crc16_table();
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const uint16_t before = slices[k - 1][i];
      // Feeding one more zero byte to the previous table's CRC gives the next table, so slices
      // must be filled in rising k, after slices[0].
      slices[k][i] = static_cast<uint16_t>((before >> 8) ^ slices[0][before & 0xFF]);
    }
  }
  return slices;
}

constexpr std::array<std::array<uint16_t, 256>, 8> kCrc16Slices = make_crc16_slices();
constexpr const std::array<uint16_t, 256>& kCrc16Table = kCrc16Slices[0];
constexpr std::array<uint32_t, 256> kCrc32Table = make_crc32_table();

std::string quoted_section(std::string_view name) {
  return "Section " + quoted_name(name);
}

}  // namespace

// There is no final inversion, so a result can be passed as the seed for the bytes that follow,
// and an empty span returns the seed itself.
uint16_t dwg_crc16(uint16_t seed, std::span<const uint8_t> bytes) {
  // Eight bytes a step (a handles section of tens of MB is checked block by block), the rest one
  // by one: the CRC's two bytes fold into the first two of each step.
  uint16_t crc = seed;
  const auto& t = kCrc16Slices;
  std::size_t i = 0;
  for (; bytes.size() - i >= 8; i += 8) {
    const uint8_t* b = bytes.data() + i;
    // The first byte has seven more after it in the step, hence table 7, and the last has none,
    // hence table 0. Eight bytes shift the old 16-bit CRC out completely, so no further term for
    // it is needed.
    crc = static_cast<uint16_t>(t[7][(crc ^ b[0]) & 0xFF] ^ t[6][((crc >> 8) ^ b[1]) & 0xFF] ^ t[5][b[2]] ^
                                t[4][b[3]] ^ t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]]);
  }
  for (; i < bytes.size(); ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

// Starts from all ones and inverts at the end, as the usual CRC-32 does; an empty span gives 0.
uint32_t dwg_crc32(std::span<const uint8_t> bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t b : bytes) crc = (crc >> 8) ^ kCrc32Table[(crc ^ b) & 0xFF];
  return ~crc;
}

// An Adler-32 style sum whose start comes from the caller: low half of the seed into sum1, high
// half into sum2. With seed 0 and bytes 1, 2, sum1 goes 1, 3 and sum2 goes 1, 4, giving
// 0x00040003. An empty span returns the seed unchanged.
uint32_t ac18_page_checksum(uint32_t seed, std::span<const uint8_t> bytes) {
  uint32_t sum1 = seed & 0xFFFF;
  uint32_t sum2 = seed >> 16;
  while (!bytes.empty()) {
    const std::size_t n = std::min(kChecksumChunk, bytes.size());
    for (const uint8_t b : bytes.first(n)) {
      sum1 += b;
      sum2 += sum1;
    }
    sum1 %= kChecksumModulus;
    sum2 %= kChecksumModulus;
    bytes = bytes.subspan(n);
  }
  return (sum2 << 16) | (sum1 & 0xFFFF);
}

// Counts outside 3 to 6 have no mask and give nullopt, which callers must handle before using the
// value.
std::optional<uint16_t> r13_file_header_crc_mask(int32_t record_count) {
  switch (record_count) {
    case 3:
      return 0xA598;
    case 4:
      return 0x8101;
    case 5:
      return 0x3CC4;
    case 6:
      return 0x8461;
    default:
      return std::nullopt;
  }
}

void note_checksum_mismatch(DwgReadInput& input, uint8_t stage, std::optional<std::string_view> section,
                            const std::string& what, uint32_t stored, uint32_t computed) {
  push_section_diagnostic(input.notes, input.diagnostics, "checksum-mismatch", stage, section,
                          what + ": " + Error::checksum_mismatch(stored, computed).to_string());
}

void note_reed_solomon_check(DwgReadInput& input, uint8_t stage, std::optional<std::string_view> section,
                             const std::string& what, const ReedSolomonCheck& check) {
  // The two tests are independent: one page can have both repaired and unrepairable codewords.
  // Repairs leave only an info note, while unrepairable codewords also go to the diagnostics.
  if (check.codewords_corrected > 0) {
    push_reader_note(input.notes, kNoteLevelInfo,
                     what + ": " + decimal(check.bytes_corrected) + " damaged bytes in " +
                         decimal(check.codewords_corrected) + " of " + decimal(check.codewords_checked) +
                         " codewords corrected by the Reed-Solomon code");
  }
  if (check.codewords_uncorrectable > 0) {
    push_section_diagnostic(input.notes, input.diagnostics, "page-damaged", stage, section,
                            what + ": " + decimal(check.codewords_uncorrectable) + " of " +
                                decimal(check.codewords_checked) +
                                " codewords are damaged beyond what the Reed-Solomon code corrects; "
                                "their bytes are used as read");
  }
}

void note_allowance_cut(DwgReadInput& input, uint8_t stage, std::optional<std::string_view> section,
                        const std::string& what, uint64_t kept, uint64_t size, uint64_t pages) {
  ReadAllowance& allowance = read_allowance(input);
  // Claim before building the message: when the claim is refused, the cut goes unreported here.
  if (!allowance.claim_cut_report()) return;
  std::string message = what + " keeps " + decimal(kept) + " of its " + decimal(size) + " bytes";
  if (pages > 0) message += ", " + decimal(pages) + " of its pages not decoded";
  message += allowance_cut_reason(allowance.limit(), input.data.size());
  push_section_diagnostic(input.notes, input.diagnostics, "allowance-cut", stage, section,
                          std::move(message));
}

// Names are matched exactly, and any other section falls into stage 5.
uint8_t section_stage(std::string_view section_name) {
  if (section_name == "AcDb:Classes") return 1;
  if (section_name == "AcDb:Header") return 2;
  if (section_name == "AcDb:Handles") return 3;
  if (section_name == "AcDb:AcDbObjects") return 4;
  return 5;
}

void check_framed_section_crc(DwgReadInput& input, std::string_view section_name,
                              std::span<const uint8_t> section, DwgVersion version,
                              uint8_t maintenance_version) {
  // The CRC covers everything from the size field at byte 16 to the end of the data, including
  // whatever lies between that field and data_start; the first 16 bytes are left out. If
  // data_start were 20 and size 100, the CRC would sit at 120, cover 104 bytes and need a section
  // of at least 138.
  const uint64_t data_start = section_data_start(version, maintenance_version);
  if (section.size() < data_start) return;
  const uint32_t size = load_le32(section, 16);
  // The CRC and the 16-byte end sentinel after the data must be there; a shorter frame is for the
  // section's reader to refuse.
  if (static_cast<int32_t>(size) < 0 || size > section.size() - data_start ||
      section.size() - data_start - size < 2 + 16) {
    return;
  }
  const uint64_t crc_at = data_start + size;
  const uint16_t stored = load_le16(section, crc_at);
  const uint16_t computed =
      dwg_crc16(kSectionCrcSeed, section.subspan(16, static_cast<std::size_t>(crc_at - 16)));
  if (stored != computed) {
    note_checksum_mismatch(input, section_stage(section_name), section_name, quoted_section(section_name),
                           stored, computed);
  }
}

// Walks blocks made of a big-endian size, data and a big-endian CRC. The size counts its own two
// bytes but not the CRC: size 5 means three data bytes, a CRC at p + 5 and the next block at p +
// 7. A block that runs past the section ends the walk uncounted.
HandleBlockCrcs check_handle_block_crcs(std::span<const uint8_t> section) {
  HandleBlockCrcs out;
  uint64_t p = 0;
  while (section.size() - p >= 2) {
    const uint64_t size = static_cast<uint64_t>(section[p]) << 8 | section[p + 1];
    // Sizes 0 and 1 cannot hold their own size field: not a block, the list has ended.
    if (size < 2 || size > kMaxHandleBlock || section.size() - p < size + 2) break;
    ++out.blocks;
    const uint16_t stored = static_cast<uint16_t>(section[p + size] << 8 | section[p + size + 1]);
    const uint16_t computed = dwg_crc16(kSectionCrcSeed, section.subspan(p, size));
    // The counter rises only on a mismatch, and its old value of 0 picks out the first failure,
    // whose details are kept.
    if (stored != computed && out.failing++ == 0) {
      out.first_offset = p;
      out.first_stored = stored;
      out.first_computed = computed;
    }
    // Tested after the CRC check, so the closing block is itself verified and counted.
    if (size == 2) break;  // the empty block that closes the list
    p += size + 2;
  }
  return out;
}

// Sums up all failing blocks in one report carrying the first one's CRC values, so a badly damaged
// section does not flood the diagnostics.
void note_handle_block_crcs(DwgReadInput& input, const HandleBlockCrcs& crcs) {
  if (crcs.failing == 0) return;
  note_checksum_mismatch(input, section_stage("AcDb:Handles"), "AcDb:Handles",
                         quoted_section("AcDb:Handles") + ": " + decimal(crcs.failing) + " of " +
                             decimal(crcs.blocks) + " blocks fail their CRC, the first at offset " +
                             hex_form(crcs.first_offset),
                         crcs.first_stored, crcs.first_computed);
}

}  // namespace korvidan
