// Dynamic-block actions: move, flip, rotate, scale, array, lookup, stretch and polar stretch.

#include <algorithm>
#include <limits>

#include "korvidan/io/dwg/class_object_readers/dynamic_block_parts.h"

namespace korvidan::dwg_class {

namespace db = dynblock;

namespace {

// Connections with no count in front of them: N is fixed by the action kind, so a caller passing
// the wrong N would misplace every field after them. Unlike the counted lists, the loop has no
// end-of-stream check, and the result has exactly N elements.
template <std::size_t N>
std::array<BlockConnection, N> dyn_connections(ClassFields& f) {
  std::array<BlockConnection, N> out;
  for (BlockConnection& c : out) c = dyn_connection(f);
  return out;
}

std::vector<Vector2> dyn_frame_points(ClassFields& f) {
  std::vector<Vector2> out;
  for (ClassEntries e = f.entries(f.count(), kDataStream, out); e.next();) out.push_back(f.rd2());
  return out;
}

// A BS count (0 or below: none), then that many BL.
std::vector<int32_t> dyn_stretch_indexes(ClassFields& f) {
  // The count is signed, so a negative one has to become 0 before the cast; -1 cast directly would
  // ask for 4294967295 entries.
  const int16_t count = f.bs();
  std::vector<int32_t> out;
  for (ClassEntries e = f.entries(count < 1 ? 0u : static_cast<uint32_t>(count), kDataStream, out);
       e.next();) {
    out.push_back(f.bl());
  }
  return out;
}

// The product of two signed 32-bit values: 0 when below 1, else saturated to the unsigned 32-bit
// range (the entries end with the record's streams long before).
uint32_t lookup_entry_count(int32_t rows, int32_t columns) {
  // Both factors are widened before multiplying, since 65536 rows by 65536 columns is 4294967296,
  // which overflows 32 bits. In 64 bits the product is exact, and the clamp below then gives
  // 4294967295.
  const int64_t product = static_cast<int64_t>(rows) * static_cast<int64_t>(columns);
  if (product < 1) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(product, std::numeric_limits<uint32_t>::max()));
}

db::BlockLookupAction dyn_lookup_action(ClassFields& f) {
  db::BlockLookupAction out;
  out.action = dyn_action_base(f);
  out.row_count = f.bl();
  out.column_count = f.bl();
  // One count drives two separate lists: 3 rows by 2 columns means up to 6 cell texts, and after
  // all of those up to 6 entries. The texts and entries are not interleaved.
  const uint32_t n = lookup_entry_count(out.row_count, out.column_count);
  for (ClassEntries e = f.entries(n, kTextStream, out.cell_texts); e.next();) out.cell_texts.push_back(f.t());
  // Both streams are named because an entry's connections hold an id and a name, while its two
  // flags are plain data.
  for (ClassEntries e = f.entries(n, kDataStream | kTextStream, out.entries); e.next();) {
    LookupActionEntry entry;
    entry.connections = dyn_connections<3>(f);
    entry.flag_1 = f.b();
    entry.flag_2 = f.b();
    out.entries.push_back(std::move(entry));
  }
  out.final_flag = f.b();
  return out;
}

db::BlockStretchAction dyn_stretch_action(ClassFields& f) {
  db::BlockStretchAction out;
  out.action = dyn_action_base(f);
  out.connections = dyn_connections<2>(f);
  out.frame_points = dyn_frame_points(f);
  // Each entry nests its own counted index list after the handle, so the entries vary in length
  // and can only be reached by reading in order.
  for (ClassEntries e = f.entries(f.count(), kDataStream | kHandleStream, out.handle_entries); e.next();) {
    StretchHandleEntry entry;
    entry.handle = f.h();
    entry.indexes = dyn_stretch_indexes(f);
    out.handle_entries.push_back(std::move(entry));
  }
  // Laid out like the handle entries, except that a number stands in place of the handle, so the
  // handle stream is not involved.
  for (ClassEntries e = f.entries(f.count(), kDataStream, out.code_entries); e.next();) {
    StretchCodeEntry entry;
    entry.code = f.bl();
    entry.indexes = dyn_stretch_indexes(f);
    out.code_entries.push_back(std::move(entry));
  }
  out.offset = f.bd3();
  return out;
}

db::BlockPolarStretchAction dyn_polar_stretch_action(ClassFields& f) {
  db::BlockPolarStretchAction out;
  out.action = dyn_action_base(f);
  out.connections = dyn_connections<6>(f);
  out.frame_points = dyn_frame_points(f);
  // Kept in a variable because the handles and their codes share this one count. Calling f.count()
  // again for the codes would take a further value from the record and shift what follows.
  const uint32_t handles = f.count();
  for (ClassEntries e = f.entries(handles, kHandleStream, out.handles); e.next();)
    out.handles.push_back(f.h());
  // One code per handle kept; past the end of the data part the codes would all be zeros.
  for (ClassEntries e = f.entries(handles, kDataStream, out.handle_codes); e.next();)
    out.handle_codes.push_back(f.bs());
  // This last list has a count of its own, independent of the number of handles.
  for (ClassEntries e = f.entries(f.count(), kDataStream, out.codes); e.next();) {
    out.codes.push_back(f.bl());
  }
  return out;
}

}  // namespace

// Expects kinds 30 to 37, the range read_dyn_kind sends here. Each case reads the common action
// part first and then its own fields in record order, so the statements in a case can't be
// reordered.
DynamicBlockKinds read_dyn_action(ClassFields& f, std::size_t kind) {
  switch (kind) {
    case 30: {
      db::BlockMoveAction out;
      out.action = dyn_action_base(f);
      out.connections = dyn_connections<2>(f);
      out.offset = f.bd3();
      return out;
    }
    case 31: {
      db::BlockFlipAction out;
      out.action = dyn_action_base(f);
      out.connections = dyn_connections<4>(f);
      return out;
    }
    // Rotate and scale begin with the longer base, which reads an offset, connections of its own,
    // a flag and a base point. The connections read here come after those and are stored
    // separately.
    case 32: {
      db::BlockRotateAction out;
      out.action = dyn_action_with_base_point(f);
      out.connections = dyn_connections<1>(f);
      return out;
    }
    case 33: {
      db::BlockScaleAction out;
      out.action = dyn_action_with_base_point(f);
      out.connections = dyn_connections<3>(f);
      return out;
    }
    case 34: {
      db::BlockArrayAction out;
      out.action = dyn_action_base(f);
      out.connections = dyn_connections<4>(f);
      out.column_offset = f.bd();
      out.row_offset = f.bd();
      return out;
    }
    case 35:
      return dyn_lookup_action(f);
    case 36:
      return dyn_stretch_action(f);
    // Within the range sent here this is kind 37. A new action kind needs a case of its own, or it
    // would be read with the polar stretch layout.
    default:
      return dyn_polar_stretch_action(f);
  }
}

}  // namespace korvidan::dwg_class
