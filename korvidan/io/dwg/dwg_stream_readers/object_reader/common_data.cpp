#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"

#include <algorithm>
#include <limits>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"

namespace korvidan {

namespace {

bool r2007_plus(const ObjectReader& reader) {
  return reader.format_class >= DwgFormatClass::R2007;
}

// R13/R14 keep the size of the data part in bits inside the common data: the handle stream begins
// there. A size outside the record is clamped into it.
void place_r13_handle_stream(ObjectRecordReader& record) {
  const auto bits = static_cast<uint32_t>(record.data.read_raw_long());
  const int64_t start = std::min<int64_t>(bits, static_cast<int64_t>(record.data.size_in_bits()));
  BitReader& handles = record.handles ? *record.handles : record.handles.emplace(record.data);
  handles.seek_bit(static_cast<uint64_t>(start));
  record.handle_start = start;
  if (!record.has_text_stream) record.data_end = start;
}

// A BL count (negative as 0), then the handles; the list stops where the handle stream ends, since
// every handle past it would be 0.
std::vector<Handle> read_reactors(ObjectRecordReader& record) {
  const uint32_t count = object_reader::clamp_count(record.data.read_bit_long());
  std::vector<Handle> reactors;
  BitReader& handles = record.handle_stream();
  // A handle takes at least 8 bits.
  reserve_claimed(reactors,
                  static_cast<std::size_t>(std::min<uint64_t>(count, handles.bits_remaining() / 8 + 1)));
  for (uint32_t i = 0; i < count; ++i) {
    // Kept within the read's allowance, as every list is, and paid for before it is read: a
    // reactor the allowance cannot keep ends the record's read there.
    if (!record.keep_list_element(sizeof(Handle))) break;
    // Past the end a read no longer moves the position (which may stay inside the last byte).
    const uint64_t before = handles.bit_position();
    const Handle reactor = record.read_handle().value;
    if (handles.bit_position() == before) {
      record.list_past_end(kRecordHandleStream);
      break;
    }
    reactors.push_back(reactor);
  }
  return reactors;
}

std::optional<Handle> read_xdictionary(const ObjectReader& reader, ObjectRecordReader& record) {
  if (reader.format_class <= DwgFormatClass::R2000) {
    const Handle h = record.read_handle().value;
    return h != 0 ? std::optional<Handle>(h) : std::nullopt;
  }
  const bool missing = record.data.read_bit();
  if (missing) return std::nullopt;
  return record.read_handle().value;
}

std::optional<Handle> read_handle_if(ObjectRecordReader& record, bool present) {
  if (!present) return std::nullopt;
  return record.read_handle().value;
}

// The MULTILEADER probe: whether the R2013+ binary-data bit is there, decided by which reading of
// the following fields finds the class version 2 where the entity's own data begins.
bool multileader_has_binary_bit(ObjectRecordReader& record) {
  // The look-ahead is undone whole, so a reading that runs off the record leaves no overrun behind.
  const BitReader::Checkpoint p = record.data.checkpoint();
  const uint16_t a = read_entity_style_fields(true, true, record, true);
  record.data.restore(p);
  const uint16_t b = read_entity_style_fields(true, true, record, false);
  record.data.restore(p);
  if (a == 2 && b != 2) return true;
  return a != 2 && b != 2 && a <= 10 && b >= 11;
}

}  // namespace

ObjectHeader read_handle_and_eed(const ObjectReader& reader, ObjectRecordReader& record, int16_t type_code) {
  ObjectHeader header;
  header.type_code = type_code;
  BitReader& data = record.data;
  if (reader.format_class == DwgFormatClass::R2000 || reader.format_class == DwgFormatClass::R2004) {
    (void)data.read_raw_long();
  }
  header.handle = data.read_handle_reference(0).value;
  record.own_handle = header.handle;
  for (;;) {
    const int16_t n = data.read_bit_short();
    if (n <= 0) break;
    // A block of a few bytes takes far more of memory: the blocks kept are held to the read's
    // allowance, each paid for before it is read; a block the allowance cannot keep ends the
    // record's read there.
    if (!record.keep_list_element(sizeof(ExtendedDataBlock))) break;
    ExtendedDataBlock block;
    block.application_handle = data.read_handle_reference(0).value;
    // Bytes past the record would all read as 0: a block holds no more than the record has left.
    const uint64_t available = (data.bits_remaining() + 7) / 8;
    const auto size = static_cast<std::size_t>(std::min<uint64_t>(static_cast<uint64_t>(n), available));
    // The block's bytes are a copy the document keeps: charged as they are copied, and a run the
    // allowance cannot take ends the record's read there too.
    block.bytes = data.read_byte_run(size);
    if (block.bytes.size() != size) {
      record.end_at_cut();
      break;
    }
    header.extended_data.push_back(std::move(block));
  }
  return header;
}

uint16_t read_entity_style_fields(bool r2007, bool r2010, ObjectRecordReader& record, bool skip_one_bit) {
  BitReader& data = record.data;
  if (skip_one_bit) (void)data.read_bit();
  (void)data.read_entity_color();
  (void)data.read_bit_double();
  (void)data.read_bits(2);  // linetype flags
  if (r2007) {
    (void)data.read_bits(2);  // material flags
    (void)data.read_raw_char();
  }
  (void)data.read_bits(2);  // plot-style flags
  if (r2010) (void)data.read_bits(3);
  (void)data.read_bit_short();
  (void)data.read_raw_char();
  return static_cast<uint16_t>(data.read_bit_short());
}

EntityCommonData read_entity_common_data(const ObjectReader& reader, ObjectRecordReader& record,
                                         int16_t internal_type) {
  EntityCommonData out;
  const DwgFormatClass fc = reader.format_class;
  BitReader& data = record.data;
  out.header = read_handle_and_eed(reader, record, internal_type);

  out.graphic_present = data.read_bit();
  if (out.graphic_present) {
    const uint64_t size = fc < DwgFormatClass::R2010Plus ? static_cast<uint32_t>(data.read_raw_long())
                                                         : data.read_bit_long_long();
    // Bytes past the record would all read as 0: the copy stops at the record's end, and the rest
    // counts as read past it.
    const uint64_t available = (data.bits_remaining() + 7) / 8;
    std::vector<uint8_t> bytes = data.read_byte_run(static_cast<std::size_t>(std::min(size, available)));
    if (size > available) data.skip_bits(std::numeric_limits<uint64_t>::max());
    out.graphic_data = std::move(bytes);
  }
  if (fc == DwgFormatClass::R13R14) place_r13_handle_stream(record);

  out.entity_mode = static_cast<uint8_t>(data.read_bits(2));
  if (out.entity_mode == 0) out.owner = record.read_handle().value;
  out.reactors = read_reactors(record);
  out.xdictionary = read_xdictionary(reader, record);

  if (reader.version >= DwgVersion::AC1027) {
    const bool bit_present = internal_type != type_code::kMultiLeader || multileader_has_binary_bit(record);
    if (bit_present) out.has_binary_data = data.read_bit();
  }

  if (fc == DwgFormatClass::R13R14) {
    out.layer = record.read_handle().value;
    const bool by_layer = data.read_bit();
    if (!by_layer) {
      out.linetype_flags = 3;
      out.linetype = record.read_handle().value;
    }
  }
  if (fc <= DwgFormatClass::R2000) {
    const bool no_links = data.read_bit();
    if (!no_links) {
      out.prev_entity = record.read_handle().value;
      out.next_entity = record.read_handle().value;
    }
  }
  if (fc == DwgFormatClass::R13R14) {
    out.color = data.read_cmc_color();
  } else {
    const EncodedEntityColor color = data.read_entity_color();
    out.color = color.color;
    out.transparency = color.transparency;
    if (fc >= DwgFormatClass::R2004 && color.has_color_handle) out.color_handle = record.read_handle().value;
  }
  out.linetype_scale = data.read_bit_double();
  if (fc >= DwgFormatClass::R2000) {
    out.layer = record.read_handle().value;
    out.linetype_flags = static_cast<uint8_t>(data.read_bits(2));
    if (out.linetype_flags == 3) out.linetype = record.read_handle().value;
  }
  if (r2007_plus(reader)) {
    out.material_flags = static_cast<uint8_t>(data.read_bits(2));
    out.material = read_handle_if(record, out.material_flags == 3);
    out.shadow_flags = data.read_raw_char();
  }
  if (fc >= DwgFormatClass::R2000) {
    out.plot_style_flags = static_cast<uint8_t>(data.read_bits(2));
    out.plot_style = read_handle_if(record, out.plot_style_flags == 3);
  }
  if (fc >= DwgFormatClass::R2010Plus) {
    out.full_visual_style = read_handle_if(record, data.read_bit());
    out.face_visual_style = read_handle_if(record, data.read_bit());
    out.edge_visual_style = read_handle_if(record, data.read_bit());
  }
  out.invisible = data.read_bit_short() != 0;
  if (fc >= DwgFormatClass::R2000) out.line_weight = data.read_raw_char();
  return out;
}

ObjectCommonData read_object_common_data(const ObjectReader& reader, ObjectRecordReader& record,
                                         int16_t type_code) {
  ObjectCommonData out;
  out.header = read_handle_and_eed(reader, record, type_code);
  if (reader.format_class == DwgFormatClass::R13R14) place_r13_handle_stream(record);
  out.owner = record.read_handle().value;
  out.reactors = read_reactors(record);
  out.xdictionary = read_xdictionary(reader, record);
  if (reader.version >= DwgVersion::AC1027) (void)record.data.read_bit();
  return out;
}

}  // namespace korvidan
