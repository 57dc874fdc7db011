#pragma once

// The groups that mean the same in every DXF record: handle, owner, linetype, true colour,
// transparency, material, visual styles, the reactor and extension-dictionary groups opened by group
// 102, and the extended data of registered applications (groups 1000-1071).
//
// A 102 group that is never closed ends at the next group 0, which is given back: a damaged
// group never swallows the records after it.

#include <cstdint>
#include <optional>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/extended_data.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The body of a "{ACAD_REACTORS" group: every readable 330 handle up to the closing 102 group
// (consumed, whatever its value), the next group 0 (given back) or the end of the stream.
[[nodiscard]] Result<std::vector<Handle>> read_reactor_handles(DxfCodeReader& reader);

// A record that keeps the reactors of every "{ACAD_REACTORS" group it holds: the group's handles
// join those of earlier groups in place (copying the list once per group would cost the square of
// the groups), counted in the reader's work.
void append_reactors(DxfCodeReader& reader, EntityCommon& common, std::vector<Handle>&& reactors);

// The body of a "{ACAD_XDICTIONARY" group: the last readable 360 handle, or none; it ends like
// read_reactor_handles.
[[nodiscard]] Result<std::optional<Handle>> read_xdictionary_handle(DxfCodeReader& reader);

// The body of an application's 102 group ("{APPNAME"): dropped up to and including the next 102
// group whose trimmed value is "}", or up to the next group 0 (given back) or the end of the stream.
[[nodiscard]] Result<void> skip_application_group(DxfCodeReader& reader);

// A run of extended-data groups as read: the applications in file order, and the first group after
// the run, which the caller gives back to the reader.
struct ExtendedDataRun {
  std::vector<ExtendedDataEntry> applications;
  std::optional<CodePair> following;
};

// Reads extended data from a group 1001 on. The run ends at the first group that is no extended-data
// value (codes outside 1000-1071 and the unused codes within) or at the end of the stream. Values
// that do not read as their kind are left out; a point is kept only when its Z group arrives.
[[nodiscard]] Result<ExtendedDataRun> read_extended_data(DxfCodeReader& reader);

// Applies one pair that a record's own reader did not handle to the record's common data. True when
// the code is one of the common codes (5, 6, 48, 60, 67, 102, 330, 347, 348, 420, 430, 440, 1001),
// even if the value was unusable; false otherwise (8, 62 and 370 are the callers' own). A material
// handle (347) also sets the material flags to 3, by handle, as a DWG record stores them. Nested
// reads of 102 groups and extended data fail only when the code reader fails.
[[nodiscard]] Result<bool> apply_common_entity_code(DxfCodeReader& reader, const CodePair& pair,
                                                    EntityCommon& common);

// The proxy graphics of an entity record: under its subclass marker "AcDbEntity", the byte count (92,
// or 160 where the file writes it in 64 bits) and the bytes as hexadecimal chunks (310). The readers
// hand every pair of the record to take() before their own groups, since the record's own subclasses
// use those codes for other things, and call apply() once the record has ended.
class ProxyGraphicsGroups {
 public:
  // Notes a subclass marker (100), which it leaves to the caller; takes 92, 160 and 310 under
  // "AcDbEntity" and says so.
  bool take(const CodePair& pair);
  // When the record gave a count or bytes: the bytes become its graphics bytes, cut to the count (a
  // count left out or below 1 counts 0, so bytes without a count give an empty list).
  void apply(EntityCommon& common);

 private:
  bool under_entity_ = false;
  bool given_ = false;
  uint64_t count_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace korvidan
