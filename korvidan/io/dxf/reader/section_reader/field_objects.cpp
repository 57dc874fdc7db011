// FIELD and FIELDLIST objects.
//
// A FIELD record is read in two steps: its groups are collected first, then parsed front to back
// with a cursor, because the meaning of a group depends on where it stands (group 93 is a value's
// flags in one place and the count of data sets in another; 300 is the error message before the
// value and the value's format inside it).
#include "korvidan/io/dxf/reader/section_reader/field_objects.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/extended_objects.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {
namespace {

using FieldRecordPairs = std::vector<std::pair<int32_t, std::string>>;

// Text DXF writers right-align integers, so every number is read after trimming white space.

// A count: an optional "+" and decimal digits that fit 64 bits; 0 for anything else.
uint64_t field_record_count(std::string_view text) {
  text = trim_whitespace(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

// An i32: an optional sign and decimal digits in range; 0 for anything else.
int32_t field_record_i32(std::string_view text) {
  const std::optional<int64_t> value = parse_decimal_i64(trim_whitespace(text));
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
    return 0;
  return static_cast<int32_t>(*value);
}

// The parse of a collected list: searches move the cursor past every element they look at, so a
// failed search leaves it at the end and every later search fails too.
class FieldRecordCursor {
 public:
  explicit FieldRecordCursor(const FieldRecordPairs& pairs) : pairs_(pairs) {}

  const std::string* search(int32_t code) {
    while (position_ < pairs_.size()) {
      const auto& pair = pairs_[position_++];
      if (pair.first == code) return &pair.second;
    }
    return nullptr;
  }

  // The element at the cursor when it has `code` (the cursor moves past it); none otherwise.
  const std::string* take(int32_t code) {
    if (position_ < pairs_.size() && pairs_[position_].first == code) return &pairs_[position_++].second;
    return nullptr;
  }

  dxf_objects::FieldValue value(DwgVersion version) {
    return read_field_value(pairs_, pairs_.size(), position_, version);
  }

  // A value whose groups all lie before `end`.
  dxf_objects::FieldValue value_before(std::size_t end, DwgVersion version) {
    return read_field_value(pairs_, end, position_, version);
  }

  // Whether the element `ahead` places past the cursor has `code`.
  bool at(int32_t code, std::size_t ahead = 0) const {
    return ahead < pairs_.size() - position_ && pairs_[position_ + ahead].first == code;
  }

  // The place of the first element from the cursor on with either code; the list's size when none.
  std::size_t next_of(int32_t first, int32_t second) const {
    for (std::size_t i = position_; i < pairs_.size(); ++i) {
      if (pairs_[i].first == first || pairs_[i].first == second) return i;
    }
    return pairs_.size();
  }

  // Moves the cursor to the first element with either code; it stays where it is when none follows.
  bool seek(int32_t first, int32_t second) {
    const std::size_t found = next_of(first, second);
    if (found == pairs_.size()) return false;
    position_ = found;
    return true;
  }

  std::size_t position() const { return position_; }
  void set_position(std::size_t position) { position_ = position; }

 private:
  const FieldRecordPairs& pairs_;
  std::size_t position_ = 0;
};

// After the count group: up to `count` handles of groups `code` that follow it directly. Each is a
// group the record holds, so the list grows no faster than the record.
void take_field_record_handles(FieldRecordCursor& cursor, uint64_t count, int32_t code,
                               std::vector<Handle>& handles) {
  while (handles.size() < count) {
    const std::string* text = cursor.take(code);
    if (text == nullptr) break;
    handles.push_back(parse_handle_hex(*text));
  }
}

// The groups after the error message as saved files write them: the data sets, the field's value
// under its key 7, then the format string 301 and its length 98. A value ends where the next key
// starts, so a damaged value never takes the groups of the next one; the "ACVALUE_END" 304 that
// closes each value is passed over.
void parse_saved_field_tail(FieldRecordCursor& cursor, DwgVersion version, dxf_objects::FieldRecord& field) {
  if (const std::string* text = cursor.take(93)) {
    const uint64_t limit = field_record_count(*text);
    while (field.data_sets.size() < limit && cursor.seek(6, 7) && cursor.at(6)) {
      dxf_objects::FieldDataSet set;
      set.key = *cursor.take(6);
      set.value = cursor.value_before(cursor.next_of(6, 7), version);
      field.data_sets.push_back(std::move(set));
    }
  }
  if (cursor.seek(7, 301) && cursor.take(7) != nullptr) {
    field.value = cursor.value_before(cursor.next_of(301, 98), version);
  }
  if (!cursor.seek(301, 98)) return;
  if (const std::string* text = cursor.take(301)) field.format_string = *text;
  if (const std::string* text = cursor.take(98)) field.format_string_length = field_record_i32(*text);
}

dxf_objects::FieldRecord parse_field_record(const FieldRecordPairs& pairs, DwgVersion version) {
  dxf_objects::FieldRecord field;
  FieldRecordCursor cursor(pairs);

  if (const std::string* text = cursor.search(1)) field.evaluator_id = *text;
  for (;;) {
    const std::string* text = cursor.take(2);
    if (text == nullptr) text = cursor.take(3);
    if (text == nullptr) break;
    field.field_code += *text;
  }
  if (version < DwgVersion::AC1021) {  // Unknown counts as older
    if (const std::string* text = cursor.take(4)) field.format = *text;
  }

  const std::string* children = cursor.search(90);
  take_field_record_handles(cursor, children ? field_record_count(*children) : 0, 360, field.child_fields);
  const std::string* objects = cursor.search(97);
  take_field_record_handles(cursor, objects ? field_record_count(*objects) : 0, 331, field.objects);

  for (const auto& [code, target] :
       {std::pair{91, &field.evaluation_option_flags}, std::pair{92, &field.filing_option_flags},
        std::pair{94, &field.field_state_flags}, std::pair{95, &field.evaluation_status},
        std::pair{96, &field.evaluation_error_code}}) {
    if (const std::string* text = cursor.search(code)) *target = field_record_i32(*text);
  }
  if (const std::string* text = cursor.search(300)) field.evaluation_error_message = *text;

  // Saved files write the data sets first (their count 93, each a key 6 and a value) and then the
  // field's own value under the key 7 "ACFD_FIELD_VALUE". A value of its own starts with its type
  // (90), or from AC1021 on with its flags (93) and then the type, so a 93 followed by a key, or a
  // key right at the cursor, can only be that layout.
  if (cursor.at(7) || (cursor.at(93) && (cursor.at(6, 1) || cursor.at(7, 1)))) {
    parse_saved_field_tail(cursor, version, field);
    return field;
  }

  field.value = cursor.value(version);

  if (const std::string* text = cursor.take(93)) {
    const uint64_t limit = field_record_count(*text);
    // A set is read only while the record holds one: a count beyond the sets written makes no empty
    // sets, and leaves the groups after the last set to be read.
    while (field.data_sets.size() < limit) {
      const std::size_t before = cursor.position();
      const std::string* key = cursor.search(6);
      if (key == nullptr) {
        cursor.set_position(before);
        break;
      }
      dxf_objects::FieldDataSet set;
      set.key = *key;
      set.value = cursor.value(version);
      field.data_sets.push_back(std::move(set));
    }
  }
  if (const std::string* text = cursor.take(301)) field.format_string = *text;
  if (const std::string* text = cursor.take(98)) field.format_string_length = field_record_i32(*text);
  return field;
}

}  // namespace

Result<Field> read_field_record(DxfCodeReader& reader, DwgVersion version) {
  Field field;
  FieldRecordPairs pairs;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    if (pair.code == 5) {
      if (field.handle == 0) field.handle = parse_handle_hex(pair.value);
    } else if (pair.code == 100) {
      continue;
    } else if (pair.code == 330 && field.owner == 0) {
      field.owner = parse_handle_hex(pair.value);
    } else {
      pairs.emplace_back(pair.code, std::string(pair.value));
    }
  }
  field.dxf.emplace(parse_field_record(pairs, version));
  return field;
}

FieldIndexEntry field_index_entry(const Field& field) {
  FieldIndexEntry entry;
  entry.handle = field.handle;
  if (field.dxf) entry.child_handles = field.dxf->child_fields;
  return entry;
}

Result<FieldList> read_field_list_record(DxfCodeReader& reader) {
  FieldList list;
  dwg_class::FieldListData& data = list.dxf_record.emplace(dwg_class::FieldListData{});
  uint64_t expected = 0;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 0:
        reader.push_back(pair);
        return list;
      case 5:
        if (list.handle == 0) list.handle = parse_handle_hex(pair.value);
        break;
      case 90:
        expected = field_record_count(pair.value);
        break;
      case 330:
        if (list.owner == 0) {
          list.owner = parse_handle_hex(pair.value);
        } else if (data.fields.size() < expected) {
          data.fields.push_back(parse_handle_hex(pair.value));
        }
        break;
      case 290:
        data.list_flag = field_record_i32(pair.value) != 0;
        break;
      default:
        break;
    }
  }
  return list;
}

}  // namespace korvidan
