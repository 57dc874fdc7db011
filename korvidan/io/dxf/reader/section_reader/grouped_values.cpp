/*
 * Files a record's groups as text under subclass marker and code, and reads them back as numbers,
 * texts, points and handles. read_grouped_record puts the handle, owner, reactors and extension
 * dictionary in a header and stores the rest in GroupedValues, unless the caller's hook takes a
 * pair first. Reading from GroupedValues uses values up from the front, so callers must ask for
 * values of one code in file order. SubclassPairs instead keeps a list per marker and looks values
 * up by position, leaving them in place. The number getters of both turn missing or unreadable
 * text into zero.
 */
#include "korvidan/io/dxf/reader/section_reader/grouped_values.h"

#include <limits>
#include <utility>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

// Only builds the message. It says that the entries found are kept, so it suits callers that do
// keep them.
std::string list_past_end_note(std::string_view name, Handle handle) {
  std::string note = "Object ";
  note += name;
  note += ' ';
  note += format_handle_hex(handle);
  note += ": a list claims more entries than the record's groups hold; the entries they hold are kept";
  return note;
}

// Unreadable text gives no value instead of 0, which leaves the fallback to the caller.
std::optional<double> grouped_f64_of(std::string_view text) {
  return parse_decimal_double(trim_value_text(text));
}

std::optional<int64_t> grouped_i64_of(std::string_view text) {
  return parse_decimal_i64(trim_value_text(text));
}

namespace {

// Parses in 64 bits and checks the range before narrowing. For int16_t, "40000" gives 0, where a
// bare cast would give -25536.
template <class T>
T grouped_integer_in_range(const std::optional<std::string>& text) {
  if (!text) return 0;
  const std::optional<int64_t> value = grouped_i64_of(*text);
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) return 0;
  return static_cast<T>(*value);
}

}  // namespace

// Finds or creates the marker's entry. The slot writes into the entry inside markers_, so values
// inserted through it are seen by the take functions, and the store must outlive it.
GroupedValues::Slot GroupedValues::slot(std::string_view marker) {
  auto found = markers_.find(marker);
  if (found == markers_.end()) found = markers_.emplace(std::string(marker), Codes{}).first;
  return Slot(found->second);
}

// Tells whether a value is still waiting, not whether the code ever occurred: after both of two
// values have been taken, the answer is false.
bool GroupedValues::group_has_value(std::string_view marker, int32_t code) const {
  const auto found = markers_.find(marker);
  if (found == markers_.end()) return false;
  const auto queue = found->second.find(code);
  return queue != found->second.end() && queue->second.next < queue->second.values.size();
}

std::optional<std::string> GroupedValues::take(std::string_view marker, int32_t code) {
  const auto found = markers_.find(marker);
  if (found == markers_.end()) return std::nullopt;
  const auto queue = found->second.find(code);
  if (queue == found->second.end() || queue->second.next >= queue->second.values.size()) return std::nullopt;
  // Moves the text out and steps past it. With "1" and "2" under code 40, two calls give "1" and
  // "2", and a third gives none through the check above.
  return std::move(queue->second.values[queue->second.next++]);
}

std::string GroupedValues::group_text(std::string_view marker, int32_t code) {
  std::optional<std::string> text = take(marker, code);
  return text ? std::move(*text) : std::string();
}

double GroupedValues::group_f64(std::string_view marker, int32_t code) {
  const std::optional<std::string> text = take(marker, code);
  if (!text) return 0.0;
  return grouped_f64_of(*text).value_or(0.0);
}

int16_t GroupedValues::group_i16(std::string_view marker, int32_t code) {
  return grouped_integer_in_range<int16_t>(take(marker, code));
}

int32_t GroupedValues::group_i32(std::string_view marker, int32_t code) {
  return grouped_integer_in_range<int32_t>(take(marker, code));
}

int64_t GroupedValues::group_i64(std::string_view marker, int32_t code) {
  return grouped_integer_in_range<int64_t>(take(marker, code));
}

Handle GroupedValues::group_handle(std::string_view marker, int32_t code) {
  const std::optional<std::string> text = take(marker, code);
  return text ? parse_handle_hex(*text) : 0;
}

// Takes one value each from `code` and `code + 10`, so 10 reads 10 and 20. The queues are
// separate, so in a list of points each point must have both groups, or later Y values pair with
// the wrong X.
Vector2 GroupedValues::group_point2(std::string_view marker, int32_t code) {
  Vector2 point;
  point.x = group_f64(marker, code);
  point.y = group_f64(marker, code + 10);
  return point;
}

Vector3 GroupedValues::group_point3(std::string_view marker, int32_t code) {
  Vector3 point;
  point.x = group_f64(marker, code);
  point.y = group_f64(marker, code + 10);
  point.z = group_f64(marker, code + 20);
  return point;
}

// Takes all the 310 chunks not yet taken, in file order and still as text. The queue is then
// erased, so a second call returns an empty list.
std::vector<std::string> GroupedValues::group_binary(std::string_view marker) {
  std::vector<std::string> chunks;
  const auto found = markers_.find(marker);
  if (found == markers_.end()) return chunks;
  const auto queue = found->second.find(310);
  if (queue == found->second.end()) return chunks;
  std::vector<std::string>& values = queue->second.values;
  chunks.reserve(values.size() - queue->second.next);
  for (std::size_t i = queue->second.next; i < values.size(); ++i) chunks.push_back(std::move(values[i]));
  found->second.erase(queue);
  return chunks;
}

// Reads up to the next group 0, which is given back, or to the end of the input. Values already
// stored stay in `values` when a later read or the hook fails.
Result<GroupedRecordHeader> read_grouped_record(DxfCodeReader& reader, GroupedValues& values,
                                                const GroupedPairHook& hook) {
  GroupedRecordHeader header;
  std::string marker;
  std::optional<GroupedValues::Slot> slot;  // of `marker`, found at its first stored value
  std::string group_name;                   // of the latest 102 pair
  const auto group_open = [&] { return !group_name.empty() && group_name != "}"; };
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    // The header's claims are tested first. A second 5, a later 330 or a 360 in another group
    // matches none of them and goes on to the hook and the store as ordinary data.
    if (pair.code == 5 && header.handle == 0) {
      header.handle = parse_handle_hex(pair.value);
    } else if (pair.code == 100) {
      marker.assign(pair.value);
      // The slot belongs to the previous marker; if it were kept, the next values would be filed
      // under the wrong subclass.
      slot.reset();
    } else if (pair.code == 102) {
      group_name.assign(pair.value);
    } else if (pair.code == 330 && group_name == "{ACAD_REACTORS") {
      header.reactors.push_back(parse_handle_hex(pair.value));
    } else if (pair.code == 330 && !group_open() && !header.owner) {
      header.owner = parse_handle_hex(pair.value);
    } else if (pair.code == 360 && group_name == "{ACAD_XDICTIONARY") {
      header.extension_dictionary = parse_handle_hex(pair.value);
    } else {
      bool consumed = false;
      if (hook) {
        // The hook also gets the reader, so it can read further pairs itself. When it returns true
        // the pair is not stored.
        Result<bool> taken = hook(reader, pair);
        if (!taken) return std::unexpected(std::move(taken.error()));
        consumed = *taken;
      }
      if (!consumed) {
        // Looked up once per marker, at the first value to store. A subclass whose pairs were all
        // consumed by the hook adds no entry here.
        if (!slot) slot = values.slot(marker);
        slot->insert(pair.code, std::string(pair.value));
      }
    }
  }
  return header;
}

// Creates an empty list for a new marker, while the lookup functions below leave the map
// unchanged. The caller adds pairs through the returned reference.
std::vector<SubclassPair>& SubclassPairs::pairs_of(std::string_view marker) {
  auto found = by_marker.find(marker);
  if (found == by_marker.end())
    found = by_marker.emplace(std::string(marker), std::vector<SubclassPair>{}).first;
  return found->second;
}

// The views point into the stored pairs, so they are valid only while those pairs stay unchanged.
std::vector<std::string_view> SubclassPairs::group_values(std::string_view marker, int32_t code) const {
  std::vector<std::string_view> texts;
  const auto found = by_marker.find(marker);
  if (found == by_marker.end()) return texts;
  for (const SubclassPair& pair : found->second) {
    if (pair.code == code) texts.push_back(pair.text);
  }
  return texts;
}

// Counts from 0 among the pairs with this code only. For codes 10, 20, 10, asking for 10 with n =
// 1 gives the third pair. Each call scans from the start of the list.
std::optional<std::string_view> SubclassPairs::nth_value(std::string_view marker, int32_t code,
                                                         uint64_t n) const {
  const auto found = by_marker.find(marker);
  if (found == by_marker.end()) return std::nullopt;
  for (const SubclassPair& pair : found->second) {
    if (pair.code != code) continue;
    if (n == 0) return std::string_view(pair.text);
    --n;
  }
  return std::nullopt;
}

double SubclassPairs::group_nth_f64(std::string_view marker, int32_t code, uint64_t n) const {
  const std::optional<std::string_view> text = nth_value(marker, code, n);
  return text ? grouped_f64_of(*text).value_or(0.0) : 0.0;
}

int32_t SubclassPairs::group_nth_i32(std::string_view marker, int32_t code, uint64_t n) const {
  const std::optional<std::string_view> text = nth_value(marker, code, n);
  if (!text) return 0;
  const std::optional<int64_t> value = grouped_i64_of(*text);
  // A number outside 32 bits counts as unreadable: "3000000000" gives 0.
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
    return 0;
  return static_cast<int32_t>(*value);
}

Handle SubclassPairs::group_nth_handle(std::string_view marker, int32_t code, uint64_t n) const {
  const std::optional<std::string_view> text = nth_value(marker, code, n);
  return text ? parse_handle_hex(*text) : 0;
}

// The text is copied, so unlike the view from nth_value it doesn't depend on the stored pairs.
std::string SubclassPairs::group_first_text(std::string_view marker) const {
  const std::optional<std::string_view> text = nth_value(marker, 1, 0);
  return text ? std::string(*text) : std::string();
}

// Uses the first value of each of the three codes, with 0 for a missing one. Nothing is used up,
// so repeated calls return the same point.
Vector3 SubclassPairs::group_first_point3(std::string_view marker, int32_t code) const {
  Vector3 point;
  point.x = group_nth_f64(marker, code, 0);
  point.y = group_nth_f64(marker, code + 10, 0);
  point.z = group_nth_f64(marker, code + 20, 0);
  return point;
}

}  // namespace korvidan
