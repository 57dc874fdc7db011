#include "korvidan/io/dwg/dwg_document_builder/conversion/record_payload.h"

#include <algorithm>
#include <cmath>

namespace korvidan {

uint64_t data_bits_left(const ObjectRecordReader& record) {
  int64_t end = record.data_end > 0 ? record.data_end : record.handle_start;
  const uint64_t size = record.data.size_in_bits();
  uint64_t limit = end > 0 ? std::min<uint64_t>(static_cast<uint64_t>(end), size) : size;
  const uint64_t position = record.data.bit_position();
  return position < limit ? limit - position : 0;
}

uint64_t handle_bits_left(ObjectRecordReader& record) {
  return record.handle_stream().bits_remaining();
}

uint32_t bounded_data_count(const ObjectRecordReader& record, int64_t count, uint32_t cap,
                            uint32_t min_bits_per_item) {
  if (count <= 0) return 0;
  uint64_t bound = std::min<uint64_t>(static_cast<uint64_t>(count), cap);
  if (min_bits_per_item > 0) bound = std::min<uint64_t>(bound, data_bits_left(record) / min_bits_per_item);
  return static_cast<uint32_t>(bound);
}

std::vector<uint8_t> copy_record_bytes(const ObjectRecordReader& record) {
  const std::span<const uint8_t> bytes = record.data.bytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

DwgRecordBytes dwg_record_bytes(const ObjectRecordReader& record) {
  DwgRecordBytes kept;
  kept.bytes = copy_record_bytes(record);
  kept.code_page = static_cast<uint64_t>(record.data.encoding().kind());
  kept.version = static_cast<uint8_t>(record.version);
  return kept;
}

uint8_t reference_kind(uint8_t code) {
  return code >= 2 && code <= 5 ? static_cast<uint8_t>(code - 1) : 0;
}

DwgRawPayload read_raw_object_payload(ObjectRecordReader& record, Handle handle) {
  DwgRawPayload payload;
  // The data part ends where the string data begins (R2007+) or where the handles begin.
  const int64_t end = record.data_end >= 1 ? record.data_end : record.handle_start;
  const int64_t position = static_cast<int64_t>(record.data.bit_position());
  const uint64_t bits = end > position ? static_cast<uint64_t>(end - position) : 0;
  // A record is at most a few megabytes, so its bit count fits the chunk list's 32-bit count.
  const uint64_t kept_bits = std::min<uint64_t>(bits, record.data.bits_remaining());
  std::vector<uint8_t> buffer(static_cast<std::size_t>((bits + 7) / 8), 0);
  for (uint64_t i = 0; i < kept_bits; ++i) {
    if (record.data.read_bit()) buffer[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
  }
  payload.data =
      split_binary_chunks(buffer, static_cast<uint32_t>(std::min<uint64_t>(bits, UINT32_MAX)), true);

  BitReader& stream = record.handle_stream();
  while (stream.bits_remaining() >= 8) {
    const HandleReference reference = stream.read_handle_reference(handle);
    if (reference.value == 0) break;
    payload.references.push_back({reference.value, reference_kind(reference.code)});
  }
  return payload;
}

std::optional<SectionLine> read_section_symbol(ObjectRecordReader& record) {
  SectionLine line;
  line.leading_short = record.data.read_bit_short();
  line.first_handle = record.read_handle().value;
  line.first_real = record.data.read_bit_double();
  line.second_handle = record.read_handle().value;
  line.second_short = record.data.read_bit_short();
  line.third_short = record.data.read_bit_short();
  line.first_long = record.data.read_bit_long();
  line.second_long = record.data.read_bit_long();
  const int32_t count = record.data.read_bit_long();
  line.segment_count = count;
  if (count < 0 || count > 1000000) return std::nullopt;
  // Each vertex takes at least 8 BD of 2 bits, an empty text and a byte; vertices past the end of
  // the data would all be zero, so the list stops there.
  const uint32_t kept = bounded_data_count(record, count, 1000000, 8 * 2 + 8);
  line.segments.reserve(kept);
  for (uint32_t i = 0; i < kept; ++i) {
    SectionLineSegment segment;
    segment.first_point.x = record.data.read_bit_double();
    segment.first_point.y = record.data.read_bit_double();
    segment.second_point.x = record.data.read_bit_double();
    segment.second_point.y = record.data.read_bit_double();
    segment.label = record.read_text();
    for (double& value : segment.values) value = record.data.read_bit_double();
    segment.flag = record.data.read_raw_char();
    line.segments.push_back(std::move(segment));
  }
  if (!line.segments.empty()) {
    line.start_point = line.segments.front().first_point;
    line.end_point = line.segments.back().first_point;
    line.start_value = line.segments.front().values[1];
    line.end_value = line.segments.back().values[1];
  }
  for (const SectionLineSegment& segment : line.segments) {
    if (!segment.label.empty()) {
      line.label = segment.label;
      break;
    }
  }
  return line;
}

std::optional<SectionViewStyleData> read_section_view_style(ObjectRecordReader& record, bool ac1032) {
  BitReader& d = record.data;
  const auto finite_or_zero = [](double value) { return std::isfinite(value) ? value : 0.0; };
  SectionViewStyleData style;
  (void)d.read_bit_short();
  (void)record.read_text();
  (void)d.read_bit();
  if (ac1032) {
    (void)record.read_text();
    (void)d.read_bit_long();
  }
  (void)d.read_bit_short();
  const auto l6 = static_cast<uint32_t>(d.read_bit_long());
  style.l6_bit2 = (l6 & 2) != 0;
  style.l6_bit8 = (l6 & 8) != 0;
  style.l6_bit32 = (l6 & 32) != 0;
  (void)d.read_cmc_color();
  style.r8 = d.read_bit_double();
  (void)record.read_handle();
  style.h10 = record.read_handle().value;
  style.h11 = record.read_handle().value;
  (void)d.read_cmc_color();
  style.r13 = d.read_bit_double();
  (void)record.read_text();
  style.r15 = d.read_bit_double();
  (void)d.read_bit_long();
  (void)d.read_cmc_color();
  (void)d.read_bit_long();
  (void)d.read_cmc_color();
  (void)d.read_bit_double();
  style.r21 = finite_or_zero(d.read_bit_double());
  (void)d.read_cmc_color();
  (void)d.read_bit_double();
  (void)d.read_bit_long();
  (void)d.read_bit_double();
  (void)d.read_bit_long();
  (void)d.read_cmc_color();
  (void)d.read_cmc_color();
  (void)d.read_bit_double();
  (void)d.read_bit_long();
  (void)d.read_bit();
  (void)d.read_bit();
  style.l32 = static_cast<uint32_t>(d.read_bit_long());
  style.r33 = finite_or_zero(d.read_bit_double());
  style.l34 = static_cast<uint32_t>(d.read_bit_long());
  style.r35 = finite_or_zero(d.read_bit_double());
  if (!std::isfinite(style.r8) || !std::isfinite(style.r13) || !std::isfinite(style.r15)) return std::nullopt;
  style.no_handles = style.h10 == 0 && style.h11 == 0;
  return style;
}

}  // namespace korvidan
