// Records of a name no reader knows. Nothing of them is lost: the common groups go to the common
// data, every other group is kept with its code and its value text, in file order.
#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"

namespace korvidan {

Result<UnknownEntity> read_unknown_entity(DxfCodeReader& reader, std::string_view name) {
  UnknownEntity entity{std::string(name)};
  TextGroups kept;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    // Only the first 330 is the owner: records of unknown kinds use later 330 groups for handles of
    // their own (a hatch's boundary objects), which must neither move the record to another owner nor
    // be lost.
    if (pair.code == 330 && entity.common.owner != 0) {
      kept.push_back(pair.code, pair.value);
      continue;
    }
    // The layer, colour and line weight are no common groups here: they stay among the kept ones.
    Result<bool> taken = apply_common_entity_code(reader, pair, entity.common);
    if (!taken) return std::unexpected(std::move(taken.error()));
    if (!*taken) kept.push_back(pair.code, pair.value);
  }
  if (!kept.empty()) {
    kept.shrink_to_fit();
    entity.groups = std::move(kept);
  }
  return entity;
}

}  // namespace korvidan
