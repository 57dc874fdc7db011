// Array parameters, dimension associativity and the persistent subentity managers.
#include "korvidan/io/dxf/reader/section_reader/associative/assoc_readers.h"
#include "korvidan/support/hex_values.h"

namespace korvidan::dxf_assoc {

namespace {

// Reads four kinds of object that carry lists of their own: array parameters, dimension
// associations and two subentity managers. The first three walk the pairs of their marker with a
// cursor, where flags read early decide which later pairs are asked for. The last one collects the
// texts of a single code and addresses them by index. Lists end at their count or where the pairs
// do, except the point references of a dimension, which are chained by a flag in each reference.
void read_reals_into(PairCursor& cursor, std::array<double, 16>& reals) {
  for (double& real : reals) real = next_code_f64(cursor, 40);
}

ArrayItem read_array_item(PairCursor& cursor) {
  ArrayItem item;
  item.item_int90_a = next_code_i32(cursor, 90);
  item.item_int90_b = next_code_i32(cursor, 90);
  item.item_int90_c = next_code_i32(cursor, 90);
  item.item_int90_d = next_code_i32(cursor, 90);
  item.flags = next_code_i32(cursor, 90);
  // An item holds either an offset or a full transform of 16 reals, and the code of the next pair
  // is what tells which.
  if (cursor.code_at(11)) {
    item.has_offset = true;
    item.offset = next_code_point(cursor, 11);
  } else {
    read_reals_into(cursor, item.transform);
  }
  // Bit 2 announces a second transform and bit 16 the second handle, so flags of 18 announce both.
  if ((item.flags & 2) != 0) {
    item.has_second_transform = true;
    read_reals_into(cursor, item.second_transform);
  }
  const bool second = (item.flags & 16) != 0;
  // With no pairs left, the flag alone records that handle b was announced, and its value stays at
  // the default.
  if (cursor.at_end()) {
    item.has_handle_b = second;
    return item;
  }
  std::size_t run = 0;
  while (cursor.position + run < cursor.pairs.size() && cursor.pairs[cursor.position + run].code == 330)
    ++run;
  // Both handles have code 330, so the length of the run decides. With bit 16 set, two pairs are a
  // and b and a single pair is b; without it, a single pair is a.
  item.has_handle_a = run > (second ? 1U : 0U);
  if (item.has_handle_a) item.handle_a = next_code_handle(cursor, 330);
  if (second) {
    item.has_handle_b = true;
    item.handle_b = next_code_handle(cursor, 330);
  }
  return item;
}

DimAssocPointRef read_dim_assoc_point_ref(PairCursor& cursor) {
  DimAssocPointRef ref;
  ref.class_name = cursor.pairs[cursor.position++].text;  // the caller saw the code-1 pair
  ref.osnap_type = static_cast<uint8_t>(next_code_i32(cursor, 72));
  ref.handles331 = collect_run_handles(cursor, 331);
  // A type of 0 has none of these pairs, and searching for them would pass over the parameter and
  // the point below.
  if (ref.osnap_type != 0) {
    ref.int73 = next_code_i32(cursor, 73);
    ref.int91 = next_code_i32(cursor, 91);
    ref.texts301 = collect_run_texts(cursor, 301);
  }
  ref.param40 = next_code_f64(cursor, 40);
  ref.point = next_code_point(cursor, 10);
  // These two types repeat the group above for a second object, under codes 332, 74, 92 and 302.
  if (ref.osnap_type == 11 || ref.osnap_type == 6) {
    ref.handles332 = collect_run_handles(cursor, 332);
    ref.int74 = next_code_i32(cursor, 74);
    ref.int92 = next_code_i32(cursor, 92);
    ref.texts302 = collect_run_texts(cursor, 302);
  }
  ref.has_next = next_code_i32(cursor, 75) != 0;
  return ref;
}

// The lowest slot from `from` on whose bit is set in the flags; 4 when none.
int next_dim_assoc_slot(int32_t flags, int from) {
  // With flags 5, bits 0 and 2 are set: from 0 the result is 0, from 1 it is 2 and from 3 it is 4.
  for (int slot = from; slot < 4; ++slot) {
    if ((flags & (1 << slot)) != 0) return slot;
  }
  return 4;
}

}  // namespace

ArrayParametersData read_array_parameters(const SubclassPairs& pairs) {
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocArrayCommonParameters");
  ArrayParametersData data;
  data.int90_a = next_code_i32(cursor, 90);
  data.item_count = next_code_i32(cursor, 90);
  data.text = next_code_text(cursor, 1);
  const uint32_t count = pair_list_count(data.item_count);
  data.items.reserve(reserve_for(cursor, count));
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i) data.items.push_back(read_array_item(cursor));
  // These three follow the items, so they are right only if each item took exactly its own pairs.
  data.int90_b = next_code_i32(cursor, 90);
  data.int90_c = next_code_i32(cursor, 90);
  data.int90_d = next_code_i32(cursor, 90);
  return data;
}

DimAssocData read_dim_assoc(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbDimAssoc";
  DimAssocData data;
  // Fetched by marker and position, ahead of the cursor, which then starts with the flags.
  data.dimension_handle = pairs.group_nth_handle(kMarker, 330, 0);
  PairCursor cursor = subclass_cursor(pairs, kMarker);
  data.assoc_flags = next_code_i32(cursor, 90);
  data.flag70 = next_code_i32(cursor, 70) != 0;
  data.byte71 = static_cast<uint8_t>(next_code_i32(cursor, 71));
  // No count bounds the references: each starts at a code-1 pair and takes it, so they follow the
  // record's pairs, as the DWG read's follow its bits.
  int slot = next_dim_assoc_slot(data.assoc_flags, 0);
  while (slot < 4 && cursor.code_at(1)) {
    DimAssocPointRef ref = read_dim_assoc_point_ref(cursor);
    const bool more = ref.has_next;
    data.slots[static_cast<std::size_t>(slot)].push_back(std::move(ref));
    // A slot takes references until one has no next. With flags 3, a first reference with 75 = 1
    // keeps slot 0 open for the second; 75 = 0 moves on to slot 1.
    if (!more) slot = next_dim_assoc_slot(data.assoc_flags, slot + 1);
  }
  return data;
}

PersSubentManagerData read_pers_subent_manager(const SubclassPairs& pairs) {
  PairCursor cursor = subclass_cursor(pairs, "AcDbPersSubentManager");
  PersSubentManagerData data;
  data.int90_a = next_code_i32(cursor, 90);
  data.int90_b = next_code_i32(cursor, 90);
  data.int90_c = next_code_i32(cursor, 90);
  data.int90_d = next_code_i32(cursor, 90);
  data.int90_e = next_code_i32(cursor, 90);
  // Both lists have the same shape, each with its own count in front.
  for (std::vector<int32_t>* list : {&data.list_a, &data.list_b}) {
    const uint32_t count = next_count(cursor);
    list->reserve(reserve_for(cursor, count));
    for (uint32_t i = 0; cursor.entry_left(i, count); ++i) list->push_back(next_code_i32(cursor, 90));
  }
  return data;
}

AssocPersSubentManagerData read_assoc_pers_subent_manager(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbAssocPersSubentManager";
  const std::vector<std::string_view> texts = pairs_values(pairs, kMarker, 90);
  // An index past the end and a text that is no number both give 0, so the reads below need no
  // checks.
  const auto value_at = [&](std::size_t i) {
    return i < texts.size() ? parse_pair_i32(texts[i]).value_or(0) : 0;
  };
  AssocPersSubentManagerData data;
  data.value_a = value_at(0);
  data.value_b = value_at(1);
  data.value_c = value_at(2);
  data.value_d = value_at(3);
  const uint32_t count = texts.size() < 5 ? 0 : pair_list_count(value_at(4));
  // Entries beyond the texts would all be 0: the list ends with the texts.
  std::size_t next = 5;
  for (uint32_t i = 0; i < count && next < texts.size(); ++i) data.list_a.push_back(value_at(next++));
  // The list fell short of its count, which is recorded on the pairs because the result alone
  // would not show it.
  if (data.list_a.size() < count) mark_list_past_end(pairs);
  // Steps over the whole announced list, even the part that is missing. A count of 3 with ten
  // texts puts value_e at index 8 and list_b from 9; with six texts index 8 is past the end, so
  // value_e is 0 and list_b stays empty.
  next = texts.size() < 5 ? texts.size() : std::max<std::size_t>(next, 5 + count);
  data.value_e = value_at(next);
  if (next + 1 < texts.size()) {
    data.list_b = collect_parsed_i32_list(std::span<const std::string_view>(texts).subspan(next + 1));
  }
  data.flag290 = pairs.group_nth_i32(kMarker, 290, 0) != 0;
  return data;
}

}  // namespace korvidan::dxf_assoc
