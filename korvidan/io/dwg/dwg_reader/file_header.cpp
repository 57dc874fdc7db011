/*
 * Identifies a DWG file by its six-byte version code and fills a DwgContainerState from the header
 * that version uses. The paged layouts read a shared run of prefix fields and then go to their own
 * container reader; R13-R2000 files read locator records into the section directory and derive the
 * objects section from them. The steps here hand on their place in the file through
 * input.position. Data that ends early or an unknown version fails the read, while a CRC mismatch
 * or objects that cannot be placed only leave notes.
 */
#include "korvidan/io/dwg/dwg_reader/file_header.h"

#include <algorithm>

#include "korvidan/io/dwg/dwg_reader/container_checks.h"
#include "korvidan/io/dwg/dwg_reader/r2004_container.h"
#include "korvidan/io/dwg/dwg_reader/r2007_container.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

namespace {

constexpr uint64_t kVersionCodeSize = 6;
// Also the cap on how many records are read, whatever count the file states.
constexpr int32_t kMaxLocatorRecords = 6;
// The records start at byte 25 and take 9 bytes each, so six of them end at 79 and the CRC behind
// them at 81; this offset lies 16 bytes further on.
constexpr uint64_t kObjectsAfterHeader = 0x61;  // the end of the file header with its six locator records

std::string_view locator_section_name(uint8_t record_number) {
  switch (record_number) {
    case 0:
      return "AcDb:Header";
    case 1:
      return "AcDb:Classes";
    case 2:
      return "AcDb:Handles";
    case 3:
      return "AcDb:ObjFreeSpace";
    case 4:
      return "AcDb:Template";
    case 5:
      return "AcDb:AuxHeader";
    default:
      // Every number above 5 shares this name, so of several such records the directory keeps just
      // the last.
      return "Unknown";
  }
}

// Reads the fields in order; the first that does not fit ends the step with the end-of-data error.
Result<void> read_prefix_fields(ByteCursor& c, DwgContainerState& state) {
  if (auto r = c.skip(5); !r) return r;
  const Result<uint8_t> maintenance = c.read_u8();
  if (!maintenance) return std::unexpected(maintenance.error());
  if (auto r = c.skip(1); !r) return r;
  const Result<int32_t> preview = c.read_i32();
  if (!preview) return std::unexpected(preview.error());
  const Result<uint8_t> app_version = c.read_u8();
  if (!app_version) return std::unexpected(app_version.error());
  const Result<uint8_t> app_maintenance = c.read_u8();
  if (!app_maintenance) return std::unexpected(app_maintenance.error());
  const Result<uint16_t> code_page = c.read_u16();
  if (!code_page) return std::unexpected(code_page.error());
  if (auto r = c.skip(3); !r) return r;
  const Result<uint32_t> security = c.read_u32();
  if (!security) return std::unexpected(security.error());
  if (auto r = c.skip(4); !r) return r;
  const Result<uint32_t> summary = c.read_u32();
  if (!summary) return std::unexpected(summary.error());
  const Result<uint32_t> vba = c.read_u32();
  if (!vba) return std::unexpected(vba.error());
  // From byte 6, behind the version code, the fields and gaps add up to 122 bytes, which leaves
  // the cursor at 128 (0x80).
  if (auto r = c.skip(4 + 4 + 80); !r) return r;
  // Stored only once every read has succeeded, so a prefix that ends early leaves the state
  // untouched.
  state.maintenance_version = *maintenance;
  state.preview_address = *preview;
  state.app_version = *app_version;
  state.app_maintenance_version = *app_maintenance;
  state.code_page = *code_page;
  state.security_flags = *security;
  state.summary_info_address = *summary;
  state.vba_project_address = *vba;
  return {};
}

struct ObjectsPlacement {
  // The lowest possible start: with no section located before the handles, the objects begin right
  // here.
  uint64_t start = kObjectsAfterHeader;
  std::string failure;  // empty when the objects section was placed
};

// The objects section has no locator record of its own. It runs from the end of the last located
// section that lies before the handles section up to the handles section: writers put the auxiliary
// header either right after the file header or at the very end of the file, and the header
// variables and classes before the objects, so no single record marks where the objects begin.
ObjectsPlacement place_objects(const SectionDirectory& directory, bool handles_located,
                               uint64_t handles_offset) {
  ObjectsPlacement placement;
  if (!handles_located) {
    placement.failure = "no handles section is located";
    return placement;
  }
  // The map iterates by name, not by offset, so the loop takes the highest end it meets and does
  // not rely on the order.
  for (const auto& [name, located] : directory.entries) {
    // Absent sections are listed with size 0; a negative size locates nothing.
    if (name == "AcDb:Handles" || static_cast<int64_t>(located.size) <= 0 || located.offset >= handles_offset)
      continue;
    // The subtraction cannot wrap, because offsets at or past the handles section were skipped
    // above. A section that ends exactly at the handles offset passes here and is caught by the
    // check for room below.
    if (located.size > handles_offset - located.offset) {
      placement.failure = "section '" + name + "' at offset " + decimal(located.offset) + ", size " +
                          decimal(located.size) + " runs into the handles section at offset " +
                          decimal(handles_offset);
      return placement;
    }
    // With the header at 0x61, size 0x200, and the classes at 0x261, size 0x100, the start moves
    // to 0x361; handles at 0x5000 then leave 0x4C9F bytes for the objects.
    placement.start = std::max(placement.start, located.offset + located.size);
  }
  if (placement.start >= handles_offset) {
    placement.failure = "no room between offset " + decimal(placement.start) +
                        " and the handles section at offset " + decimal(handles_offset);
  }
  return placement;
}

}  // namespace

Result<void> read_file_header_prefix(DwgReadInput& input, DwgContainerState& state) {
  ByteCursor cursor = input_cursor(input);
  Result<void> result = read_prefix_fields(cursor, state);
  // Written back on failure too, so the input shows where the reading stopped.
  input.position = cursor.pos;
  return result;
}

Result<void> read_r13_file_header(DwgReadInput& input, DwgContainerState& state) {
  ByteCursor c = input_cursor(input);
  // Each early return goes through here, so that input.position follows the local cursor before
  // the error leaves.
  const auto fail = [&](const Error& e) -> Result<void> {
    input.position = c.pos;
    return std::unexpected(e);
  };
  if (auto r = c.skip(5); !r) return fail(r.error());
  const Result<uint8_t> maintenance = c.read_u8();
  if (!maintenance) return fail(maintenance.error());
  if (auto r = c.skip(1); !r) return fail(r.error());
  const Result<int32_t> preview = c.read_i32();
  if (!preview) return fail(preview.error());
  if (auto r = c.skip(2); !r) return fail(r.error());
  const Result<uint16_t> code_page = c.read_u16();
  if (!code_page) return fail(code_page.error());
  const Result<int32_t> count = c.read_i32();
  if (!count) return fail(count.error());
  state.maintenance_version = *maintenance;
  state.preview_address = *preview;
  state.code_page = *code_page;

  uint64_t handles_offset = 0;
  // A separate flag, since an offset of 0 can also come from a record and does not tell whether
  // there was one.
  bool handles_located = false;
  // A negative count reads no records and one above six reads six; in both cases the count differs
  // from the records read, and the CRC is not compared.
  const int32_t records = std::clamp(*count, 0, kMaxLocatorRecords);
  for (int32_t i = 0; i < records; ++i) {
    const Result<uint8_t> number = c.read_u8();
    if (!number) return fail(number.error());
    const Result<int32_t> offset = c.read_i32();
    if (!offset) return fail(offset.error());
    const Result<int32_t> size = c.read_i32();
    if (!size) return fail(size.error());
    // Sign-extended: a negative offset or size becomes a huge value that the extraction refuses.
    const auto offset64 = static_cast<uint64_t>(static_cast<int64_t>(*offset));
    const auto size64 = static_cast<uint64_t>(static_cast<int64_t>(*size));
    // A repeated record number replaces the earlier range; the handles offset below follows the
    // same rule, so the two stay in step.
    insert_section_locator(state.section_directory, std::string(locator_section_name(*number)), offset64,
                           size64);
    if (*number == 2) {
      handles_offset = offset64;
      handles_located = true;
    }
  }
  // The position stays directly behind the records; comparing the CRC does not move it.
  input.position = c.pos;
  // The CRC after the records covers the file header from its first byte; its mask depends on the
  // record count, and only the masks of three to six records are known.
  if (const std::optional<uint16_t> mask = r13_file_header_crc_mask(*count);
      mask && records == *count && input.data.size() - c.pos >= 2) {
    const uint16_t stored = load_le16(input.data, c.pos);
    // The CRC runs over everything before its own two bytes, 79 bytes with six records and 52 with
    // three, and is then XORed with the mask for that count.
    const auto computed =
        static_cast<uint16_t>(dwg_crc16(0, input.data.first(static_cast<std::size_t>(c.pos))) ^ *mask);
    if (stored != computed)
      note_checksum_mismatch(input, 0, std::nullopt, "AC15 file header", stored, computed);
  }

  // Needs all the records, as the handles record may come after others, and must run before the
  // objects entry is added, which would otherwise count as a located section itself.
  const ObjectsPlacement placement = place_objects(state.section_directory, handles_located, handles_offset);
  // Computed before the failure is looked at, so it means a size only when placement succeeded.
  // Without a handles record it is 0 - 97, and the note below shows -97.
  const auto objects_size = static_cast<int64_t>(handles_offset - placement.start);
  if (placement.failure.empty()) {
    insert_section_locator(state.section_directory, "AcDb:AcDbObjects", placement.start,
                           static_cast<uint64_t>(objects_size));
    state.objects_base = placement.start;
  }
  push_reader_note(input.notes, kNoteLevelInfo,
                   "AC15 file header: " + decimal(*count) + " locator records, objects at offset " +
                       decimal(static_cast<int64_t>(placement.start)) + ", size " + decimal(objects_size));
  if (!placement.failure.empty()) {
    push_reader_note(input.notes, kNoteLevelFailure,
                     "AC15 file header: the objects section cannot be placed: " + placement.failure);
    // The read still succeeds: the other sections stay usable, and the reason is kept for whoever
    // asks for the objects.
    state.objects_placement_failure = placement.failure;
  }
  return {};
}

Result<DwgContainerState> read_dwg_file_header(DwgReadInput& input) {
  input.position = 0;
  ByteCursor cursor = input_cursor(input);
  const Result<std::span<const uint8_t>> code = cursor.take(kVersionCodeSize);
  input.position = cursor.pos;
  if (!code) return std::unexpected(code.error());
  DwgContainerState state;
  // Lossy decoding gives a text even for bytes that are not valid UTF-8, so the
  // unsupported-version error can still quote the code.
  state.version_code = utf8_lossy(*code);
  const std::optional<DwgFormatClass> format_class = from_code<DwgFormatClass>(state.version_code);
  if (!format_class) return std::unexpected(Error::unsupported_version(state.version_code));
  state.format_class = *format_class;
  push_reader_note(input.notes, kNoteLevelInfo,
                   "Reading DWG file version: " + state.version_code + " (" +
                       std::string(display_text(*format_class)) + ")");
  switch (*format_class) {
    case DwgFormatClass::R2004:
    case DwgFormatClass::R2010Plus:
      // The prefix comes first because it starts right behind the version code and moves the
      // position past the plain fields before the container reader runs.
      if (auto r = read_file_header_prefix(input, state); !r) return std::unexpected(r.error());
      if (auto r = read_ac18_inner_header(input, state); !r) return std::unexpected(r.error());
      break;
    case DwgFormatClass::R2007:
      if (auto r = read_file_header_prefix(input, state); !r) return std::unexpected(r.error());
      if (auto r = read_ac21_file_header(input, state); !r) return std::unexpected(r.error());
      break;
    case DwgFormatClass::R13R14:
    case DwgFormatClass::R2000:
      if (auto r = read_r13_file_header(input, state); !r) return std::unexpected(r.error());
      break;
  }
  return state;
}

}  // namespace korvidan
