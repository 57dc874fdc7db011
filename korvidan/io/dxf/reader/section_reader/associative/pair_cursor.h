#pragma once

// A forward position over the pairs of one subclass marker, with the reads that the associative
// readers share: skip to the next pair of a code and convert it, take a run of pairs, read a value
// typed by its group code. Nothing fails; a missing or malformed value gives its default.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader/subclass_pairs.h"
#include "korvidan/objects/assoc_records.h"

namespace korvidan {

struct PairCursor {
  std::span<const SubclassPair> pairs;
  std::size_t position = 0;               // never beyond pairs.size()
  const SubclassPairs* record = nullptr;  // the record the pairs belong to, which a cut list marks
  bool ran_out = false;  // a search for a pair found none left; the position is then at the end

  bool at_end() const { return position >= pairs.size(); }
  std::size_t pairs_left() const { return pairs.size() - position; }
  // The code of the pair at the position; none at the end.
  bool code_at(int32_t code) const { return !at_end() && pairs[position].code == code; }
  // The next pair with the code, consumed with every pair skipped before it; null when none is left
  // (the position then stays at the end, and ran_out is set).
  const SubclassPair* next_with_code(int32_t code);
  // Whether entry `i` of a list whose count claims `count` entries is read: below the count, while
  // pairs are left. A list that the pairs end before its count, or whose last entry ran out of them,
  // marks the record (SubclassPairs::lists_past_end), which the read notes.
  bool entry_left(uint32_t i, uint32_t count);
};

// Marks the record of `pairs` as holding a list cut short (SubclassPairs::lists_past_end).
inline void mark_list_past_end(const SubclassPairs& pairs) {
  pairs.lists_past_end = true;
}

PairCursor subclass_cursor(const SubclassPairs& pairs, std::string_view marker);

int32_t next_code_i32(PairCursor& cursor, int32_t code);
double next_code_f64(PairCursor& cursor, int32_t code);
int64_t next_code160_i64(PairCursor& cursor);
std::string next_code_text(PairCursor& cursor, int32_t code);
Handle next_code_handle(PairCursor& cursor, int32_t code);
Vector3 next_code_point(PairCursor& cursor, int32_t code);
// The pairs of the code that begin exactly at the position, up to the first pair of another code.
std::vector<std::string> collect_run_texts(PairCursor& cursor, int32_t code);
std::vector<Handle> collect_run_handles(PairCursor& cursor, int32_t code);
// One integer per text (trimmed, 0 when bad), in order.
std::vector<int32_t> collect_parsed_i32_list(std::span<const std::string_view> texts);
dxf_assoc::AssocValue read_typed_value(PairCursor& cursor);

// A count from the next 90 pair, 0 when below 1 (pair_list_count).
uint32_t next_count(PairCursor& cursor);
// Room to reserve for a list of `count` entries that each take at least one pair of the cursor.
inline std::size_t reserve_for(const PairCursor& cursor, uint32_t count) {
  return count < cursor.pairs_left() ? count : cursor.pairs_left();
}

}  // namespace korvidan
