// 3DSOLID, BODY and REGION records: the ACIS model as SAT text in 1 groups, one line a group (a
// longer line continued in 3 groups), with the characters of version-1 data encoded.
#include <optional>
#include <span>

#include "korvidan/acis/sat_writer.h"
#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/sat_text.h"

namespace korvidan {

using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

namespace {

// The groups that both readers below share; each moves out what its entity keeps.
struct ModelerGroups {
  EntityCommon common;
  std::string text_2;
  std::string sat_text;
  std::optional<Handle> history;  // 350: a 3DSOLID's history object
};

// Collects one record. The text groups are only joined while reading, then decoded and normalized
// once the record has ended.
Result<ModelerGroups> read_modeler_groups(DxfCodeReader& reader) {
  ModelerGroups groups;
  std::string joined;
  // Holds when the record has no 70 group, so its text is then decoded as version 1.
  int16_t version = 1;
  Result<void> read = read_entity_groups(reader, groups.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 1:
      case 3:
        append_sat_group(joined, pair.code, pair.value);
        return true;
      case 2:
        groups.text_2 = std::string(pair.value);
        return true;
      case 70:
        if (const std::optional<int16_t> v = pair.int16_value()) version = *v;
        return true;
      case 350:
        // A zero handle refers to no object, so history stays empty instead of holding 0.
        if (const std::optional<Handle> h = pair.handle_value(); h && *h != 0) groups.history = *h;
        return true;
      default:
        return take_style_group(reader, pair, groups.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // Decoding waits for the end of the record, since a 70 group is honoured even when it comes
  // after the text.
  if (version == 1 && !joined.empty()) {
    // The bytes point into joined itself, which must stay unchanged until decode_sat_line has
    // returned.
    const auto* bytes = reinterpret_cast<const uint8_t*>(joined.data());
    joined = decode_sat_line(std::span<const uint8_t>(bytes, joined.size()));
  }
  groups.sat_text = normalize_sat_text(joined);
  return groups;
}

}  // namespace

// A 350 group is read here as well, but its handle is not carried over to the result.
Result<Solid3D> read_modeler_body(DxfCodeReader& reader) {
  Result<ModelerGroups> groups = read_modeler_groups(reader);
  if (!groups) return std::unexpected(std::move(groups.error()));
  Solid3D body;
  body.common = std::move(groups->common);
  body.guid = std::move(groups->text_2);
  body.acis.sat_text = std::move(groups->sat_text);
  return body;
}

// Differs from read_modeler_body only in keeping the history handle, which stays empty if the
// record gave none.
Result<Solid3D> read_solid3d(DxfCodeReader& reader) {
  Result<ModelerGroups> groups = read_modeler_groups(reader);
  if (!groups) return std::unexpected(std::move(groups.error()));
  Solid3D solid;
  solid.common = std::move(groups->common);
  solid.guid = std::move(groups->text_2);
  solid.history_handle = groups->history;
  solid.acis.sat_text = std::move(groups->sat_text);
  return solid;
}

}  // namespace korvidan
