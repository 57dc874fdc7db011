// View representation records (identifiers, matrix, edges with their curves, named handle lists)
// and the small objects that accompany them.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "korvidan/io/dwg/class_object_readers/misc_kinds.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"

namespace korvidan::dwg_class {

namespace {

// The count stored before one of a NURBS curve's lists, the two values after it, and the list, which
// ends where the data stream does.
template <class Item, class ReadItem>
void read_nurbs_list(ClassFields& f, int32_t& stored, std::array<int32_t, 2>& values,
                     std::vector<Item>& items, uint32_t min_bits, ReadItem read_item) {
  // All three numbers come before the first item, so the count and its two companions must be read
  // before the loop. The raw count is kept in the record, while the clamped copy alone drives the
  // reservation and the loop.
  stored = f.bl();
  values[0] = f.bl();
  values[1] = f.bl();
  const uint32_t count = object_reader::clamp_count(stored);
  reserve_claimed(items, f.reserve_bound(count, kDataStream, min_bits));
  for (ClassEntries more_i = f.entries(count, kDataStream, items); more_i.next();)
    items.push_back(read_item());
}

// The code picks the layout, and the caller has already read it. An edge has one more flag right
// after its curve, so each case must consume exactly the fields of its curve, or that flag and
// everything behind it are read from the wrong place.
ViewRepCurve read_view_rep_curve(ClassFields& f, int32_t code) {
  switch (code) {
    // Both codes have the same layout of two 3D vectors, so the stored type_code is what tells the
    // two apart afterwards.
    case 19:
    case 23: {
      LineCurve line;
      line.type_code = code;
      line.vectors[0] = f.bd3();
      line.vectors[1] = f.bd3();
      return line;
    }
    case 11: {
      ArcCurve arc;
      for (double& value : arc.values) value = f.bd();
      return arc;
    }
    case 42: {
      NurbsCurve nurbs;
      nurbs.flag_a = f.b();
      nurbs.flag_b = f.b();
      nurbs.degree = f.bs();
      nurbs.value = f.bd();
      // The minimum of 2 bits is the smallest form of a bit double, its two-bit prefix alone.
      // Control points hold three of them, which gives 3 * 2 = 6 bits.
      read_nurbs_list(f, nurbs.knot_count, nurbs.knot_values, nurbs.knots, 2, [&f] { return f.bd(); });
      read_nurbs_list(f, nurbs.weight_count, nurbs.weight_values, nurbs.weights, 2, [&f] { return f.bd(); });
      read_nurbs_list(f, nurbs.control_point_count, nurbs.control_point_values, nurbs.control_points, 6,
                      [&f] { return f.bd3(); });
      return nurbs;
    }
    default:
      // An unknown code takes nothing from the stream, so reading goes on with the field after the
      // curve.
      return NoCurve{};
  }
}

ViewRepEdge read_view_rep_edge(ClassFields& f) {
  ViewRepEdge edge;
  edge.value_a = f.bl();
  edge.value_b = f.bl();
  const uint32_t source_count = f.count();
  // Each source takes its handle from one stream and its flag from the other, so the loop has to
  // watch both. The reservation is measured on handles, which take at least one byte each.
  constexpr uint8_t source_streams = kHandleStream | kDataStream;
  reserve_claimed(edge.sources, f.reserve_bound(source_count, kHandleStream, 8));
  for (ClassEntries more_i = f.entries(source_count, source_streams, edge.sources); more_i.next();) {
    // The two locals fix the read order. Arguments of one call are evaluated in an unspecified
    // order, so reading inside emplace_back could take the flag before the handle.
    const Handle handle = f.h();
    const bool flag = f.b();
    edge.sources.emplace_back(handle, flag);
  }
  edge.value_c = f.bl();
  edge.flag_a = f.b();
  const int32_t curve_code = f.bl();
  edge.curve = read_view_rep_curve(f, curve_code);
  edge.flag_b = f.b();
  return edge;
}

// A name, a 16-bit count and one handle more than the count (a negative count counts as 0).
NamedHandleList read_named_handle_list(ClassFields& f) {
  NamedHandleList list;
  list.name = f.t();
  const int16_t stored = f.bs();
  // The extra handle is added after the sign test, so a list has at least one: a stored 3 gives 4
  // handles, while 0 and -5 both give 1. The sum is made in 32 bits, so 32767 becomes 32768 and
  // does not overflow.
  const uint32_t count = (stored > 0 ? static_cast<uint32_t>(stored) : 0) + 1;
  reserve_claimed(list.handles, f.reserve_bound(count, kHandleStream, 8));
  for (ClassEntries more_i = f.entries(count, kHandleStream, list.handles); more_i.next();)
    list.handles.push_back(f.h());
  return list;
}

ViewRepExtra read_view_rep_extra(ClassFields& f) {
  ViewRepExtra extra;
  extra.name = f.t();
  extra.value = f.bl();
  const uint32_t count = f.count();
  constexpr uint8_t streams = kDataStream | kHandleStream;
  // Each entry begins with two raw bytes, hence at least 16 bits of data per entry.
  reserve_claimed(extra.entries, f.reserve_bound(count, kDataStream, 16));
  for (ClassEntries more_i = f.entries(count, streams, extra.entries); more_i.next();) {
    // Named locals keep the two bytes and the handle in stored order, as for the sources of an
    // edge.
    const uint8_t first = f.rc();
    const uint8_t second = f.rc();
    const Handle handle = f.h();
    extra.entries.emplace_back(first, second, handle);
  }
  return extra;
}

// The two loops have no stored count: the sizes of the member arrays are part of the layout, and
// changing one shifts every later read.
ViewRepModelSpaceSource read_model_space_source(ClassFields& f) {
  ViewRepModelSpaceSource s;
  s.flag = f.b();
  for (int32_t& value : s.ints) value = f.bl();
  for (double& value : s.transform) value = f.bd();
  s.int_a = f.bl();
  s.int_b = f.bl();
  // This one handle is stored in the data stream even in records that have a handle stream.
  s.handle_a = f.h_data();
  // The GUID is read through the record itself and not through f, but it continues at the same
  // place in the data stream.
  s.guid = read_guid(f.record());
  s.handle_b = f.h();
  s.handle_c = f.h();
  s.int_c = f.bl();
  s.int_d = f.bl();
  s.handle_d = f.h();
  return s;
}

}  // namespace

// Only the last eight bytes are stored raw; the first three parts are bit-coded, so the stored
// length varies. The casts keep the bit pattern of the signed values: a long of -1 becomes
// 0xFFFFFFFF.
Guid read_guid(ObjectRecordReader& record) {
  Guid guid;
  guid.data1 = static_cast<uint32_t>(record.data.read_bit_long());
  guid.data2 = static_cast<uint16_t>(record.data.read_bit_short());
  guid.data3 = static_cast<uint16_t>(record.data.read_bit_short());
  for (uint8_t& byte : guid.data4) byte = record.data.read_raw_char();
  return guid;
}

// Reads the fields strictly in stored order. It makes its own ClassFields from the record, so it
// can be called directly as well as through read_view_rep_family.
ViewRepRecord read_view_rep(ObjectRecordReader& record) {
  ClassFields f(record, record.data.version(), record.data.format_class());
  ViewRepRecord r;
  for (int32_t& value : r.header_values) value = f.bl();
  r.name = f.t();
  r.value_a = f.bl();
  r.value_b = f.bl();
  r.second_name = f.t();
  r.id_a = f.bll();
  r.flag_a = f.b();
  r.value_c = f.bl();
  r.id_b = f.bll();
  r.guid = read_guid(record);
  r.kind = f.rc();
  for (double& value : r.matrix) value = f.bd();
  r.value_d = f.bl();
  r.id_c = f.bll();
  r.value_e = f.bl();
  r.value_f = f.bl();
  const uint32_t edge_count = f.count();
  // The mask names the streams an element draws on. An edge holds no text, whereas the named lists
  // further down start with a name and so add kTextStream.
  constexpr uint8_t all_streams = kDataStream | kHandleStream;
  reserve_claimed(r.edges, f.reserve_bound(edge_count, kDataStream, 16));
  for (ClassEntries more_i = f.entries(edge_count, all_streams, r.edges); more_i.next();)
    r.edges.push_back(read_view_rep_edge(f));
  for (Handle& handle : r.handles) handle = f.h();
  r.raw_a = f.rd();
  r.raw_b = f.rd();
  r.double_value = f.bd();
  r.handle_a = f.h();
  r.flag_b = f.b();
  r.short_value = f.bs();
  r.handle_b = f.h();
  r.handle_c = f.h();
  const uint32_t list_count = f.count();
  constexpr uint8_t list_streams = kTextStream | kDataStream | kHandleStream;
  reserve_claimed(r.named_handle_lists, f.reserve_bound(list_count, kDataStream, 4));
  for (ClassEntries more_i = f.entries(list_count, list_streams, r.named_handle_lists); more_i.next();) {
    r.named_handle_lists.push_back(read_named_handle_list(f));
  }
  r.reference_flag = f.bl();
  // The handle is stored only when the flag is not zero. Reading it regardless would take the
  // handle meant for handle_d and shift all that follow.
  if (r.reference_flag != 0) r.reference = f.h();
  r.flag_c = f.b();
  r.handle_d = f.h();
  r.value_g = f.bl();
  r.value_h = f.bl();
  r.id_d = f.bll();
  r.value_i = f.bl();
  r.value_j = f.bl();
  r.id_e = f.bll();
  r.has_extra = f.b();
  // The extra block is present only when this bit is set; otherwise last_handle comes next and
  // extra keeps its initial state.
  if (r.has_extra) r.extra = read_view_rep_extra(f);
  r.last_handle = f.h();
  return r;
}

// Each case fills one record type, which becomes the matching alternative of the result. A kind
// without its own case is read as a model space source, so a new kind of this family needs a case
// here.
MiscObjectKinds read_view_rep_family(MiscKind kind, ClassFields& f) {
  switch (kind) {
    case MiscKind::ViewRepSourceMgr: {
      ViewRepSourceMgr mgr;
      mgr.flag = f.b();
      mgr.handle = f.h();
      mgr.int_a = f.bl();
      return mgr;
    }
    case MiscKind::ViewRepStandard: {
      ViewRepStandard standard;
      for (int32_t& value : standard.values) value = f.bl();
      return standard;
    }
    case MiscKind::ViewRepOrientationDef:
      // This kind has no fields of its own, so nothing is read.
      return ViewRepOrientationDef{};
    case MiscKind::ViewRepOrientation: {
      ViewRepOrientation orientation;
      orientation.vector_a = f.bd3();
      orientation.vector_b = f.bd3();
      orientation.vector_c = f.bd3();
      return orientation;
    }
    case MiscKind::ViewRepSectionDefinition: {
      ViewRepSectionDefinition definition;
      definition.int_a = f.bl();
      definition.double_a = f.bd();
      definition.int_b = f.bl();
      definition.int_c = f.bl();
      return definition;
    }
    case MiscKind::ModelSpaceViewSelSet: {
      ModelSpaceViewSelSet set;
      set.int_a = f.bl();
      const uint32_t count = f.count();
      reserve_claimed(set.entities, f.reserve_bound(count, kHandleStream, 8));
      for (ClassEntries more_i = f.entries(count, kHandleStream, set.entities); more_i.next();)
        set.entities.push_back(f.h());
      return set;
    }
    case MiscKind::ViewRep:
      return ViewRep{read_view_rep(f.record())};
    default:
      return read_model_space_source(f);
  }
}

}  // namespace korvidan::dwg_class
