#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/images.h"

#include <algorithm>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/read_input.h"
#include "korvidan/support/saturating.h"

namespace korvidan::object_reader {

RasterImageData read_raster_image(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  RasterImageData out;
  out.class_version = data.read_bit_long();
  out.insertion_point = data.read_3bd_point();
  out.u_vector = data.read_3bd_point();
  out.v_vector = data.read_3bd_point();
  out.image_size = data.read_2rd();
  out.display_flags = static_cast<uint16_t>(data.read_bit_short());
  out.clipping = data.read_bit();
  out.brightness = data.read_raw_char();
  out.contrast = data.read_raw_char();
  out.fade = data.read_raw_char();
  if (format_class >= DwgFormatClass::R2010Plus) out.clip_mode = data.read_bit();
  out.boundary_type = data.read_bit_short();
  // A rectangle stores its two corners without a count.
  const uint32_t count = out.boundary_type == 1 ? 2 : clamp_count(data.read_bit_long());
  out.boundary_points = read_list<Vector2>(record, count, 128, [&] { return data.read_2rd(); });
  out.image_definition = read_handle_ref(record);
  out.image_definition_reactor = read_handle_ref(record);
  return out;
}

UnderlayData read_underlay(ObjectRecordReader& record) {
  BitReader& data = record.data;
  UnderlayData out;
  out.normal = data.read_3bd_point();  // three BD, not BE
  out.insertion_point = data.read_3bd_point();
  out.rotation = data.read_bit_double();
  out.scale = data.read_3bd_point();
  out.flags = data.read_raw_char();
  out.contrast = data.read_raw_char();
  out.fade = data.read_raw_char();
  out.definition = read_handle_ref(record);
  out.clip_points =
      read_list<Vector2>(record, clamp_count(data.read_bit_long()), 128, [&] { return data.read_2rd(); });
  return out;
}

namespace {

// `length` bytes from the data stream's bit position, no more than the whole bytes it still holds
// (the rest would read as zeros).
std::vector<uint8_t> read_payload(BitReader& data, uint64_t length) {
  return data.read_byte_run(static_cast<std::size_t>(std::min(length, data.bits_remaining() / 8)));
}

// Whether the read's allowance takes the parse of a payload of `bytes` bytes: a copy of its own
// of every byte, made beside the run it is read from, and what decompressing its streams made
// (`cost`). A parse it cannot take is not kept, and ends the record's read there.
bool keep_parse(ObjectRecordReader& record, uint64_t bytes, const CompoundReadCost& cost) {
  if (record.ledger == nullptr || record.ledger->charge(saturating_add(bytes, cost.bytes_decoded)))
    return true;
  record.end_at_cut();
  return false;
}

}  // namespace

Ole2FrameEntityData read_ole2frame(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  const bool r2000 = format_class >= DwgFormatClass::R2000;
  Ole2FrameEntityData out;
  out.version = static_cast<uint16_t>(data.read_bit_short());
  if (r2000) out.mode = static_cast<uint16_t>(data.read_bit_short());
  const int32_t length = data.read_bit_long();
  const std::vector<uint8_t> bytes = read_payload(data, length < 1 ? 0 : static_cast<uint64_t>(length));
  if (r2000) out.trailing_byte = data.read_raw_char();
  CompoundReadCost cost;
  Ole2FrameData payload = Ole2FrameData::parse(bytes, cost);
  if (keep_parse(record, bytes.size(), cost)) out.payload = std::move(payload);
  return out;
}

OleFrameData read_ole_frame(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  OleFrameData out;
  out.version = static_cast<uint16_t>(data.read_bit_short());
  if (format_class >= DwgFormatClass::R2000) out.mode = static_cast<uint16_t>(data.read_bit_short());
  const std::vector<uint8_t> bytes = read_payload(data, clamp_count(data.read_bit_long()));
  CompoundReadCost cost;
  CompoundFile file = CompoundFile::parse(bytes, cost);
  if (keep_parse(record, bytes.size(), cost)) out.compound_file = std::move(file);
  return out;
}

}  // namespace korvidan::object_reader
