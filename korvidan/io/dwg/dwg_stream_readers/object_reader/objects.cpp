#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects.h"

#include <algorithm>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/handle_lists.h"

namespace korvidan::object_reader {

namespace {

// The entries of a dictionary: names and handles alternate, each from its own stream. Every entry
// has a handle, so the entries stop where the handle stream ends: a damaged count then yields no
// run of entries that point nowhere (as many as the count claims otherwise). The entries kept are
// held to the read's allowance, each paid for before it is read; an entry the allowance cannot
// keep ends the record's read there.
std::vector<DictionaryEntry> read_entries(ObjectRecordReader& record, uint32_t count) {
  std::vector<DictionaryEntry> entries;
  reserve_claimed(entries, handle_reserve_bound(count, record));
  for (uint32_t i = 0; i < count && record.handle_stream().bits_remaining() >= 8; ++i) {
    if (!record.keep_list_element(sizeof(DictionaryEntry))) break;
    DictionaryEntry entry;
    entry.name = read_dictionary_entries(read_text(record));
    const HandleReference reference = record.read_handle();
    entry.handle = reference.value;
    entry.hard_owned = reference.code == 3;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::string read_dictionary_entries(std::string_view name) {
  // In UTF-8 a byte below 32 is always a character of its own, never part of a longer one.
  const auto control =
      std::find_if(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 32; });
  return std::string(name.begin(), control);
}

DictionaryData read_dictionary(ObjectRecordReader& record, DwgFormatClass format_class) {
  DictionaryData out;
  BitReader& d = record.data;
  const uint32_t count = read_count(record);
  if (d.version() == DwgVersion::AC1014) {
    out.hard_owner = d.read_raw_char() != 0;
  } else if (static_cast<uint8_t>(format_class) >= static_cast<uint8_t>(DwgFormatClass::R2000)) {
    out.cloning = d.read_bit_short();
    out.hard_owner = d.read_raw_char() != 0;
  }
  out.entries = read_entries(record, count);
  return out;
}

DictionaryWithDefaultData read_dictionary_with_default(ObjectRecordReader& record) {
  DictionaryWithDefaultData out;
  BitReader& d = record.data;
  const uint32_t count = read_count(record);
  out.cloning = d.read_bit_short();
  out.hard_owner = d.read_raw_char() != 0;
  out.entries = read_entries(record, count);
  out.default_entry = read_handle_ref(record);
  return out;
}

GroupData read_group(ObjectRecordReader& record) {
  GroupData out;
  BitReader& d = record.data;
  out.description = read_text(record);
  out.unnamed = d.read_bit_short();
  out.selectable = d.read_bit_short() != 0;
  out.entities = read_handle_list(record, read_count(record), true);
  return out;
}

ScaleData read_scale(ObjectRecordReader& record) {
  ScaleData out;
  BitReader& d = record.data;
  out.leading_value = d.read_bit_short();
  out.name = read_text(record);
  out.paper_units = d.read_bit_double();
  out.drawing_units = d.read_bit_double();
  out.unit_scale = d.read_bit();
  return out;
}

DbColorData read_dbcolor(ObjectRecordReader& record) {
  DbColorData out;
  BitReader& d = record.data;
  const int16_t index = d.read_bit_short();
  if (d.version() < DwgVersion::AC1018) {
    out.color = EntityColor::from_aci(index);
    return out;
  }
  const auto value = static_cast<uint32_t>(d.read_bit_long());
  out.color = EntityColor::from_rgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                                    static_cast<uint8_t>(value));
  // A stream that ends right before the flags byte reads it as 0.
  const uint8_t names = d.read_raw_char();
  if ((names & 1) != 0) out.color_name = read_text(record);
  if ((names & 2) != 0) out.book_name = read_text(record);
  return out;
}

DictionaryVarData read_dictionary_var(ObjectRecordReader& record) {
  DictionaryVarData out;
  out.schema = record.data.read_raw_char();
  out.value = read_text(record);
  return out;
}

SortEntsTableData read_sort_ents_table(ObjectRecordReader& record) {
  SortEntsTableData out;
  BitReader& d = record.data;
  const uint32_t count = read_count(record);
  // The sort handles lie in the data stream itself, a byte at least each; they end with it, and an
  // entity handle is read for each of them. A pair is kept only whole: when the read's allowance
  // cuts the sort handles, the record's read ends there and no entity handle is read.
  const std::vector<Handle> sort_handles =
      read_list<Handle>(record, count, 8, [&] { return d.read_handle_reference(record.own_handle).value; });
  out.block_owner = read_handle_ref(record);
  if (record.cut_at) return out;
  out.entries.reserve(sort_handles.size());
  for (const Handle sort : sort_handles) out.entries.emplace_back(sort, read_handle_ref(record));
  return out;
}

RasterVariablesData read_raster_variables(ObjectRecordReader& record) {
  RasterVariablesData out;
  BitReader& d = record.data;
  out.class_version = d.read_bit_long();
  out.display_frame = d.read_bit_short();
  out.display_quality = d.read_bit_short();
  out.units = d.read_bit_short();
  return out;
}

ImageDefData read_image_def(ObjectRecordReader& record) {
  ImageDefData out;
  BitReader& d = record.data;
  out.class_version = d.read_bit_long();
  out.image_size = d.read_2rd();
  out.file_path = read_text(record);
  out.loaded = d.read_bit();
  out.resolution_units = d.read_raw_char();
  out.pixel_size = d.read_2rd();
  return out;
}

SpatialFilterData read_spatial_filter(ObjectRecordReader& record) {
  SpatialFilterData out;
  BitReader& d = record.data;
  const int16_t count = std::max<int16_t>(d.read_bit_short(), 0);
  out.boundary = read_list<Vector2>(record, static_cast<uint32_t>(count), 128, [&] { return d.read_2rd(); });
  out.extrusion = d.read_3bd_point();
  out.origin = d.read_3bd_point();
  out.display_boundary = d.read_bit_short() != 0;
  if (d.read_bit_short() != 0) out.front_clip = d.read_bit_double();
  if (d.read_bit_short() != 0) out.back_clip = d.read_bit_double();
  for (double& v : out.inverse_block_transform) v = d.read_bit_double();
  for (double& v : out.clip_transform) v = d.read_bit_double();
  return out;
}

MLineStyleData read_mlinestyle(ObjectRecordReader& record, DwgVersion version) {
  MLineStyleData out;
  BitReader& d = record.data;
  out.name = read_text(record);
  out.description = read_text(record);
  out.flags = d.read_bit_short();
  out.fill_color = read_cmc(record);
  out.start_angle = d.read_bit_double();
  out.end_angle = d.read_bit_double();
  // At most 255 elements, each at least a BD and a colour; the list ends with the data.
  const uint8_t count = d.read_raw_char();
  out.elements = read_list<MLineStyleElementData>(record, count, 4, [&] {
    MLineStyleElementData element;
    element.offset = d.read_bit_double();
    element.color = read_cmc(record);
    if (version >= DwgVersion::AC1032)
      element.linetype = static_cast<int64_t>(read_handle_ref(record));
    else
      element.linetype = d.read_bit_short();
    return element;
  });
  return out;
}

}  // namespace korvidan::object_reader
