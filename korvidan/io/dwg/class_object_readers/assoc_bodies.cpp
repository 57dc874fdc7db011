// The action bodies of the associative framework (surface, dimension, array and view-representation
// bodies) and the array parameters.

#include <utility>

#include "korvidan/io/dwg/class_object_readers/assoc_parts.h"

namespace korvidan::dwg_class {

namespace {

// The surface kinds whose reading ends after int_d: network (4), patch (9), edge chamfer (12) and
// edge fillet (13).
bool surface_reads_int_e(uint8_t kind) {
  return kind != 4 && kind != 9 && kind != 12 && kind != 13;
}

// The sixteen doubles are kept in stream order, out[0] first; no row or column meaning is given to
// them here.
std::array<double, 16> assoc_matrix(ClassFields& f) {
  std::array<double, 16> out{};
  for (double& v : out) v = f.bd();
  return out;
}

// Shared by the plain array body and the modify body, which goes on reading its own fields right
// after it, so a field added or moved here shifts both kinds.
assoc::ArrayActionBody array_action_body(ClassFields& f) {
  assoc::ArrayActionBody out;
  out.int_a = f.bl();
  out.body = assoc_param_based_body(f);
  out.int_b = f.bl();
  out.name = f.t();
  out.matrix = assoc_matrix(f);
  return out;
}

}  // namespace

// The kind comes from the class name, not from the record, so it has to be known before the first
// field is read.
AssocObjectKinds read_assoc_surface_body(ClassFields& f, uint8_t surface_kind) {
  assoc::SurfaceActionBody out;
  out.surface_kind = surface_kind;
  out.int_a = f.bl();
  out.body = assoc_param_based_body(f);
  out.int_b = f.bl();
  out.handle_a = f.h();
  out.flag_a = f.b();
  out.int_c = f.bl();
  out.flag_b = f.b();
  out.short_a = f.bs();
  out.int_d = f.bl();
  // Kinds 4, 9, 12 and 13 end here, with int_e and all the extra fields left at their defaults.
  if (!surface_reads_int_e(surface_kind)) return out;
  out.int_e = f.bl();
  // A kind with no case, 2 or 6 for example, ends after int_e.
  switch (surface_kind) {
    case 1:
      out.extra_byte = f.rc();
      break;
    case 5:
      out.extra_flag_1 = f.b();
      break;
    case 7:
      out.extra_flag_1 = f.b();
      out.extra_flag_2 = f.b();
      out.extra_double = f.bd();
      break;
    case 8:
      out.extra_flag_1 = f.b();
      out.extra_flag_2 = f.b();
      out.extra_flag_3 = f.b();
      out.extra_short_1 = f.bs();
      out.extra_flag_4 = f.b();
      out.extra_flag_5 = f.b();
      out.extra_short_2 = f.bs();
      break;
    case 10:
      out.extra_short_1 = f.bs();
      for (auto& pair : out.extra_raw_doubles) {
        // The doubles are kept as their 64-bit patterns, so no value is altered by a conversion.
        for (uint64_t& bits : pair) bits = f.rd_bits();
      }
      break;
    default:
      break;
  }
  return out;
}

// body_kind is the sub_kind of the matching row in the class-name table. A kind 3 body from AC1027
// on reads, in order, BS, BL, H, then BS for int_b and three handles.
AssocObjectKinds read_assoc_dim_action_body(ClassFields& f, uint8_t body_kind) {
  assoc::DimActionBody out;
  out.body_kind = body_kind;
  // Kind 0 has one layout for all versions, so it returns before the version test.
  if (body_kind == 0) {
    out.int_a = f.bl();
    out.int_b = f.bl();
    out.handle_a = f.h();
    return out;
  }
  // R2010 drawings keep the layout of R2007 (a number and the parameter-based body); from R2013 on
  // a short, a number and a handle stand in their place.
  if (f.version() < DwgVersion::AC1027) {
    out.int_a = f.bl();
    out.body = assoc_param_based_body(f);
  } else {
    out.short_a = f.bs();
    out.int_a = f.bl();
    out.handle_a = f.h();
  }
  // Kinds 3 and 5 store this number as a BS and the others as a BL. Taking the wrong one would
  // move every later data field.
  out.int_b = (body_kind == 3 || body_kind == 5) ? int32_t{f.bs()} : f.bl();
  if (body_kind == 1) {
    // Kind 1 has a counted list where the other kinds have handle_b and handle_c. The count is
    // read once, as the loop is set up, before the first entry.
    for (ClassEntries e = f.entries(f.count(), kDataStream | kHandleStream, out.leader_entries); e.next();) {
      DimLeaderEntry entry;
      entry.value = f.bl();
      entry.handle = f.h();
      out.leader_entries.push_back(entry);
    }
  } else {
    out.handle_b = f.h();
    out.handle_c = f.h();
    if (body_kind == 3) out.handle_d = f.h();
  }
  return out;
}

AssocObjectKinds read_assoc_array_action_body(ClassFields& f) {
  return array_action_body(f);
}

AssocObjectKinds read_assoc_array_modify_action_body(ClassFields& f) {
  assoc::ArrayModifyActionBody out;
  out.array = array_action_body(f);
  out.short_a = f.bs();
  // Each entry is three BLs from the data stream; the count follows short_a directly.
  for (ClassEntries e = f.entries(f.count(), kDataStream, out.modify_entries); e.next();) {
    std::array<int32_t, 3> entry{};
    for (int32_t& v : entry) v = f.bl();
    out.modify_entries.push_back(entry);
  }
  return out;
}

std::vector<AssocArrayItem> assoc_array_items(ClassFields& f, uint32_t count) {
  std::vector<AssocArrayItem> out;
  for (ClassEntries e = f.entries(count, kDataStream | kHandleStream, out); e.next();) {
    AssocArrayItem item;
    item.int_a = f.bl();
    item.int_b = f.bl();
    item.int_c = f.bl();
    item.int_d = f.bl();
    // The flags decide how long the item is: 0x2 adds a second matrix and 0x10 a handle. Flags of
    // 0x12 read both, matrix first, and 0x10 reads only the handle. A skipped part must not be
    // read, or the next item would start in the wrong place.
    item.item_flags = f.bl();
    item.transform = assoc_matrix(f);
    if ((item.item_flags & 0x2) != 0) item.relative_transform = assoc_matrix(f);
    if ((item.item_flags & 0x10) != 0) item.item_handle = f.h();
    out.push_back(std::move(item));
  }
  return out;
}

AssocObjectKinds read_assoc_array_parameters(ClassFields& f) {
  assoc::ArrayParameters out;
  out.int_a = f.bl();
  // The count stands before the name and the items after it, so it is taken here and handed to
  // assoc_array_items.
  const uint32_t count = f.count();
  out.name = f.t();
  out.items = assoc_array_items(f, count);
  out.int_b = f.bl();
  out.int_c = f.bl();
  out.int_d = f.bl();
  return out;
}

AssocObjectKinds read_assoc_view_rep_action_body(ClassFields& f) {
  assoc::ViewRepActionBody out;
  out.int_a = f.bl();
  out.short_a = f.bs();
  out.handle_a = f.h();
  out.int_b = f.bl();
  out.value_double = f.bd();
  return out;
}

}  // namespace korvidan::dwg_class
