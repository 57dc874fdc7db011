#pragma once

// ACIS model lines as DXF stores them in the groups of solids, regions, bodies and surfaces: each
// printable character c is written as 159 - c, and a caret escape may carry an extra blank.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "korvidan/io/dxf/reader/section_reader/grouped_values.h"

namespace korvidan {

// Decodes one stored line: bytes taken as ISO 8859-1, the blank of a caret, blank and 0x40-0x5F
// sequence dropped, then map_sat_characters. Never fails.
std::string decode_sat_line(std::span<const uint8_t> bytes);

// Every character 33-126 becomes 159 minus its code; all others stay. Applying it twice gives back
// the input.
std::string map_sat_characters(std::string_view text);

// Adds one group of a modeler's SAT text to `joined`, in which every line ends with a line feed: a
// group 1 holds a line, a group 3 continues the line before it (a line longer than one group holds
// is stored as a 1 and its 3 groups), so the cut between them is no line end.
void append_sat_group(std::string& joined, int32_t code, std::string_view text);

// The SAT text of a modeler's groups under one marker: its code-1 and code-3 texts in file order,
// joined by append_sat_group as the 3DSOLID reader joins them; decoded when `encoded` (data
// version 1); cut before the end-of-data line (normalize_sat_text).
std::string sat_text_of_groups(const SubclassPairs& pairs, std::string_view marker, bool encoded);

// The first four (six) connections of a list, in order; slots beyond the list stay default (an
// empty name and id 0).
template <class Connection>
std::array<Connection, 4> connections4_from_list(std::span<const Connection> list) {
  std::array<Connection, 4> slots{};
  for (std::size_t i = 0; i < slots.size() && i < list.size(); ++i) slots[i] = list[i];
  return slots;
}

template <class Connection>
std::array<Connection, 6> connections6_from_list(std::span<const Connection> list) {
  std::array<Connection, 6> slots{};
  for (std::size_t i = 0; i < slots.size() && i < list.size(); ++i) slots[i] = list[i];
  return slots;
}

}  // namespace korvidan
