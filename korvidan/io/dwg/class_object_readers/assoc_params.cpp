// The action parameters of the associative framework, including the hatch manager of view
// representations.

#include <utility>

#include "korvidan/io/dwg/class_object_readers/assoc_parts.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"

namespace korvidan::dwg_class {

namespace {

// Turns the fields of one record into one parameter value for each associative parameter class.
// Each reader takes a shared header first, either the named one with a reference or the compound
// one, and then its own fields. The streams are positional, so the order of the calls is the
// stored layout, and moving one shifts all reads after it.
uint8_t edge_curve_kind(int32_t code) {
  switch (code) {
    case 11:
      return 1;
    case 17:
      return 2;
    case 19:
      return 3;
    case 23:
      return 4;
    case 42:
      return 5;
    case 27:
      return 6;
    default:
      return 0;
  }
}

}  // namespace

// Keeps the raw curve code beside the kind derived from it: code 23 gives kind 4, while an
// unlisted code such as 12 gives kind 0 and can still be told apart by its raw value.
AssocObjectKinds read_assoc_edge_param(ClassFields& f) {
  assoc::EdgeActionParam out;
  out.param = assoc_named_header_with_ref(f);
  out.edge_handle = f.h();
  out.flag = f.b();
  out.curve_code = f.bl();
  out.curve_kind = edge_curve_kind(out.curve_code);
  return out;
}

AssocObjectKinds read_assoc_osnap_point_ref_param(ClassFields& f) {
  assoc::OsnapPointRefActionParam out;
  out.param = assoc_compound_param(f, true);
  out.value_short = f.bs();
  out.value_byte = f.rc();
  out.value_double = f.bd();
  return out;
}

AssocObjectKinds read_assoc_path_param(ClassFields& f) {
  assoc::PathActionParam out;
  out.param = assoc_compound_param(f, false);
  out.value_int = f.bl();
  return out;
}

AssocObjectKinds read_assoc_face_param(ClassFields& f) {
  assoc::FaceActionParam out;
  out.param = assoc_named_header_with_ref(f);
  out.value_int = f.bl();
  return out;
}

AssocObjectKinds read_assoc_vertex_param(ClassFields& f) {
  assoc::VertexActionParam out;
  out.param = assoc_named_header_with_ref(f);
  out.point = f.bd3();
  return out;
}

AssocObjectKinds read_assoc_asm_body_param(ClassFields& f) {
  assoc::AsmBodyActionParam out;
  out.param = assoc_named_header_with_ref(f);
  out.body = object_reader::read_modeler_geometry(f.record(), f.format_class(), f.version(), false, false);
  // The body's own format version decides whether a handle follows, so the body must be read
  // first. The comparison is signed 16-bit: the bit pattern 0xFFFF counts as -1 and reads no
  // handle.
  if (static_cast<int16_t>(out.body.format_version) >= 2) out.body_handle = f.h();
  return out;
}

// The view kind comes from the caller, not from the record.
AssocObjectKinds read_assoc_view_param(ClassFields& f, uint8_t view_kind) {
  assoc::ViewActionParam out;
  out.view_kind = view_kind;
  out.param = assoc_named_header_with_ref(f);
  out.value_short = f.bs();
  return out;
}

AssocObjectKinds read_assoc_view_rep_hatch_manager(ClassFields& f) {
  assoc::ViewRepHatchManager out;
  out.param = assoc_compound_param(f, false);
  out.value_short = f.bs();
  // Both streams are named because an entry draws on both: the loop goes on while either has
  // input, and numbers past the end of the data read as zero.
  for (ClassEntries e = f.entries(f.count(), kDataStream | kHandleStream, out.hatch_entries); e.next();) {
    HatchManagerEntry entry;
    entry.long_a = f.bll();
    entry.long_b = f.bll();
    entry.int_a = f.bl();
    entry.handle = f.h();
    out.hatch_entries.push_back(entry);
  }
  return out;
}

AssocObjectKinds read_assoc_view_rep_hatch_param(ClassFields& f) {
  assoc::ViewRepHatchActionParam out;
  out.param = assoc_named_header_with_ref(f);
  out.value_short = f.bs();
  out.point = f.bd3();
  out.int_a = f.bl();
  out.int_b = f.bl();
  return out;
}

AssocObjectKinds read_assoc_view_label_param(ClassFields& f) {
  assoc::ViewLabelActionParam out;
  out.param = assoc_named_header_with_ref(f);
  out.short_a = f.bs();
  out.short_b = f.bs();
  out.point_2d = f.rd2();
  out.value_byte = f.rc();
  return out;
}

}  // namespace korvidan::dwg_class
