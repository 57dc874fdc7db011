// Grips and actions of dynamic blocks.
#include <algorithm>
#include <limits>
#include <string>

#include "korvidan/io/dxf/reader/section_reader/dynamic_block/db_readers.h"
#include "korvidan/io/dxf/reader/section_reader/sat_text.h"
#include "korvidan/support/hex_values.h"

namespace korvidan::dxf_dynblock {

namespace {

// Reads N connections from consecutive code pairs and returns them in a fixed array. The id and
// name codes both step by one per slot, so N of 4 with codes 92 and 301 reads 92 to 95 and 301 to
// 304.
template <std::size_t N>
std::array<BlockConnection, N> fixed_connections(const SubclassPairs& pairs, std::string_view marker,
                                                 int32_t id_code, int32_t name_code) {
  const std::vector<BlockConnection> list =
      read_action_connections(pairs, marker, id_code, name_code, static_cast<int32_t>(N));
  // Arrays of 4 and 6 have converters of their own; any other N takes the list in order, and the
  // copy is bounded by both sizes.
  if constexpr (N == 4) {
    return connections4_from_list<BlockConnection>(list);
  } else if constexpr (N == 6) {
    return connections6_from_list<BlockConnection>(list);
  } else {
    std::array<BlockConnection, N> slots{};
    std::copy_n(list.begin(), std::min(N, list.size()), slots.begin());
    return slots;
  }
}

// The product of two counts in 32 bits, saturating towards the sign of the exact product.
int32_t saturating_product_i32(int32_t a, int32_t b) {
  // The magnitude of a product of two 32-bit values is at most 2^62, so the 64-bit multiplication
  // cannot overflow. For example 100000 times 100000 is 10000000000 and returns the 32-bit
  // maximum, while -70000 times 70000 returns the minimum.
  const int64_t product = static_cast<int64_t>(a) * static_cast<int64_t>(b);
  if (product > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (product < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(product);
}

// An unreadable count becomes 0 instead of being dropped, so that count k still belongs to item k
// when the runs are split.
std::vector<uint64_t> parsed_counts(const std::vector<std::string_view>& texts) {
  std::vector<uint64_t> counts;
  counts.reserve(texts.size());
  for (const std::string_view text : texts) counts.push_back(parse_pair_u64(text).value_or(0));
  return counts;
}

}  // namespace

// Every grip kind carries the common grip part; the linear, alignment and flip kinds add values
// read under their own subclass marker.
DynamicBlockData read_grip(const SubclassPairs& pairs, DynamicBlockKind kind) {
  switch (kind) {
    case DynamicBlockKind::LinearGrip:
    case DynamicBlockKind::AlignmentGrip: {
      const std::string_view marker =
          kind == DynamicBlockKind::LinearGrip ? "AcDbBlockLinearGrip" : "AcDbBlockAlignmentGrip";
      return BlockOrientedGripData{read_block_grip(pairs), pairs_point3(pairs, marker, 140)};
    }
    case DynamicBlockKind::FlipGrip: {
      BlockFlipGripData data;
      data.grip = read_block_grip(pairs);
      data.flip_state = pairs_i32(pairs, "AcDbBlockFlipGrip", 93);
      data.orientation = pairs_point3(pairs, "AcDbBlockFlipGrip", 140);
      return data;
    }
    // Any other kind is returned as the bare grip part, so a kind with fields of its own needs a
    // case above.
    default:
      return read_block_grip(pairs);
  }
}

// Dispatches on the kind and reads the common action part together with the fields under the
// kind's own marker. A kind that is not listed yields std::monostate, not an error.
DynamicBlockData read_block_action_kind(const SubclassPairs& pairs, DynamicBlockKind kind) {
  switch (kind) {
    case DynamicBlockKind::MoveAction: {
      constexpr std::string_view kMarker = "AcDbBlockMoveAction";
      MoveActionData data;
      data.connections = fixed_connections<2>(pairs, kMarker, 92, 301);
      data.action = read_block_action(pairs);
      data.real_140 = pairs_f64(pairs, kMarker, 140);
      data.real_141 = pairs_f64(pairs, kMarker, 141);
      return data;
    }
    case DynamicBlockKind::FlipAction:
    case DynamicBlockKind::ArrayAction: {
      const std::string_view marker =
          kind == DynamicBlockKind::FlipAction ? "AcDbBlockFlipAction" : "AcDbBlockArrayAction";
      FlipArrayActionData data;
      data.connections = fixed_connections<4>(pairs, marker, 92, 301);
      data.action = read_block_action(pairs);
      // Only the array action takes these two reals from the pairs; a flip action leaves them at
      // their defaults although both share one result type.
      if (kind == DynamicBlockKind::ArrayAction) {
        data.real_140 = pairs_f64(pairs, marker, 140);
        data.real_141 = pairs_f64(pairs, marker, 141);
      }
      return data;
    }
    case DynamicBlockKind::RotateAction:
    case DynamicBlockKind::ScaleAction: {
      // The base point part and the kind's own connections lie under different markers, so the two
      // connection reads below cannot pick up each other's codes.
      constexpr std::string_view kBase = "AcDbBlockActionWithBasePt";
      RotateScaleActionData data;
      data.base.action = read_block_action(pairs);
      data.base.point_1011 = pairs_point3(pairs, kBase, 1011);
      data.base.connections = fixed_connections<2>(pairs, kBase, 92, 301);
      data.base.flag_280 = pairs_i32(pairs, kBase, 280) != 0;
      data.base.point_1012 = pairs_point3(pairs, kBase, 1012);
      const bool rotate = kind == DynamicBlockKind::RotateAction;
      // A rotation has one connection (94 with 303), a scale has three (94 to 96 with 303 to 305).
      data.connections = read_action_connections(
          pairs, rotate ? "AcDbBlockRotationAction" : "AcDbBlockScaleAction", 94, 303, rotate ? 1 : 3);
      return data;
    }
    case DynamicBlockKind::LookupAction:
      return read_lookup_action(pairs);
    case DynamicBlockKind::StretchAction:
      return read_stretch_action(pairs);
    case DynamicBlockKind::PolarStretchAction:
      return read_polar_stretch_action(pairs);
    default:
      return std::monostate{};
  }
}

// Rebuilds the lookup table from parallel lists: the n-th text of each code belongs to entry n.
// Codes 92 and 93 are kept as read, and their product is the declared number of entries.
LookupActionData read_lookup_action(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlockLookupAction";
  LookupActionData data;
  data.number_92 = pairs_i32(pairs, kMarker, 92);
  data.number_93 = pairs_i32(pairs, kMarker, 93);
  const int32_t product = saturating_product_i32(data.number_92, data.number_93);
  // The order is a contract with collect_lookup_entries, which picks lists by position: three id
  // and name pairs at 0 to 5, then the two flag lists at 6 and 7.
  const std::array<std::vector<std::string_view>, 8> lists = {
      pairs_values(pairs, kMarker, 94),  pairs_values(pairs, kMarker, 303), pairs_values(pairs, kMarker, 95),
      pairs_values(pairs, kMarker, 304), pairs_values(pairs, kMarker, 96),  pairs_values(pairs, kMarker, 305),
      pairs_values(pairs, kMarker, 282), pairs_values(pairs, kMarker, 281)};
  const std::vector<std::string_view> texts_302 = pairs_values(pairs, kMarker, 302);
  // Entries past every list would hold only defaults: the count is cut to the longest list, so that
  // two counts from the file cannot ask for billions of entries.
  std::size_t longest = texts_302.size();
  for (const auto& list : lists) longest = std::max(longest, list.size());
  const auto n = static_cast<uint32_t>(std::min<uint64_t>(pair_list_count(product), longest));
  data.entries = collect_lookup_entries(lists, 0, n);
  data.action = read_block_action(pairs);
  // Uses the same n as the entries, but stops at the end of the 302 texts, so this list can be
  // shorter than data.entries.
  data.texts_302 = collect_action_entries(texts_302, n);
  data.flag_280 = pairs_i32(pairs, kMarker, 280) != 0;
  return data;
}

// Codes 331 and 95 list entities and nodes, 74 and 76 say how many indices each of them owns, and
// 94 holds all those indices in one flat list.
StretchActionData read_stretch_action(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlockStretchAction";
  StretchActionData data;
  data.connections = fixed_connections<2>(pairs, kMarker, 92, 301);
  const std::vector<std::string_view> xs = pairs_values(pairs, kMarker, 1011);
  const std::vector<std::string_view> ys = pairs_values(pairs, kMarker, 1021);
  const std::vector<uint64_t> counts_74 = parsed_counts(pairs_values(pairs, kMarker, 74));
  const std::vector<uint64_t> counts_76 = parsed_counts(pairs_values(pairs, kMarker, 76));
  // Unreadable 94 texts are left out here, so the runs are measured over the parsed indices and
  // not over the raw texts.
  const std::vector<int32_t> indices = collect_i32_values(pairs_values(pairs, kMarker, 94));
  // Both splits share this cursor and must run in this order: the entities use up the front of the
  // index list and the nodes go on from there. With 74 counts of 2 and 1 and a 76 count of 3, the
  // entities take indices 0 to 1 and 2, and the node takes 3 to 5.
  uint64_t cursor = 0;
  data.entities = split_handle_runs(pairs_values(pairs, kMarker, 331), counts_74, indices, cursor);
  data.nodes = split_index_runs(pairs_values(pairs, kMarker, 95), counts_76, indices, cursor);
  data.action = read_block_action(pairs);
  data.frame = collect_point2_list(xs, ys);
  data.real_140 = pairs_f64(pairs, kMarker, 140);
  data.real_141 = pairs_f64(pairs, kMarker, 141);
  return data;
}

// Unlike the stretch action, the 74 and 76 values are stored flat beside the handles and are not
// used to split anything.
PolarStretchActionData read_polar_stretch_action(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlockPolarStretchAction";
  PolarStretchActionData data;
  // Six connections, read from codes 92 to 97 and 301 to 306.
  data.connections = fixed_connections<6>(pairs, kMarker, 92, 301);
  data.action = read_block_action(pairs);
  data.frame_points = collect_point2_list(pairs_values(pairs, kMarker, 10), pairs_values(pairs, kMarker, 20));
  for (const std::string_view text : pairs_values(pairs, kMarker, 331))
    data.handles_331.push_back(parse_handle_hex(text));
  data.values_74 = collect_i16_values(pairs_values(pairs, kMarker, 74));
  data.values_76 = collect_i32_values(pairs_values(pairs, kMarker, 76));
  return data;
}

}  // namespace korvidan::dxf_dynblock
