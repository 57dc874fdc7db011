// The dimension associativity record and the persistent sub-entity manager of the associative
// framework.

#include "korvidan/io/dwg/class_object_readers/assoc_parts.h"
#include "korvidan/io/dwg/class_object_readers/assoc_readers.h"

namespace korvidan::dwg_class {

namespace {

// At most this many point references in a whole record, over all four slots.
constexpr int kDimAssocReferenceLimit = 6;

// The count is read once, before the first handle. The list can come out shorter than that count,
// because the loop also ends when the handle stream runs out.
std::vector<Handle> dim_assoc_handles(ClassFields& f) {
  std::vector<Handle> out;
  for (ClassEntries e = f.entries(f.count(), kHandleStream, out); e.next();) out.push_back(f.h());
  return out;
}

std::vector<std::string> dim_assoc_texts(ClassFields& f) {
  std::vector<std::string> out;
  for (ClassEntries e = f.entries(f.count(), kTextStream, out); e.next();) out.push_back(f.t());
  return out;
}

DimAssocPointRef dim_assoc_point_ref(ClassFields& f) {
  DimAssocPointRef ref;
  ref.class_name = f.t();
  ref.osnap_type = f.rc();
  ref.main_objects = dim_assoc_handles(f);
  // Type 0 carries no main sub-entity block, so nothing is read for it and the next field is
  // geometry_parameter. Reading the block anyway would shift every later field.
  if (ref.osnap_type != 0) {
    ref.main_subentity_type = f.bl();
    ref.main_gs_marker = f.bl();
    ref.main_object_texts = dim_assoc_texts(f);
  }
  ref.geometry_parameter = f.bd();
  ref.osnap_point = f.bd3();
  // Only types 6 and 11 carry a second object set. Type 6 therefore reads both blocks, type 1 only
  // the main one, and type 0 neither.
  if (ref.osnap_type == 6 || ref.osnap_type == 11) {
    ref.intersection_objects = dim_assoc_handles(f);
    ref.intersection_subentity_type = f.bl();
    ref.intersection_gs_marker = f.bl();
    ref.intersection_object_texts = dim_assoc_texts(f);
  }
  // This flag steers the loop in dim_assoc_record: when it is set, another reference for the same
  // slot follows directly.
  ref.has_last_point_ref = f.b();
  return ref;
}

std::vector<int32_t> pers_subent_ids(ClassFields& f) {
  std::vector<int32_t> out;
  for (ClassEntries e = f.entries(f.count(), kDataStream, out); e.next();) out.push_back(f.bl());
  return out;
}

}  // namespace

DimAssocRecord dim_assoc_record(ClassFields& f) {
  DimAssocRecord out;
  out.associativity = static_cast<uint32_t>(f.bl());
  out.trans_space = f.b();
  out.rotated_type = f.rc();
  out.dimension = f.h();
  // Counts references across the slots, so a first slot that chains six of them leaves nothing to
  // be read for the later slots.
  int read = 0;
  for (int slot = 0; slot < 4 && read < kDimAssocReferenceLimit; ++slot) {
    // Bits 0 to 3 say which slots are present, and an absent slot takes nothing from the record.
    // With associativity 5 (binary 0101), slots 0 and 2 are read and slots 1 and 3 stay empty.
    if ((out.associativity & (1u << slot)) == 0) continue;
    while (read < kDimAssocReferenceLimit) {
      // Each reference is kept within the read's allowance, as a list's entries are; one it cannot
      // keep ends the record's read.
      if (!f.record().keep_list_element(sizeof(DimAssocPointRef))) return out;
      out.point_refs[static_cast<std::size_t>(slot)].push_back(dim_assoc_point_ref(f));
      ++read;
      if (!out.point_refs[static_cast<std::size_t>(slot)].back().has_last_point_ref) break;
    }
  }
  return out;
}

PersSubentManagerRecord pers_subent_manager_record(ClassFields& f) {
  PersSubentManagerRecord out;
  for (int32_t& value : out.header_values) value = f.bl();
  out.first_ids = pers_subent_ids(f);
  // The second list is optional. A record whose data ends after the first list leaves second_ids
  // as it was constructed, with no count read for it.
  if (f.any_left(kDataStream)) out.second_ids = pers_subent_ids(f);
  return out;
}

DimAssocRecord read_dim_assoc(ObjectRecordReader& record) {
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  return dim_assoc_record(f);
}

PersSubentManagerRecord read_pers_subent_manager(ObjectRecordReader& record) {
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  return pers_subent_manager_record(f);
}

}  // namespace korvidan::dwg_class
