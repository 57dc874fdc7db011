#pragma once

// The values of one OBJECTS record kept by subclass marker (the value of the latest group 100) and
// group code, for readers that read a whole record first and pick their fields afterwards.
//
// GroupedValues hands each value out once: a read takes the earliest value still held under its
// key, so reading a key twice gives the first and then the second value the file wrote (records
// that repeat a subclass are read that way). SubclassPairs keeps every pair in place, in file order
// per marker, and is read by position.
//
// Number reads take the text with white space trimmed at both ends, as the code reader parses every
// pair: text DXF writers right-align integers ("   688"). Texts are handed out as they were read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan {

class GroupedValues {
  struct Queue {
    std::vector<std::string> values;
    std::size_t next = 0;  // the earliest value not yet taken
  };
  using Codes = KeyedHashMap<int32_t, Queue>;

 public:
  // The values of one marker. A reader that stores many values under one marker finds its slot
  // once, when the marker changes, and stores through it: a marker can be long, and hashing it
  // again for every value made a record's cost its length times its number of values. A slot
  // stays valid as long as the GroupedValues (markers are never removed, and the map keeps its
  // elements in place).
  class Slot {
   public:
    // Appends the value to the back of the queue (the slot's marker, code).
    void insert(int32_t code, std::string value) { (*codes_)[code].values.push_back(std::move(value)); }

   private:
    friend class GroupedValues;
    explicit Slot(Codes& codes) : codes_(&codes) {}
    Codes* codes_;
  };

  // The slot of the marker, added empty when the marker has none.
  Slot slot(std::string_view marker);

  // Appends the value to the back of the queue (marker, code).
  void group_insert(std::string_view marker, int32_t code, std::string value) {
    slot(marker).insert(code, std::move(value));
  }

  // True when the queue (marker, code) holds a value; takes nothing.
  bool group_has_value(std::string_view marker, int32_t code) const;

  // Each of these takes the earliest value of (marker, code); a missing value gives the empty text,
  // 0 or 0.0, and so does a number text that does not parse (after trimming).
  std::string group_text(std::string_view marker, int32_t code);
  double group_f64(std::string_view marker, int32_t code);
  int16_t group_i16(std::string_view marker, int32_t code);
  int32_t group_i32(std::string_view marker, int32_t code);
  int64_t group_i64(std::string_view marker, int32_t code);
  // A hexadecimal handle text (parse_handle_hex); 0 when it is none.
  Handle group_handle(std::string_view marker, int32_t code);
  // X from code, Y from code + 10 (and Z from code + 20), each taken as by group_f64.
  Vector2 group_point2(std::string_view marker, int32_t code);
  Vector3 group_point3(std::string_view marker, int32_t code);

  // Removes the marker's whole code-310 queue and returns its remaining texts in order, undecoded.
  std::vector<std::string> group_binary(std::string_view marker);

  // Whether entry `i` of a list whose count claims `count` entries is read: below the count, while
  // `held` (the record still holds a value of the entry). A list that its values end before its
  // count marks the record (lists_past_end), which the read notes (list_past_end_note).
  bool entry_left(int64_t i, int64_t count, bool held) {
    if (i >= count) return false;
    if (!held) lists_past_end_ = true;
    return held;
  }
  bool lists_past_end() const { return lists_past_end_; }

 private:
  // The earliest value of the key, moved out; none when there is none.
  std::optional<std::string> take(std::string_view marker, int32_t code);

  std::unordered_map<std::string, Codes, KeyedHash, std::equal_to<>> markers_;
  bool lists_past_end_ = false;
};

// What the grouped-record loop keeps besides the values.
struct GroupedRecordHeader {
  Handle handle = 0;                           // the first group 5 with a non-zero handle
  std::optional<Handle> owner;                 // the first 330 outside a 102 group, even when it reads as 0
  std::vector<Handle> reactors;                // the 330s inside "{ACAD_REACTORS"
  std::optional<Handle> extension_dictionary;  // the last 360 inside "{ACAD_XDICTIONARY"
};

// A reader's own pairs, offered before the general storing step: true when it consumed the pair
// (with whatever pairs follow it), false to let the loop store it; an Error stops the loop.
using GroupedPairHook = std::function<Result<bool>(DxfCodeReader& reader, const CodePair& pair)>;

// Reads the rest of one object record (the reader stands behind its group 0) into `values`, up to
// the next group 0, which is given back, or the end of the input. Groups 100 and 102 set the marker
// and the open 102 group and are not stored; 5, 330 and 360 fill the header as it says (any later
// one is stored); every other pair is stored under the marker in effect, the empty marker before the
// first group 100. An error of the code reader or of the hook is returned.
[[nodiscard]] Result<GroupedRecordHeader> read_grouped_record(DxfCodeReader& reader, GroupedValues& values,
                                                              const GroupedPairHook& hook = {});

// One pair of SubclassPairs.
struct SubclassPair {
  int32_t code = 0;
  std::string text;  // as read, not trimmed
};

// The pairs of one record by subclass marker (compared byte for byte; the empty marker before the
// first group 100), in file order, with the record's extension dictionary and reactors. The reader
// that fills it appends; nothing here removes a pair.
struct SubclassPairs {
  std::optional<Handle> extension_dictionary;
  std::vector<Handle> reactors;
  std::unordered_map<std::string, std::vector<SubclassPair>, KeyedHash, std::equal_to<>> by_marker;
  // Set by a reader one of whose lists claims, by the count the record writes for it, more entries
  // than the record's pairs hold; the read notes it (list_past_end_note). The readers take the pairs
  // as they stand and leave only this mark, hence mutable.
  mutable bool lists_past_end = false;

  void append(std::string_view marker, int32_t code, std::string text) {
    pairs_of(marker).push_back(SubclassPair{code, std::move(text)});
  }
  // The marker's list, added empty when the marker has none. A reader that appends many pairs under
  // one marker looks its list up once, when the marker changes (the map keeps its elements in place,
  // so the reference stays valid while the map lives).
  std::vector<SubclassPair>& pairs_of(std::string_view marker);

  // The texts of the marker's pairs of `code`, in file order; views of the stored texts.
  std::vector<std::string_view> group_values(std::string_view marker, int32_t code) const;
  // Value n (from 0) of group_values, trimmed and parsed; 0 when missing or not a number.
  double group_nth_f64(std::string_view marker, int32_t code, uint64_t n) const;
  int32_t group_nth_i32(std::string_view marker, int32_t code, uint64_t n) const;
  Handle group_nth_handle(std::string_view marker, int32_t code, uint64_t n) const;
  // A copy of the marker's first code-1 text, untrimmed; empty when there is none.
  std::string group_first_text(std::string_view marker) const;
  // group_nth_f64 with index 0 of code, code + 10 and code + 20.
  Vector3 group_first_point3(std::string_view marker, int32_t code) const;

 private:
  std::optional<std::string_view> nth_value(std::string_view marker, int32_t code, uint64_t n) const;
};

// The note of a record (its object name and handle) one of whose counted lists claims more entries
// than the record's groups hold: the list keeps the entries they hold, as a DWG read keeps those its
// streams hold, and the read says so.
std::string list_past_end_note(std::string_view name, Handle handle);

// Number texts as the grouped reads take them: white space trimmed at both ends, then a decimal real
// (optional sign, digits with optional fraction and exponent, or inf, infinity, nan in any case) or a
// decimal integer (optional sign and digits) in the type's range. None for anything else.
std::optional<double> grouped_f64_of(std::string_view text);
std::optional<int64_t> grouped_i64_of(std::string_view text);

}  // namespace korvidan
