// Data tables and data links, the spatial and partial-viewing indexes, layer filters, device
// properties, coordination-model definitions, map images and the context data and persistent
// sub-entity managers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "korvidan/io/dwg/class_object_readers/misc_kinds.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"

namespace korvidan::dwg_class {

namespace {

// Every column holds one cell per row, stored by the column's type: an integer as BL, a real as BD,
// a handle in the handle stream. The cells of a type the reader does not know have no known width,
// so the table is kept up to that column, which keeps its type and name and no cells. Filling stops
// where the record's streams are used up, so a small record that claims 100,000 columns of 100,000
// rows costs what it holds.
DataTable read_data_table_record(ClassFields& f) {
  DataTable table;
  table.flags = f.bs();
  const uint32_t column_count = f.count();
  table.row_count = f.bl();
  table.name = f.t();
  const uint32_t rows = object_reader::clamp_count(table.row_count);
  reserve_claimed(table.columns, f.reserve_bound(column_count, kDataStream, 4));
  for (ClassEntries more_c = f.entries(column_count, kDataStream | kTextStream, table.columns); more_c.next();) {
    DataTableColumn& column = table.columns.emplace_back();
    column.value_type = f.bl();
    column.name = f.t();
    if (rows == 0) continue;
    const std::optional<std::size_t> kind = data_table_cell_alternative(column.value_type);
    if (!kind) break;
    const uint8_t streams = *kind == 2 ? kHandleStream : kDataStream;
    reserve_claimed(column.cells, f.reserve_bound(rows, streams, *kind == 2 ? 8 : 2));
    for (ClassEntries more_r = f.entries(rows, streams, column.cells); more_r.next();) {
      DataTableCell& cell = column.cells.emplace_back();
      if (*kind == 0) {
        cell.value = f.bl();
      } else if (*kind == 1) {
        cell.value = f.bd();
      } else {
        cell.value = f.h();
      }
    }
  }
  return table;
}

// The file names and the connection string are stored as read; nothing here opens, resolves or
// reports them (the connection string may hold a password).
DataLink read_data_link_record(ClassFields& f) {
  DataLink link;
  link.data_adapter = f.t();
  link.description = f.t();
  link.tooltip = f.t();
  link.connection_string = f.t();
  link.option = f.bl();
  link.update_option = f.bl();
  link.int_a = f.bl();
  link.year = f.bs();
  link.month = f.bs();
  link.day = f.bs();
  link.hour = f.bs();
  link.minute = f.bs();
  link.second = f.bs();
  link.millisecond = f.bs();
  link.path_option = f.bs();
  link.int_b = f.bl();
  link.update_status = f.t();
  const uint32_t count = f.count();
  constexpr uint8_t streams = kHandleStream | kTextStream;
  reserve_claimed(link.custom_data, f.reserve_bound(count, kHandleStream, 8));
  for (ClassEntries more_i = f.entries(count, streams, link.custom_data); more_i.next();) {
    DataLinkCustomData entry;
    entry.target = f.h();
    entry.text = f.t();
    link.custom_data.push_back(std::move(entry));
  }
  link.hard_owner = f.h();
  return link;
}

SpatialIndex read_spatial_index_record(ClassFields& f) {
  SpatialIndex index;
  index.time_stamp_day = f.bl();
  index.time_stamp_ms = f.bl();
  for (double& value : index.extents) value = f.bd();
  const uint32_t count = f.count();
  reserve_claimed(index.entries, f.reserve_bound(count, kDataStream, 8));
  // These handles are stored in the data stream even in records that have a handle stream.
  for (ClassEntries more_i = f.entries(count, kDataStream, index.entries); more_i.next();)
    index.entries.push_back(f.h_data());
  // A trailing run of bytes, read past and not kept; only what the data part holds is stepped over.
  const uint32_t byte_count = f.count();
  BitReader& data = f.record().data;
  data.seek_bit(data.bit_position() + 8 * static_cast<uint64_t>(f.reserve_bound(byte_count, kDataStream, 8)));
  return index;
}

PartialViewingIndex read_partial_viewing_index_record(ClassFields& f) {
  PartialViewingIndex index;
  const int32_t stored = f.bl();
  if (stored < 1) return index;
  index.has_entries = f.b();
  const auto count = static_cast<uint32_t>(stored);
  constexpr uint8_t streams = kDataStream | kHandleStream;
  reserve_claimed(index.entries, f.reserve_bound(count, kDataStream, 12));
  for (ClassEntries more_i = f.entries(count, streams, index.entries); more_i.next();) {
    PartialViewingEntry entry;
    for (double& value : entry.extents) value = f.bd();
    entry.handle = f.h();
    index.entries.push_back(entry);
  }
  return index;
}

LayerFilter read_layer_filter_record(ClassFields& f) {
  LayerFilter filter;
  const uint32_t count = f.count();
  reserve_claimed(filter.layer_names, f.reserve_bound(count, kTextStream, 2));
  for (ClassEntries more_i = f.entries(count, kTextStream, filter.layer_names); more_i.next();)
    filter.layer_names.push_back(f.t());
  return filter;
}

TvDeviceProperties read_tv_device_properties_record(ClassFields& f) {
  TvDeviceProperties p;
  p.flags = f.bl();
  p.short_a = f.bs();
  p.int_a = f.bl();
  p.long_a = f.bll();
  p.long_b = f.bll();
  p.long_c = f.bll();
  p.int_b = f.bl();
  p.double_a = f.bd();
  p.double_b = f.bd();
  return p;
}

CoordinationModelDefinition read_coordination_model_record(ClassFields& f) {
  CoordinationModelDefinition d;
  d.flags = f.bs();
  d.path = f.t();
  d.status = f.b();
  d.extents_min_x = f.bd();
  d.extents_min_y = f.bd();
  d.extents_min_z = f.bd();
  d.extents_max_x = f.bd();
  d.extents_max_y = f.bd();
  d.extents_max_z = f.bd();
  d.host_drawing_visibility = f.b();
  return d;
}

GeoMapImage read_geo_map_image_record(ClassFields& f) {
  GeoMapImage image;
  image.class_version = f.bl();
  for (uint64_t& value : image.position) value = f.rd_bits();
  for (uint64_t& value : image.size) value = f.rd_bits();
  image.display_properties = f.bs();
  image.clipping = f.b();
  image.brightness = f.rc();
  image.contrast = f.rc();
  image.fade = f.rc();
  return image;
}

ContextDataManager read_context_data_manager_record(ClassFields& f) {
  ContextDataManager manager;
  manager.object_context = f.h();
  const uint32_t count = f.count();
  constexpr uint8_t streams = kDataStream | kTextStream | kHandleStream;
  reserve_claimed(manager.sub_managers, f.reserve_bound(count, kHandleStream, 8));
  for (ClassEntries more_i = f.entries(count, streams, manager.sub_managers); more_i.next();) {
    ContextDataSubManager sub;
    sub.handle = f.h();
    const uint32_t entry_count = f.count();
    constexpr uint8_t entry_streams = kHandleStream | kTextStream;
    reserve_claimed(sub.entries, f.reserve_bound(entry_count, kHandleStream, 8));
    for (ClassEntries more_e = f.entries(entry_count, entry_streams, sub.entries); more_e.next();) {
      ContextDataEntry entry;
      entry.handle = f.h();
      entry.name = f.t();
      sub.entries.push_back(std::move(entry));
    }
    manager.sub_managers.push_back(std::move(sub));
  }
  return manager;
}

std::vector<int32_t> read_pers_subent_id_list(ClassFields& f) {
  const uint32_t count = f.count();
  std::vector<int32_t> ids;
  reserve_claimed(ids, f.reserve_bound(count, kDataStream, 2));
  for (ClassEntries more_i = f.entries(count, kDataStream, ids); more_i.next();) ids.push_back(f.bl());
  return ids;
}

// Both lists are always read here, whatever the data bits left say.
PersSubentManager read_pers_subent_manager_record(ClassFields& f) {
  PersSubentManager manager;
  for (int32_t& value : manager.record.header_values) value = f.bl();
  manager.record.first_ids = read_pers_subent_id_list(f);
  manager.record.second_ids = read_pers_subent_id_list(f);
  return manager;
}

}  // namespace

MiscObjectKinds read_data_index_family(MiscKind kind, ClassFields& f) {
  switch (kind) {
    case MiscKind::DataTable:
      return read_data_table_record(f);
    case MiscKind::DataLink:
      return read_data_link_record(f);
    case MiscKind::SpatialIndex:
      return read_spatial_index_record(f);
    case MiscKind::PartialViewingIndex:
      return read_partial_viewing_index_record(f);
    case MiscKind::LayerFilter:
      return read_layer_filter_record(f);
    case MiscKind::TvDeviceProperties:
      return read_tv_device_properties_record(f);
    case MiscKind::CoordinationModelDefinition:
      return read_coordination_model_record(f);
    case MiscKind::GeoMapImage:
      return read_geo_map_image_record(f);
    case MiscKind::ContextDataManager:
      return read_context_data_manager_record(f);
    default:
      return read_pers_subent_manager_record(f);
  }
}

}  // namespace korvidan::dwg_class
