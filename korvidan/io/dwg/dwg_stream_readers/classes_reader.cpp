#include "korvidan/io/dwg/dwg_stream_readers/classes_reader.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "korvidan/io/dwg/dwg_stream_readers/bit_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/section_frame.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

namespace {

constexpr std::array<uint8_t, 16> kClassesStartSentinel = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                                           0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
// The CRC (2 bytes) and the end sentinel (16) follow the data.
constexpr uint64_t kClassesTrailer = 18;

}  // namespace

Result<ClassList> read_classes(std::span<const uint8_t> section, DwgVersion version,
                               uint8_t maintenance_version, TextEncoding encoding,
                               std::optional<std::string>* cut) {
  if (!from_version(version)) return std::unexpected(Error::unsupported_version("Unknown"));
  if (section.size() <= 33) return std::unexpected(Error::parse("Classes section too short"));
  if (!std::equal(kClassesStartSentinel.begin(), kClassesStartSentinel.end(), section.begin())) {
    return std::unexpected(Error::invalid_sentinel("Classes section start sentinel mismatch"));
  }
  const Result<std::span<const uint8_t>> data =
      section_data(section, version, maintenance_version, kClassesTrailer, "Classes section");
  if (!data) return std::unexpected(data.error());

  // The reader borrows the section's bytes, which outlive it: a copy would double what a large
  // section holds.
  BitReader reader = BitReader::borrowing(*data, version, encoding);
  // From R2007 the texts come from the string stream at the end of the data, and the records end
  // where it begins (at the has-strings flag when there is none).
  BitReader texts = reader;
  uint64_t loop_end = 8 * static_cast<uint64_t>(data->size());
  int32_t max_class_number = 32767;
  if (version >= DwgVersion::AC1021) {
    const auto size_in_bits = static_cast<uint32_t>(reader.read_raw_long());
    texts = reader;
    loop_end = static_cast<uint64_t>(
        std::max<int64_t>(texts.locate_string_stream(static_cast<int64_t>(size_in_bits) - 1), 0));
  }
  BitReader& text_stream = version >= DwgVersion::AC1021 ? texts : reader;
  if (version >= DwgVersion::AC1018) {
    max_class_number = static_cast<uint16_t>(reader.read_bit_short());
    (void)reader.read_raw_char();
    (void)reader.read_raw_char();
    (void)reader.read_bit();
  }

  // Each class number names one class, so the list holds at most one record per number: a number
  // that comes again is damage, and what follows it is not read (an empty record takes 39 bits
  // in the file and far more in memory, so a section of repeats would otherwise fill the memory).
  std::bitset<32768> seen;
  ClassList list;
  while (reader.bit_position() < loop_end) {
    const uint64_t record_start = reader.bit_position();
    const int16_t number = reader.read_bit_short();
    if (number < ClassList::kFirstClassNumber) break;  // the data's end reads as 0
    if (number > max_class_number) {
      if (cut) {
        *cut = "Class number " + decimal(static_cast<int32_t>(number)) + " of record " +
               decimal(static_cast<uint64_t>(list.records.size() + 1)) + " is above the maximum " +
               decimal(max_class_number) + "; the class list ends before it, with " +
               decimal(loop_end - record_start) + " bits not read";
      }
      break;
    }
    if (seen.test(static_cast<std::size_t>(number))) {
      if (cut) {
        *cut = "Class number " + decimal(static_cast<int32_t>(number)) + " comes again in record " +
               decimal(static_cast<uint64_t>(list.records.size() + 1)) +
               "; the class list ends before it, with " + decimal(loop_end - record_start) + " bits not read";
      }
      break;
    }
    seen.set(static_cast<std::size_t>(number));
    ClassRecord record;
    record.class_number = number;
    record.proxy_flags = static_cast<uint16_t>(reader.read_bit_short());
    record.application_name = text_stream.read_variable_text();
    record.class_name = text_stream.read_variable_text();
    record.dxf_name = text_stream.read_variable_text();
    record.was_zombie = reader.read_bit();
    record.item_class_id = static_cast<uint16_t>(reader.read_bit_short());
    record.is_entity = record.item_class_id == 0x1F2;
    if (version >= DwgVersion::AC1018) {
      record.instance_count = static_cast<uint32_t>(reader.read_bit_long());
      record.dwg_version = static_cast<uint32_t>(reader.read_bit_long());
      record.maintenance_version = static_cast<uint32_t>(reader.read_bit_long());
      record.extra1 = static_cast<uint32_t>(reader.read_bit_long());
      record.extra2 = static_cast<uint32_t>(reader.read_bit_long());
    }
    list.index_name(unicode_upper(record.dxf_name), list.records.size());
    list.records.push_back(std::move(record));
  }
  return list;
}

}  // namespace korvidan
