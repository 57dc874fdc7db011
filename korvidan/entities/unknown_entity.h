#pragma once

// UNKNOWN: an entity of a type the library does not model, kept with its raw data (DWG) or its
// groups (DXF).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/name.h"

namespace korvidan {

// One DXF group kept as read: its code and its value text.
struct TextGroup {
  int32_t code = 0;
  std::string value;

  friend bool operator==(const TextGroup&, const TextGroup&) = default;
};

// The groups of one record as read, held compactly: every value text back to back in one string
// and a code and an end offset per group, so a record of many groups costs two allocations instead
// of one per group and per long value. Iteration yields {code, value} in file order.
class TextGroups {
 public:
  struct Group {
    int32_t code = 0;
    std::string_view value;  // valid while the TextGroups lives and is not changed

    friend bool operator==(const Group&, const Group&) = default;
  };

  class Iterator {
   public:
    using value_type = Group;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const TextGroups* groups, std::size_t index) : groups_(groups), index_(index) {}
    Group operator*() const { return (*groups_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    const TextGroups* groups_ = nullptr;
    std::size_t index_ = 0;
  };

  TextGroups() = default;
  TextGroups(std::initializer_list<TextGroup> groups);

  void push_back(int32_t code, std::string_view value);
  // Gives back the spare capacity of the two buffers once a record is complete.
  void shrink_to_fit();

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Group operator[](std::size_t index) const;
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, entries_.size()}; }

  friend bool operator==(const TextGroups&, const TextGroups&) = default;
  friend bool operator==(const TextGroups& groups, const std::vector<TextGroup>& list);

 private:
  struct Entry {
    int32_t code = 0;
    std::size_t end = 0;  // one past the value's last byte in text_

    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::string text_;
  std::vector<Entry> entries_;
};

struct UnknownEntity {
  EntityCommon common;
  // The type name as found: the DXF type name, or the DXF name of the DWG record's class (one text
  // shared by the records of the class), or "DWG_TYPE_" and the type number when the record has no
  // named class.
  Name class_name;
  std::optional<std::vector<uint8_t>> raw_data;  // DWG: the record's whole data stream
  std::optional<TextGroups> groups;              // DXF: the groups no common code took
  uint64_t stream_value = 0;
  int16_t dwg_type = 0;
  uint8_t dwg_version = 255;  // 255: the record came from DXF

  explicit UnknownEntity(Name class_name);
};

}  // namespace korvidan
