/*
 * Measures what is left in a record's streams and takes out what a conversion keeps undecoded. The
 * count bound depends on the data stream's current position, so it fits only items read next from
 * there. The byte copies take the whole buffer wherever the stream stands.
 */
#include "korvidan/io/dwg/dwg_document_builder/conversion/record_payload.h"

#include <algorithm>
#include <utility>

#include "korvidan/io/dwg/record_conversion_helpers.h"

namespace korvidan {

uint64_t data_bits_left(const ObjectRecordReader& record) {
  // A data_end of zero or less falls back to handle_start; with neither positive the buffer's size
  // is the limit, and an end beyond the buffer is cut to it.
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
  // With 96 bits left and 8 bits per item, a count of 1000 under a cap of 500 becomes 12; a
  // minimum of 0 skips the division and leaves 500.
  if (min_bits_per_item > 0) bound = std::min<uint64_t>(bound, data_bits_left(record) / min_bits_per_item);
  return static_cast<uint32_t>(bound);
}

std::vector<uint8_t> copy_record_bytes(const ObjectRecordReader& record) {
  const std::span<const uint8_t> bytes = record.data.bytes();
  // The copy is held to the read's allowance, as the record's own runs of bytes are.
  if (record.ledger != nullptr && !record.ledger->charge(bytes.size())) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

DwgRecordBytes dwg_record_bytes(const ObjectRecordReader& record) {
  DwgRecordBytes kept;
  // When the ledger refuses the charge the bytes stay empty, but the code page and version are
  // still set.
  kept.bytes = copy_record_bytes(record);
  kept.code_page = static_cast<uint64_t>(record.data.encoding().kind());
  kept.version = static_cast<uint8_t>(record.version);
  return kept;
}

uint8_t reference_kind(uint8_t code) {
  return code >= 2 && code <= 5 ? static_cast<uint8_t>(code - 1) : 0;
}

DwgRawPayload read_dwg_raw_payload(ObjectRecordReader& record, Handle handle) {
  RawObjectPayload read = read_raw_object_payload(record, handle);
  DwgRawPayload payload;
  payload.data = std::move(read.data);
  payload.references.reserve(read.handles.size());
  for (const RawHandleReference& reference : read.handles)
    payload.references.push_back({reference.handle, reference.kind});
  return payload;
}

}  // namespace korvidan
