/*
 * Reads typed values out of the collected pairs of one subclass marker by moving a cursor forward
 * over them. A search passes over and consumes pairs of other codes, so callers have to ask for
 * codes in the order the record holds them. The converting reads build on that search, the run
 * collectors take only what stands at the position, and a list loop asks entry_left before each
 * entry, which marks the record when the list is cut short.
 */
#include "korvidan/io/dxf/reader/section_reader/associative/pair_cursor.h"

#include "korvidan/support/hex_values.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {

// A search never goes back: over the codes 90, 40, 70, asking for 70 first also consumes the 40,
// and a later search for 40 runs to the end. The result points into the record's own list, so it
// must not outlive that list.
const SubclassPair* PairCursor::next_with_code(int32_t code) {
  while (position < pairs.size()) {
    const SubclassPair& pair = pairs[position++];
    if (pair.code == code) return &pair;
  }
  ran_out = true;
  return nullptr;
}

// With a count of 5 and three one-pair entries, i = 3 finds the cursor at its end and marks the
// record, as 3 < 5. With a count of 3, i = 3 ends the loop unmarked unless a search ran out.
bool PairCursor::entry_left(uint32_t i, uint32_t count) {
  if (i < count && !at_end()) return true;
  // An entry read after the search ran out holds defaults the record does not: the list is cut
  // short as much as one the pairs end before. A search that ran out before the list began left
  // the position at the end, so no entry of the list was read.
  if ((i < count || (i > 0 && ran_out)) && record != nullptr) mark_list_past_end(*record);
  return false;
}

// The cursor borrows both the list and the record, so `pairs` must outlive it. A marker the record
// lacks gives an empty span, from which the reads return their defaults.
PairCursor subclass_cursor(const SubclassPairs& pairs, std::string_view marker) {
  const std::vector<SubclassPair>* list = marker_pairs(pairs, marker);
  PairCursor cursor;
  cursor.record = &pairs;
  if (list != nullptr) cursor.pairs = std::span<const SubclassPair>(*list);
  return cursor;
}

// A result of 0 may be a stored zero, a malformed text or a missing pair; only the last sets
// ran_out.
int32_t next_code_i32(PairCursor& cursor, int32_t code) {
  const SubclassPair* pair = cursor.next_with_code(code);
  return pair ? parse_pair_i32(pair->text).value_or(0) : 0;
}

double next_code_f64(PairCursor& cursor, int32_t code) {
  const SubclassPair* pair = cursor.next_with_code(code);
  return pair ? parse_pair_f64(pair->text).value_or(0.0) : 0.0;
}

int64_t next_code160_i64(PairCursor& cursor) {
  const SubclassPair* pair = cursor.next_with_code(160);
  return pair ? parse_pair_i64(pair->text).value_or(0) : 0;
}

std::string next_code_text(PairCursor& cursor, int32_t code) {
  const SubclassPair* pair = cursor.next_with_code(code);
  return pair ? pair->text : std::string();
}

Handle next_code_handle(PairCursor& cursor, int32_t code) {
  const SubclassPair* pair = cursor.next_with_code(code);
  return pair ? parse_handle_hex(pair->text) : 0;
}

// The components are three searches in turn, for code 10 the groups 10, 20 and 30. If the 30 is
// absent, the last search takes the next 30 further on or uses up the cursor.
Vector3 next_code_point(PairCursor& cursor, int32_t code) {
  Vector3 point;
  point.x = next_code_f64(cursor, code);
  point.y = next_code_f64(cursor, code + 10);
  point.z = next_code_f64(cursor, code + 20);
  return point;
}

// The pair that ends the run stays unread, and an empty run neither moves the cursor nor sets
// ran_out.
std::vector<std::string> collect_run_texts(PairCursor& cursor, int32_t code) {
  std::vector<std::string> texts;
  while (cursor.code_at(code)) texts.push_back(cursor.pairs[cursor.position++].text);
  return texts;
}

std::vector<Handle> collect_run_handles(PairCursor& cursor, int32_t code) {
  std::vector<Handle> handles;
  while (cursor.code_at(code)) handles.push_back(parse_handle_hex(cursor.pairs[cursor.position++].text));
  return handles;
}

std::vector<int32_t> collect_parsed_i32_list(std::span<const std::string_view> texts) {
  std::vector<int32_t> values;
  values.reserve(texts.size());
  for (const std::string_view text : texts) values.push_back(parse_pair_i32(text).value_or(0));
  return values;
}

// The count is only what the file claims; loops bound it with entry_left and reservations with
// reserve_for.
uint32_t next_count(PairCursor& cursor) {
  const SubclassPair* pair = cursor.next_with_code(90);
  if (pair == nullptr) return 0;
  return pair_list_count(parse_pair_i32(pair->text).value_or(0));
}

namespace {

enum class TypedKind : uint8_t { Handle, Text, Int16, Int32, Double, Byte, None };

// The handle test has to come first because 5 also lies in the text range 0 to 9. Codes in no
// range, such as 10, give None.
TypedKind typed_kind_of(int16_t d) {
  if (d < 0 || d == 5 || d == 105 || (d >= 320 && d <= 329) || (d >= 390 && d <= 399))
    return TypedKind::Handle;
  if ((d >= 0 && d <= 9) || (d >= 100 && d <= 102) || (d >= 300 && d <= 309) || (d >= 410 && d <= 419) ||
      (d >= 430 && d <= 439) || (d >= 470 && d <= 479) || d == 999 || (d >= 1000 && d <= 1009))
    return TypedKind::Text;
  if (d == 1070) return TypedKind::Int16;
  if (d == 1071) return TypedKind::Int32;
  if ((d >= 38 && d <= 59) || (d >= 140 && d <= 149) || (d >= 460 && d <= 469) || (d >= 1040 && d <= 1042))
    return TypedKind::Double;
  if ((d >= 60 && d <= 79) || (d >= 170 && d <= 179) || (d >= 270 && d <= 279) || (d >= 370 && d <= 389) ||
      (d >= 400 && d <= 409))
    return TypedKind::Int16;
  if ((d >= 80 && d <= 99) || (d >= 420 && d <= 429) || (d >= 440 && d <= 459)) return TypedKind::Int32;
  if (d >= 280 && d <= 289) return TypedKind::Byte;
  return TypedKind::None;
}

}  // namespace

dxf_assoc::AssocValue read_typed_value(PairCursor& cursor) {
  dxf_assoc::AssocValue result;
  if (cursor.at_end()) return result;  // code 0: an empty text
  const SubclassPair& here = cursor.pairs[cursor.position];
  int16_t d = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(here.code)));
  // A 70 may be a selector that names the code of the pair after it. 70/"40" before 40/"2.5" gives
  // the double 2.5 under code 40; 70/"3" before a pair of code 1 does not match, so the 70 itself
  // is read as the 16-bit value 3.
  if (here.code == 70 && cursor.position + 1 < cursor.pairs.size()) {
    const std::optional<int32_t> selector = parse_pair_i32(here.text);
    const auto following =
        static_cast<uint16_t>(static_cast<uint32_t>(cursor.pairs[cursor.position + 1].code));
    // The range check comes before the cast, so that a selector such as 65576 cannot wrap to 40
    // and match.
    if (selector && *selector >= INT16_MIN && *selector <= INT16_MAX &&
        static_cast<uint16_t>(*selector) == following) {
      ++cursor.position;
      d = static_cast<int16_t>(*selector);
    }
  }
  // The code is kept as its unsigned 16 bits, so -1 is stored as 65535.
  result.code = static_cast<uint16_t>(d);
  switch (typed_kind_of(d)) {
    case TypedKind::Handle:
      result.value = next_code_handle(cursor, d);
      break;
    case TypedKind::Text:
      result.value = next_code_text(cursor, d);
      break;
    case TypedKind::Int16:
      result.value = static_cast<int16_t>(next_code_i32(cursor, d));
      break;
    case TypedKind::Int32:
      result.value = next_code_i32(cursor, d);
      break;
    case TypedKind::Double:
      result.value = next_code_f64(cursor, d);
      break;
    case TypedKind::Byte:
      result.value = static_cast<uint8_t>(next_code_i32(cursor, d));
      break;
    case TypedKind::None:
      // Nothing is consumed for such a code; the cursor still stands on its pair, past the
      // selector if there was one.
      result.value = std::monostate{};
      break;
  }
  return result;
}

}  // namespace korvidan
