#include "korvidan/io/dwg/record_conversion_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan {

namespace {

constexpr int32_t kMaxSectionVertices = 1000000;

double finite_or_zero(double value) {
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace

std::optional<SectionLine> read_section_symbol(ObjectRecordReader& record) {
  BitReader& data = record.data;
  SectionLine out;
  out.leading_short = data.read_bit_short();
  out.first_handle = object_reader::read_handle(record);
  out.first_real = data.read_bit_double();
  out.second_handle = object_reader::read_handle(record);
  out.second_short = data.read_bit_short();
  out.third_short = data.read_bit_short();
  out.first_long = data.read_bit_long();
  out.second_long = data.read_bit_long();
  out.segment_count = data.read_bit_long();
  if (out.segment_count < 0 || out.segment_count > kMaxSectionVertices) return std::nullopt;
  // A vertex takes at least seven BD and a byte.
  out.segments =
      object_reader::read_list<SectionLineSegment>(data, static_cast<uint32_t>(out.segment_count), 22, [&] {
        SectionLineSegment segment;
        segment.first_point = data.read_2bd();
        segment.second_point = data.read_2bd();
        segment.label = record.read_text();
        for (double& value : segment.values) value = data.read_bit_double();
        segment.flag = data.read_raw_char();
        return segment;
      });
  if (!out.segments.empty()) {
    out.start_point = out.segments.front().first_point;
    out.end_point = out.segments.back().first_point;
    out.start_value = out.segments.front().values[1];
    out.end_value = out.segments.back().values[1];
  }
  for (const SectionLineSegment& segment : out.segments) {
    if (!segment.label.empty()) {
      out.label = segment.label;
      break;
    }
  }
  return out;
}

RawObjectPayload read_raw_object_payload(ObjectRecordReader& record, Handle own_handle) {
  BitReader& data = record.data;
  const int64_t end = record.data_end >= 1 ? record.data_end : record.handle_start;
  const int64_t position = static_cast<int64_t>(data.bit_position());
  // Whatever the record's bounds say, no more bits than it holds: the rest would read as 0.
  const uint64_t bits =
      std::min<uint64_t>(end > position ? static_cast<uint64_t>(end - position) : 0, data.bits_remaining());
  std::vector<uint8_t> bytes(static_cast<std::size_t>(bits / 8 + (bits % 8 != 0 ? 1 : 0)));
  for (uint64_t i = 0; i < bits / 8; ++i) bytes[static_cast<std::size_t>(i)] = data.read_raw_char();
  if (const auto rest = static_cast<unsigned>(bits % 8); rest != 0) {
    bytes.back() = static_cast<uint8_t>(data.read_bits(rest) << (8 - rest));
  }
  RawObjectPayload out;
  BitReader& handles = record.handle_stream();
  while (handles.bits_remaining() >= 8) {
    const HandleReference reference = handles.read_handle_reference(own_handle);
    if (reference.value == 0) break;
    const uint8_t kind =
        reference.code >= 2 && reference.code <= 5 ? static_cast<uint8_t>(reference.code - 1) : 0;
    out.handles.push_back({reference.value, kind});
  }
  const auto bit_count =
      static_cast<uint32_t>(std::min<uint64_t>(bits, std::numeric_limits<uint32_t>::max()));
  out.data = split_binary_chunks(bytes, bit_count, true);
  return out;
}

std::optional<SectionViewStyleData> read_section_view_style(ObjectRecordReader& record, bool ac1032) {
  using object_reader::read_cmc;
  using object_reader::read_handle;
  BitReader& data = record.data;
  SectionViewStyleData out;
  (void)data.read_bit_short();  // 1
  (void)record.read_text();
  (void)data.read_bit();
  if (ac1032) {
    (void)record.read_text();
    (void)data.read_bit_long();
  }
  (void)data.read_bit_short();  // 5
  const auto flags = static_cast<uint32_t>(data.read_bit_long());
  out.flag_2 = (flags & 2) != 0;
  out.flag_8 = (flags & 8) != 0;
  out.flag_32 = (flags & 32) != 0;
  (void)read_cmc(record);  // 7
  out.r8 = data.read_bit_double();
  (void)read_handle(record);  // 9
  out.h10 = read_handle(record);
  out.h11 = read_handle(record);
  (void)read_cmc(record);  // 12
  out.r13 = data.read_bit_double();
  (void)record.read_text();  // 14
  out.r15 = data.read_bit_double();
  (void)data.read_bit_long();  // 16
  (void)read_cmc(record);
  (void)data.read_bit_long();  // 18
  (void)read_cmc(record);
  (void)data.read_bit_double();  // 20
  out.r21 = finite_or_zero(data.read_bit_double());
  (void)read_cmc(record);        // 22
  (void)data.read_bit_double();  // 23
  (void)data.read_bit_long();    // 24
  (void)data.read_bit_double();  // 25
  (void)data.read_bit_long();    // 26
  (void)read_cmc(record);        // 27
  (void)read_cmc(record);        // 28
  (void)data.read_bit_double();  // 29
  (void)data.read_bit_long();    // 30
  (void)data.read_bit();         // 31
  (void)data.read_bit();
  out.l32 = static_cast<uint32_t>(data.read_bit_long());
  out.r33 = finite_or_zero(data.read_bit_double());
  out.l34 = static_cast<uint32_t>(data.read_bit_long());
  out.r35 = finite_or_zero(data.read_bit_double());
  out.no_handles = out.h10 == 0 && out.h11 == 0;
  if (!std::isfinite(out.r8) || !std::isfinite(out.r13) || !std::isfinite(out.r15)) return std::nullopt;
  return out;
}

}  // namespace korvidan
