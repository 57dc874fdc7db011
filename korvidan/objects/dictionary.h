#pragma once

// Dictionary objects: the named-object dictionary and the dictionaries below it map entry names to
// the handles of the objects they hold.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/support/error.h"

namespace korvidan {

struct DictionaryEntry {
  std::string name;
  Handle handle = 0;
  friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

// The first entry whose name equals `name` ignoring ASCII case, or none.
std::optional<Handle> find_dictionary_entry(const std::vector<DictionaryEntry>& entries,
                                            std::string_view name);

struct Dictionary {
  std::optional<Handle> spare_handle;
  std::vector<DictionaryEntry> entries;  // file order (DXF 3 with the following 350 or 360)
  // Names of the entries that came with a hard-owner reference (DXF 360); no two are equal ignoring
  // ASCII case.
  std::vector<std::string> hard_owned_names;
  std::vector<Handle> spare_handles1;
  std::vector<Handle> spare_handles2;
  Handle handle = 0;        // DXF 5
  Handle owner = 0;         // DXF 330
  int16_t cloning = 1;      // duplicate-record cloning flag (DXF 281)
  bool hard_owner = false;  // DXF 280 non-zero

  // Handle of the first entry named `name` (ASCII case ignored), or none.
  std::optional<Handle> entry(std::string_view name) const { return find_dictionary_entry(entries, name); }

  // Removes every hard-owned name equal to `name` ignoring ASCII case (the others keep their order),
  // then appends `name` when `add` is set.
  void mark_hard_owned(std::string_view name, bool add);
  // The same as mark_hard_owned(name, true) for each of `names` in order, in time linear in the
  // names: each name is kept once, where and as it was entered last.
  void mark_all_hard_owned(std::vector<std::string> names);

  friend bool operator==(const Dictionary&, const Dictionary&) = default;
};

struct DictionaryWithDefault {
  std::vector<DictionaryEntry> entries;
  Handle handle = 0;
  Handle owner = 0;
  Handle default_handle = 0;  // the default entry (DXF 340)
  int16_t cloning = 1;
  bool hard_owner = false;

  std::optional<Handle> entry(std::string_view name) const { return find_dictionary_entry(entries, name); }

  friend bool operator==(const DictionaryWithDefault&, const DictionaryWithDefault&) = default;
};

struct PlaceHolder {
  Handle handle = 0;
  Handle owner = 0;

  friend bool operator==(const PlaceHolder&, const PlaceHolder&) = default;
};

// True when the two texts are equal with ASCII letters compared without regard to case; every other
// byte compares exactly, and texts of different lengths are never equal.
bool ascii_iequal(std::string_view a, std::string_view b);

}  // namespace korvidan
