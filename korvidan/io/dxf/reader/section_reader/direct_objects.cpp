#include "korvidan/io/dxf/reader/section_reader/direct_objects.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// The next pair of the record: none at its end, where a group 0 is given back to the reader.
Result<std::optional<CodePair>> next_record_pair(DxfCodeReader& reader) {
  Result<std::optional<CodePair>> next = reader.next_pair();
  if (next && *next && (*next)->code == 0) {
    reader.push_back(**next);
    return std::optional<CodePair>{};
  }
  return next;
}

// Replaces `field` with the handle of the text when the text is a good handle as it stands.
void take_handle(Handle& field, const CodePair& pair) {
  if (const std::optional<Handle> handle = parse_hex_digits(pair.value)) field = *handle;
}

// Follows the 102 groups of a record ("{ACAD_REACTORS" ... "}" and the like): the 330 groups inside
// one are reactors, not the owner.
class BraceGroups {
 public:
  void see(const CodePair& pair) {
    if (pair.code != 102) return;
    const std::string_view marker = trim_value_text(pair.value);
    if (marker.starts_with("{")) inside_ = true;
    if (marker == "}") inside_ = false;
  }
  bool inside() const { return inside_; }

 private:
  bool inside_ = false;
};

}  // namespace

Result<DictionaryVar> read_owner_flag_object(DxfCodeReader& reader) {
  DictionaryVar record;
  BraceGroups groups;
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return record;
    const CodePair& pair = **next;
    groups.see(pair);
    switch (pair.code) {
      case 1:
        record.value = std::string(pair.value);
        break;
      case 5:
        if (record.handle == 0) take_handle(record.handle, pair);
        break;
      case 330:
        if (!groups.inside() && record.owner_handle == 0) take_handle(record.owner_handle, pair);
        break;
      case 280:
        if (const std::optional<int16_t> schema = pair.int16_value()) record.schema = *schema;
        break;
      default:
        break;
    }
  }
}

Result<SortEntitiesTable> read_sort_ents_table_object(DxfCodeReader& reader, DwgVersion version) {
  SortEntitiesTable table;
  table.version = version;
  // The entity of the latest 331 that no sort handle has followed yet.
  Handle pending_entity = 0;
  bool entity_pending = false;
  // The owner is the first 330 outside the reactors and before the subclass marker, as with every
  // object; the 330 after the marker names the block record the table orders.
  BraceGroups groups;
  bool marker_seen = false;
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return table;
    const CodePair& pair = **next;
    table.pairs.emplace_back(pair.code, std::string(pair.value));
    groups.see(pair);
    if (pair.code == 100) marker_seen = true;
    if (pair.code == 330 && !marker_seen && !groups.inside() && table.owner == 0) take_handle(table.owner, pair);
    switch (pair.code) {
      case 331:
        if (const std::optional<Handle> entity = parse_hex_digits(pair.value)) {
          pending_entity = *entity;
          entity_pending = true;
        }
        break;
      case 5: {
        const std::optional<Handle> handle = parse_hex_digits(pair.value);
        if (!handle) break;
        if (table.handle == 0) {
          table.handle = *handle;
        } else if (entity_pending) {
          table.set_sort_handle(pending_entity, *handle);
          entity_pending = false;
        }
        break;
      }
      case 330:
        take_handle(table.block_owner, pair);
        break;
      default:
        break;
    }
  }
}

Result<UnknownObject> read_unknown_object(DxfCodeReader& reader) {
  UnknownObject record;
  std::vector<std::pair<int32_t, std::string>> pairs;
  BraceGroups groups;
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    groups.see(pair);
    // The first good 5 is the record's handle; a later one is data of the record (a handle list
    // written with 5) and stays among its pairs, so the record is never filed under the handle of
    // another object.
    if (pair.code == 5 && record.handle == 0) {
      take_handle(record.handle, pair);
    } else if (pair.code == 330 && record.owner == 0 && !groups.inside()) {
      take_handle(record.owner, pair);
    } else {
      pairs.emplace_back(pair.code, std::string(pair.value));
    }
  }
  if (!pairs.empty()) record.pairs = std::move(pairs);
  return record;
}

}  // namespace korvidan
