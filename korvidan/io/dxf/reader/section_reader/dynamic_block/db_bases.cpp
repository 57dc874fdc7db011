// The parts that dynamic-block and solid-history objects share: the evaluation expression and
// block element, the parameter bases and value sets, the grip and action bases, the history node
// and sweep base, and the collectors of parallel value lists.
#include <algorithm>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/embedded_entity.h"
#include "korvidan/io/dxf/reader/section_reader/dynamic_block/db_readers.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/saturating.h"

namespace korvidan::dxf_dynblock {

namespace {

constexpr std::string_view kEvalExpr = "AcDbEvalExpr";

// An unreadable text counts as 0, so a caller that must tell it from a real zero has to parse the
// text itself.
int32_t text_i32(std::string_view text) {
  return parse_pair_i32(text).value_or(0);
}
double text_f64(std::string_view text) {
  return parse_pair_f64(text).value_or(0.0);
}
// Any non-zero integer sets the flag, not just 1.
bool pairs_flag(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  return pairs_i32(pairs, marker, code) != 0;
}

// The first 16 texts of the code, in order; missing slots stay 0.0.
std::array<double, 16> read_matrix16(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  // Value-initialised, so a short list leaves zeros at the end; texts beyond the sixteenth are
  // ignored.
  std::array<double, 16> matrix{};
  const std::vector<std::string_view> texts = pairs_values(pairs, marker, code);
  for (std::size_t i = 0; i < texts.size() && i < matrix.size(); ++i) matrix[i] = text_f64(texts[i]);
  return matrix;
}

// Fills the part shared by the one-point and two-point parameters directly inside the caller's
// record, including the nested block element and its evaluation expression.
void read_parameter_part(const SubclassPairs& pairs, BlockParameterData& parameter) {
  parameter.element = read_block_element(pairs);
  parameter.flag_280 = pairs_flag(pairs, "AcDbBlockParameter", 280);
  parameter.flag_281 = pairs_flag(pairs, "AcDbBlockParameter", 281);
}

// The handles of the texts from `cursor` on, at most `count`; the cursor then moves on by the full
// count, saturating.
std::vector<Handle> take_handle_run(std::span<const std::string_view> texts, uint64_t count,
                                    uint64_t& cursor) {
  std::vector<Handle> run;
  if (count > 0 && cursor < texts.size()) {
    // Saturating keeps a huge count from wrapping round to a small end, and the bound by
    // texts.size() keeps the reservation to handles that exist. With 5 texts, cursor 3 and count
    // 4, the run holds texts 3 and 4.
    const uint64_t end = std::min<uint64_t>(saturating_add(cursor, count), texts.size());
    run.reserve(static_cast<std::size_t>(end - cursor));
    for (uint64_t i = cursor; i < end; ++i)
      run.push_back(parse_handle_hex(texts[static_cast<std::size_t>(i)]));
  }
  // The full count is added even when the run was cut short, so in the example the cursor becomes
  // 7 and later runs are empty instead of reusing handles.
  cursor = saturating_add(cursor, count);
  return run;
}

// The flat values [cursor, cursor + count) when they all exist, else none; the cursor moves on by
// the count either way, saturating.
std::vector<int32_t> take_index_run(std::span<const int32_t> flat, uint64_t count, uint64_t& cursor) {
  const uint64_t stop = saturating_add(cursor, count);
  std::vector<int32_t> run;
  // All or nothing, unlike take_handle_run, which keeps the part that exists. With 5 values, a
  // count of 2 takes values 0 and 1; a following count of 4 would stop at 6, so it gives an empty
  // run and leaves the cursor at 6.
  if (stop <= flat.size() && cursor < stop) {
    run.assign(flat.begin() + static_cast<std::ptrdiff_t>(cursor),
               flat.begin() + static_cast<std::ptrdiff_t>(stop));
  }
  cursor = stop;
  return run;
}

}  // namespace

// Reads a value whose type is named by the record itself: the first code 70 gives the group code
// under which the value is stored, and the switch fetches it from there. Codes 70 and 90 can each
// occur twice, once for the bookkeeping and once for the value, so their position in the list
// matters.
EvalExprData read_eval_expr(const SubclassPairs& pairs) {
  EvalExprData expr;
  const std::vector<std::string_view> codes70 = pairs_values(pairs, kEvalExpr, 70);
  if (!codes70.empty()) {
    const std::optional<int32_t> code = parse_pair_i32(codes70[0]);
    // A code that does not fit 16 bits becomes 0 instead of being truncated, because truncation
    // could turn it into one of the cases below. Code 0 matches no case and leaves the value at
    // its default.
    expr.value_code =
        code && *code >= INT16_MIN && *code <= INT16_MAX ? static_cast<int16_t>(*code) : int16_t{0};
  }
  const std::vector<std::string_view> codes90 = pairs_values(pairs, kEvalExpr, 90);
  switch (expr.value_code) {
    case 1:
      expr.value = pairs_text(pairs, kEvalExpr, 1);
      break;
    case 10:
    case 11:
      // The second coordinate's code is ten above the first: 10 goes with 20, and 11 with 21.
      expr.value = Vector2{pairs_f64(pairs, kEvalExpr, expr.value_code),
                           pairs_f64(pairs, kEvalExpr, expr.value_code + 10)};
      break;
    case 40:
      expr.value = pairs_f64(pairs, kEvalExpr, 40);
      break;
    case 70: {
      // The first 70 is the type code itself, so the value is the second one. If that is absent,
      // unreadable or outside 16 bits, the value is 0.
      const std::optional<int32_t> value = codes70.size() > 1 ? parse_pair_i32(codes70[1]) : std::nullopt;
      expr.value =
          value && *value >= INT16_MIN && *value <= INT16_MAX ? static_cast<int16_t>(*value) : int16_t{0};
      break;
    }
    case 90:
      // The value is the last code 90 and the node id below is the first. With a single code 90 in
      // the record, both get the same number.
      expr.value = codes90.empty() ? 0 : text_i32(codes90.back());
      break;
    case 91:
      expr.value = pairs_handle(pairs, kEvalExpr, 91);
      break;
    default:
      break;
  }
  expr.number_98 = pairs_i32(pairs, kEvalExpr, 98);
  expr.number_99 = pairs_i32(pairs, kEvalExpr, 99);
  expr.node_id = codes90.empty() ? 0 : text_i32(codes90.front());
  return expr;
}

// Codes 98 and 99 occur both in the expression and in the element. They stay apart because each
// lookup is limited to its own subclass marker.
BlockElementData read_block_element(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlockElement";
  BlockElementData element;
  element.expr = read_eval_expr(pairs);
  element.name = pairs_text(pairs, kMarker, 300);
  element.number_98 = pairs_i32(pairs, kMarker, 98);
  element.number_99 = pairs_i32(pairs, kMarker, 99);
  element.number_1071 = pairs_i32(pairs, kMarker, 1071);
  return element;
}

// Reads connections stored as repeats of one id code and one name code, where
// read_action_connections expects a new code for each connection. The i-th id is paired with the
// i-th name.
std::vector<BlockConnection> read_connection_list(const SubclassPairs& pairs, std::string_view marker,
                                                  int32_t id_code, int32_t name_code) {
  const std::vector<std::string_view> ids = pairs_values(pairs, marker, id_code);
  const std::vector<std::string_view> names = pairs_values(pairs, marker, name_code);
  // Sized by the longer list, so nothing is dropped: 3 ids with 2 names give 3 connections, the
  // last with its name left at the default.
  std::vector<BlockConnection> list(std::max(ids.size(), names.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i < ids.size()) list[i].id = text_i32(ids[i]);
    if (i < names.size()) list[i].name = std::string(names[i]);
  }
  return list;
}

// The reals sit on consecutive codes counted from real_code: three single values, then a repeated
// one for the list. With real_code 128 these are 128, 129, 130 and the list at 131.
ValueSet read_value_set(const SubclassPairs& pairs, std::string_view marker, int32_t number_code,
                        int32_t real_code, int32_t text_code) {
  ValueSet set;
  set.text = pairs_text(pairs, marker, text_code);
  set.number = pairs_i32(pairs, marker, number_code);
  set.real_1 = pairs_f64(pairs, marker, real_code);
  set.real_2 = pairs_f64(pairs, marker, real_code + 1);
  set.real_3 = pairs_f64(pairs, marker, real_code + 2);
  // Unreadable entries are skipped, so set.reals holds only parsed values and can be shorter than
  // the list in the file; set.number is not compared with it.
  for (const std::string_view text : pairs_values(pairs, marker, real_code + 3)) {
    if (const std::optional<double> value = parse_pair_f64(text)) set.reals.push_back(*value);
  }
  return set;
}

// Each connection list has an id code and a name code of its own, and the result fields carry both
// codes in their names.
Block1PtParameterData read_block_1pt_parameter(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlock1PtParameter";
  Block1PtParameterData data;
  read_parameter_part(pairs, data.parameter);
  data.point = pairs_point3(pairs, kMarker, 1010);
  data.connections_91_301 = read_connection_list(pairs, kMarker, 91, 301);
  data.connections_92_302 = read_connection_list(pairs, kMarker, 92, 302);
  data.number_93 = pairs_i32(pairs, kMarker, 93);
  return data;
}

// Both the shared parameter part and the two-point part are read from the same pairs under
// different markers, so the order of the reads here does not matter.
Block2PtParameterData read_block_2pt_parameter(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlock2PtParameter";
  Block2PtParameterData data;
  const std::vector<std::string_view> texts91 = pairs_values(pairs, kMarker, 91);
  // The array has a fixed size: extra code 91 texts are ignored and missing ones leave the slots
  // as the record initialised them.
  for (std::size_t i = 0; i < texts91.size() && i < data.numbers_91.size(); ++i)
    data.numbers_91[i] = text_i32(texts91[i]);
  read_parameter_part(pairs, data.parameter);
  data.first_point = pairs_point3(pairs, kMarker, 1010);
  data.second_point = pairs_point3(pairs, kMarker, 1011);
  data.connections_92_301 = read_connection_list(pairs, kMarker, 92, 301);
  data.connections_93_302 = read_connection_list(pairs, kMarker, 93, 302);
  data.connections_94_303 = read_connection_list(pairs, kMarker, 94, 303);
  data.connections_95_304 = read_connection_list(pairs, kMarker, 95, 304);
  // The narrowing keeps the low 16 bits, so a value outside the 16-bit range wraps and is not
  // clamped.
  data.number_177 = static_cast<int16_t>(pairs_i32(pairs, kMarker, 177));
  return data;
}

// Adds one handle to the two-point parameter. The record nests its base in the way the subclass
// markers build on each other, and each level reads only its own marker.
BlockConstraintParameterData read_block_constraint_parameter(const SubclassPairs& pairs) {
  BlockConstraintParameterData data;
  data.two_point = read_block_2pt_parameter(pairs);
  data.handle_330 = pairs_handle(pairs, "AcDbBlockConstraintParameter", 330);
  return data;
}

// The outermost level of the chain: it holds the constraint parameter, which holds the two-point
// parameter, which holds the parameter part with its element and expression. Each reader passes on
// the same pairs, so a change to an inner reader shows in all the outer ones.
BlockLinearConstraintParameterData read_block_linear_constraint_parameter(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlockLinearConstraintParameter";
  BlockLinearConstraintParameterData data;
  data.constraint = read_block_constraint_parameter(pairs);
  data.text_305 = pairs_text(pairs, kMarker, 305);
  data.text_306 = pairs_text(pairs, kMarker, 306);
  data.real_140 = pairs_f64(pairs, kMarker, 140);
  // The value set takes its number from 96, its reals from 128 to 131 and its text from 307, all
  // under this marker.
  data.value_set = read_value_set(pairs, kMarker, 96, 128, 307);
  return data;
}

// The common part of all grip kinds; read_grip returns it alone or wraps it with the fields of a
// more specific kind.
BlockGripData read_block_grip(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlockGrip";
  BlockGripData grip;
  grip.element = read_block_element(pairs);
  grip.number_91 = pairs_i32(pairs, kMarker, 91);
  grip.number_92 = pairs_i32(pairs, kMarker, 92);
  grip.point = pairs_point3(pairs, kMarker, 1010);
  grip.flag_280 = pairs_flag(pairs, kMarker, 280);
  grip.number_93 = pairs_i32(pairs, kMarker, 93);
  return grip;
}

// The common part of the action kinds, read again from the full pairs by each action reader.
BlockActionData read_block_action(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlockAction";
  BlockActionData action;
  action.element = read_block_element(pairs);
  action.point = pairs_point3(pairs, kMarker, 1010);
  // Each text adds one entry, so the handles keep the positions they have in the file. The code 91
  // numbers below behave differently: their unreadable texts are skipped.
  for (const std::string_view text : pairs_values(pairs, kMarker, 330))
    action.handles_330.push_back(parse_handle_hex(text));
  action.numbers_91 = collect_i32_values(pairs_values(pairs, kMarker, 91));
  return action;
}

// Reads connection i from codes id_code + i and name_code + i. The list always has exactly count
// entries, whether or not the pairs contain those codes, and fixed_connections relies on that to
// fill its slots.
std::vector<BlockConnection> read_action_connections(const SubclassPairs& pairs, std::string_view marker,
                                                     int32_t id_code, int32_t name_code, int32_t count) {
  std::vector<BlockConnection> list;
  // A negative count converted to std::size_t would ask for an enormous reservation, so it is
  // raised to 0 first; the loop then does not run either.
  list.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    list.push_back(
        BlockConnection{pairs_text(pairs, marker, name_code + i), pairs_i32(pairs, marker, id_code + i)});
  }
  return list;
}

// The history node's matrix. Files write it as one value each of codes 40 to 55, and as they write
// every value of codes 50 to 58, those six in degrees; a node that repeats code 40 holds the matrix
// in its first sixteen values.
std::array<double, 16> read_history_transform(const SubclassPairs& pairs, std::string_view marker) {
  // A second code 40 is the sign of the repeated form. Those values are taken as they stand,
  // without the conversion from degrees applied below.
  if (pairs_values(pairs, marker, 40).size() > 1) return read_matrix16(pairs, marker, 40);
  std::array<double, 16> matrix{};
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    // Slot i belongs to code 40 + i, so slots 10 to 15 are codes 50 to 55 and are turned into
    // radians: a code 50 of 180 is stored as pi.
    const int32_t code = 40 + static_cast<int32_t>(i);
    const std::vector<std::string_view> texts = pairs_values(pairs, marker, code);
    // A code that is absent leaves its slot at 0.0 and the later slots keep their places.
    if (texts.empty()) continue;
    const double value = text_f64(texts.front());
    matrix[i] = code >= 50 ? value * (std::numbers::pi / 180.0) : value;
  }
  return matrix;
}

// The colour has two possible sources and the true colour in 420 wins over the index in 62. The
// node's own 90 is read under its marker and is separate from the code 90 values of the nested
// expression.
ShHistoryNodeData read_sh_history_node(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbShHistoryNode";
  ShHistoryNodeData node;
  node.transform = read_history_transform(pairs, kMarker);
  // Tests whether the code is present, not its value, so a 420 of 0 still gives RGB black and does
  // not fall back to the index.
  if (!pairs_values(pairs, kMarker, 420).empty()) {
    // Red, green and blue are the third, second and lowest byte, and the top byte is ignored. The
    // value 16744448 is FF8000 in hexadecimal and gives 255, 128, 0.
    const auto bits = static_cast<uint32_t>(pairs_i32(pairs, kMarker, 420));
    node.color = EntityColor::from_rgb(static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                                       static_cast<uint8_t>(bits));
  } else {
    node.color = EntityColor::from_aci(static_cast<int16_t>(pairs_i32(pairs, kMarker, 62)));
  }
  node.expr = read_eval_expr(pairs);
  node.number_90 = pairs_i32(pairs, kMarker, 90);
  node.number_91 = pairs_i32(pairs, kMarker, 91);
  node.number_92 = pairs_i32(pairs, kMarker, 92);
  node.handle_347 = pairs_handle(pairs, kMarker, 347);
  return node;
}

// Appends the bytes of all chunks to one buffer in the order given, because an entity's data may
// be spread over several code 310 texts.
std::vector<uint8_t> hex_chunks_to_bytes(std::span<const std::string_view> texts) {
  std::vector<uint8_t> bytes;
  for (const std::string_view text : texts) hex_text_to_bytes(bytes, text);
  return bytes;
}

// A version without a format class is treated as R2010Plus, which lets the sweep base reader go on
// without an error path.
DwgFormatClass embedded_format_class(DwgVersion version) {
  const Result<DwgFormatClass> format = from_version(version);
  return format ? *format : DwgFormatClass::R2010Plus;
}

// The code-310 texts of the marker, in file order, split where the code-93 pair stands when texts lie
// on both sides of it: files write each embedded entity's bytes after its own type code and size, a
// byte more than its bits fill, so that the second begins after the first one's texts, not where the
// first one's bits end.
std::pair<std::vector<std::string_view>, std::vector<std::string_view>> sweep_entity_texts(
    const SubclassPairs& pairs, std::string_view marker) {
  std::vector<std::string_view> first;
  std::vector<std::string_view> second;
  // Goes to the pairs of the marker directly because the position of code 93 among the 310 texts
  // decides the split, and a lookup by a single code would lose that order.
  const auto found = pairs.by_marker.find(marker);
  if (found == pairs.by_marker.end()) return {};
  bool after_93 = false;
  for (const SubclassPair& pair : found->second) {
    if (pair.code == 93) after_93 = true;
    if (pair.code == 310) (after_93 ? second : first).push_back(pair.text);
  }
  // With texts on one side only, they all go into the first list and the second stays empty. The
  // caller reads an empty second list as both entities sharing one run of bytes.
  if (first.empty() || second.empty()) {
    first.insert(first.end(), second.begin(), second.end());
    second.clear();
  }
  return {std::move(first), std::move(second)};
}

// Reads the sweep's matrices, its two embedded entities and its scalar fields, with the history
// node nested inside. The entities need three things brought together: the type codes in 92 and
// 93, the bit sizes in the second and third code 90, and the bytes in the 310 texts.
ShSweepBaseData read_sh_sweep_base(const SubclassPairs& pairs, DwgVersion version) {
  constexpr std::string_view kMarker = "AcDbShSweepBase";
  ShSweepBaseData data;
  data.matrix_46 = read_matrix16(pairs, kMarker, 46);
  data.matrix_47 = read_matrix16(pairs, kMarker, 47);
  const auto [first_texts, second_texts] = sweep_entity_texts(pairs, kMarker);
  const std::vector<uint8_t> bytes = hex_chunks_to_bytes(first_texts);
  const std::vector<uint8_t> second_bytes = hex_chunks_to_bytes(second_texts);
  const std::vector<std::string_view> texts90 = pairs_values(pairs, kMarker, 90);
  // The sizes are found by position among the code 90 values. A missing or unreadable size counts
  // as 0 bits, which gives the entity no bytes.
  const uint64_t bits_1 = texts90.size() > 1 ? parse_pair_u64(texts90[1]).value_or(0) : 0;
  const uint64_t bits_2 = texts90.size() > 2 ? parse_pair_u64(texts90[2]).value_or(0) : 0;
  // Sizes are bounded by the data before anything is copied or narrowed. With the entities' bytes in
  // one run, the second begins where the first one's bits end.
  const uint64_t bytes_1 = std::min<uint64_t>(bytes_for_bits(bits_1), bytes.size());
  const DwgFormatClass format = embedded_format_class(version);
  // In the shared run this is also where the second entity starts. Since bytes_1 is at most
  // bytes.size(), the iterator stays within the buffer.
  const auto first_end = bytes.begin() + static_cast<std::ptrdiff_t>(bytes_1);
  data.first_entity = decode_embedded_entity(static_cast<uint16_t>(pairs_i32(pairs, kMarker, 92)), bits_1,
                                             std::vector<uint8_t>(bytes.begin(), first_end), format, version);
  std::vector<uint8_t> second;
  // With a text run of its own, the second entity is read from the first byte of that run, and the
  // size of the first entity plays no part.
  if (!second_bytes.empty()) {
    const uint64_t end_2 = std::min<uint64_t>(bytes_for_bits(bits_2), second_bytes.size());
    second.assign(second_bytes.begin(), second_bytes.begin() + static_cast<std::ptrdiff_t>(end_2));
  } else {
    // The end is an offset from the start of the shared run, so the first entity's bytes are
    // added. If the sizes need 3 and 4 bytes and the run has 6, the first entity gets bytes 0 to 2
    // and the second gets 3 to 5. The saturating sum cannot wrap to an end before first_end.
    const uint64_t end_2 = std::min<uint64_t>(saturating_add(bytes_1, bytes_for_bits(bits_2)), bytes.size());
    second.assign(first_end, bytes.begin() + static_cast<std::ptrdiff_t>(end_2));
  }
  data.second_entity = decode_embedded_entity(static_cast<uint16_t>(pairs_i32(pairs, kMarker, 93)), bits_2,
                                              std::move(second), format, version);
  // The history node lies under a marker of its own, so its code 90, 91 and 92 values do not mix
  // with those of the sweep base.
  data.history = read_sh_history_node(pairs);
  // The first code-90 value is the node's class number; the next two are the entities' sizes.
  data.number_90 = texts90.empty() ? 0 : text_i32(texts90.front());
  data.number_91 = pairs_i32(pairs, kMarker, 91);
  data.point_10 = pairs_point3(pairs, kMarker, 10);
  data.real_42 = pairs_f64(pairs, kMarker, 42);
  data.real_43 = pairs_f64(pairs, kMarker, 43);
  data.real_44 = pairs_f64(pairs, kMarker, 44);
  data.real_45 = pairs_f64(pairs, kMarker, 45);
  data.real_48 = pairs_f64(pairs, kMarker, 48);
  data.real_49 = pairs_f64(pairs, kMarker, 49);
  // Narrows to 16 bits first and then clamps to a byte: 300 becomes 255 and -5 becomes 0. Because
  // the narrowing wraps, 65536 becomes 0 and not 255.
  const auto clamp_byte = [](int32_t value) {
    const auto narrow = static_cast<int16_t>(value);
    return static_cast<uint8_t>(std::clamp<int16_t>(narrow, 0, 255));
  };
  data.byte_70 = clamp_byte(pairs_i32(pairs, kMarker, 70));
  data.byte_71 = clamp_byte(pairs_i32(pairs, kMarker, 71));
  data.flag_290 = pairs_flag(pairs, kMarker, 290);
  data.flag_292 = pairs_flag(pairs, kMarker, 292);
  data.flag_293 = pairs_flag(pairs, kMarker, 293);
  data.flag_294 = pairs_flag(pairs, kMarker, 294);
  data.flag_295 = pairs_flag(pairs, kMarker, 295);
  data.flag_296 = pairs_flag(pairs, kMarker, 296);
  data.point_11 = pairs_point3(pairs, kMarker, 11);
  return data;
}

// Returns the next readable integer and moves the cursor past every text it tried, so repeated
// calls walk the list once. The texts "5", "x" and "7" give 5, then 7, then none; none means the
// end of the list, not a bad text.
std::optional<int32_t> next_parsed_i32(ValueTextCursor& cursor) {
  while (cursor.position < cursor.texts.size()) {
    if (const std::optional<int32_t> value = parse_pair_i32(cursor.texts[cursor.position++])) return value;
  }
  return std::nullopt;
}

// A number that does not fit 16 bits is skipped just like an unreadable text, neither wrapped nor
// clamped: "70000" followed by "3" gives 3.
std::optional<int16_t> next_parsed_i16(ValueTextCursor& cursor) {
  while (cursor.position < cursor.texts.size()) {
    const std::optional<int32_t> value = parse_pair_i32(cursor.texts[cursor.position++]);
    if (value && *value >= INT16_MIN && *value <= INT16_MAX) return static_cast<int16_t>(*value);
  }
  return std::nullopt;
}

// The result holds only the values that parse, so it can be shorter than the texts and its
// positions need not match theirs. Use it where the values stand alone, not where entry k has to
// match item k of another list.
std::vector<int32_t> collect_i32_values(std::span<const std::string_view> texts) {
  std::vector<int32_t> values;
  ValueTextCursor cursor{texts};
  while (const std::optional<int32_t> value = next_parsed_i32(cursor)) values.push_back(*value);
  return values;
}

// As collect_i32_values, but texts outside the 16-bit range are left out as well.
std::vector<int16_t> collect_i16_values(std::span<const std::string_view> texts) {
  std::vector<int16_t> values;
  ValueTextCursor cursor{texts};
  while (const std::optional<int16_t> value = next_parsed_i16(cursor)) values.push_back(*value);
  return values;
}

// Copies at most limit texts. An empty text still counts as an entry, so positions are kept.
std::vector<std::string> collect_action_entries(std::span<const std::string_view> texts, std::size_t limit) {
  std::vector<std::string> entries;
  // The limit may come from counts in the file; the reservation is bounded by the texts that are
  // really there.
  entries.reserve(std::min(limit, texts.size()));
  for (std::size_t i = 0; i < texts.size() && i < limit; ++i) entries.emplace_back(texts[i]);
  return entries;
}

// Pairs the x and y texts by position up to the shorter list, so a coordinate without a partner is
// dropped. An unreadable coordinate becomes 0.0 and the point stays, which keeps the later points
// paired correctly.
std::vector<Vector2> collect_point2_list(std::span<const std::string_view> xs,
                                         std::span<const std::string_view> ys) {
  std::vector<Vector2> points(std::min(xs.size(), ys.size()));
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = Vector2{text_f64(xs[i]), text_f64(ys[i])};
  return points;
}

// Builds the entries start up to but not including end from lists ordered as id, name, id, name,
// id, name, flag, flag. The range may run past any of the lists; the missing parts then become 0,
// an empty name or a false flag.
std::vector<LookupEntry> collect_lookup_entries(std::span<const std::vector<std::string_view>, 8> lists,
                                                uint32_t start, uint32_t end) {
  std::vector<LookupEntry> entries;
  // Both bounds are unsigned, so without this check an end below start would wrap in the
  // subtraction and ask for a huge reservation.
  if (end <= start) return entries;
  entries.reserve(end - start);
  const auto id_at = [&](std::size_t list, uint32_t i) {
    return i < lists[list].size() ? text_i32(lists[list][i]) : 0;
  };
  const auto name_at = [&](std::size_t list, uint32_t i) {
    return i < lists[list].size() ? std::string(lists[list][i]) : std::string();
  };
  for (uint32_t i = start; i < end; ++i) {
    LookupEntry entry;
    // The initialiser takes the name before the id, while the lists hold the id before the name,
    // which is why the list numbers appear as 1 and 0.
    entry.connection_1 = BlockConnection{name_at(1, i), id_at(0, i)};
    entry.connection_2 = BlockConnection{name_at(3, i), id_at(2, i)};
    entry.connection_3 = BlockConnection{name_at(5, i), id_at(4, i)};
    entry.flag_1 = id_at(6, i) != 0;
    entry.flag_2 = id_at(7, i) != 0;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Gives each item its own slice of one flat index list, with counts[k] as the length of slice k.
// The cursor belongs to the caller and is left behind the last slice, so a following split can
// continue in the same list.
std::vector<IndexRun> split_index_runs(std::span<const std::string_view> items,
                                       std::span<const uint64_t> counts, std::span<const int32_t> flat,
                                       uint64_t& cursor) {
  std::vector<IndexRun> runs;
  runs.reserve(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    IndexRun run;
    // An item without a count gets an empty run and does not move the cursor. The item is still
    // added, so the result always has one run per item.
    run.run = take_index_run(flat, k < counts.size() ? counts[k] : 0, cursor);
    run.number = text_i32(items[k]);
    runs.push_back(std::move(run));
  }
  return runs;
}

// Splits in the same way as split_index_runs, except that the items are handles and not numbers.
// The stretch action calls this one first and hands the advanced cursor to the other.
std::vector<HandleRun> split_handle_runs(std::span<const std::string_view> items,
                                         std::span<const uint64_t> counts, std::span<const int32_t> flat,
                                         uint64_t& cursor) {
  std::vector<HandleRun> runs;
  runs.reserve(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    HandleRun run;
    // The run is taken whatever the handle text holds, since the cursor has to pass this item's
    // indices for the next item to start at the right place.
    run.run = take_index_run(flat, k < counts.size() ? counts[k] : 0, cursor);
    run.handle = parse_handle_hex(items[k]);
    runs.push_back(std::move(run));
  }
  return runs;
}

// Each state takes its handles from two flat lists, each with its own counts and cursor. With
// first counts 2 and 1 and second counts 0 and 3, the first state gets handles 0 and 1 of the
// first list and none of the second; the second state gets handle 2 of the first list and 0 to 2
// of the second.
std::vector<VisibilityState> collect_visibility_states(std::span<const std::string_view> names,
                                                       std::span<const std::string_view> counts_1,
                                                       std::span<const std::string_view> counts_2,
                                                       std::span<const std::string_view> handles_1,
                                                       std::span<const std::string_view> handles_2,
                                                       uint64_t& cursor_1, uint64_t& cursor_2) {
  std::vector<VisibilityState> states;
  states.reserve(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    // A missing or unreadable count is taken as 0: the state keeps its name, has no handles from
    // that list, and the cursor stays where the next state continues.
    const uint64_t c1 = k < counts_1.size() ? parse_pair_u64(counts_1[k]).value_or(0) : 0;
    const uint64_t c2 = k < counts_2.size() ? parse_pair_u64(counts_2[k]).value_or(0) : 0;
    VisibilityState state;
    // The cursor moves by the full count even past the end of the handles, so once a count
    // overruns the list, later states get no handles from it.
    state.handles_332 = take_handle_run(handles_1, c1, cursor_1);
    state.handles_333 = take_handle_run(handles_2, c2, cursor_2);
    state.name = std::string(names[k]);
    states.push_back(std::move(state));
  }
  return states;
}

}  // namespace korvidan::dxf_dynblock
