// The annotative phase (text and dimension styles marked from their "AcadAnnotative" extended
// data), the extended-data phase (entities' raw blocks decoded into application groups, on the
// pool) and the ACIS-order phase (the modeler entities whose ACIS data lies in the data store).

#include <algorithm>
#include <unordered_map>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/io/dwg/dwg_document_builder/builder_state.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/work_pool.h"

namespace korvidan {

namespace {

// Walks the items of one extended-data block without decoding them. Whether the walk reached the
// block's end exactly, and the value of the last integer item of code 70, if any.
struct AnnotativeWalk {
  bool complete = false;
  std::optional<int16_t> last_flag;
};

AnnotativeWalk walk_items(const std::vector<uint8_t>& bytes, bool r2007_plus) {
  AnnotativeWalk walk;
  const uint64_t length = bytes.size();
  uint64_t at = 0;
  while (at < length) {
    const uint8_t code = bytes[at];
    const uint64_t left = length - at;  // the code byte included
    uint64_t item = 0;
    switch (code) {
      case 0:
        if (r2007_plus) {
          if (left < 3) return walk;
          item = 3 + 2 * (static_cast<uint64_t>(bytes[at + 1]) | static_cast<uint64_t>(bytes[at + 2]) << 8);
        } else {
          if (left < 2) return walk;
          item = 4 + static_cast<uint64_t>(bytes[at + 1]);
        }
        break;
      case 2:
        item = 2;
        break;
      case 3:
      case 5:
      case 40:
      case 41:
      case 42:
        item = 9;
        break;
      case 4:
        if (left < 2) return walk;
        item = 2 + static_cast<uint64_t>(bytes[at + 1]);
        break;
      case 10:
      case 11:
      case 12:
      case 13:
        item = 25;
        break;
      case 70:
        item = 3;
        break;
      case 71:
        item = 5;
        break;
      default:
        return walk;
    }
    if (item > left) return walk;
    if (code == 70) walk.last_flag = static_cast<int16_t>(bytes[at + 1] | bytes[at + 2] << 8);
    at += item;
  }
  walk.complete = true;
  return walk;
}

bool is_modeler_kind(EntityKind kind) {
  return kind == EntityKind::Solid3D || kind == EntityKind::Region || kind == EntityKind::Body ||
         kind == EntityKind::Surface;
}

bool r2007_plus(const BuildState& state) {
  return state.input.reader.format_class == DwgFormatClass::R2007 ||
         state.input.reader.format_class == DwgFormatClass::R2010Plus;
}

}  // namespace

void run_annotative(BuildState& state) {
  Document& doc = state.document;
  if (const AppId* app = doc.app_ids.get("AcadAnnotative")) {
    const Handle annotative_app = app->handle;
    KeyedHashMap<Handle, bool> marks;
    for (const auto& [handle, blocks] : doc.raw_extended_data_index) {
      const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const ExtendedDataBlock& b) {
        return b.application_handle == annotative_app;
      });
      if (block == blocks.end()) continue;
      const AnnotativeWalk walk = walk_items(block->bytes, r2007_plus(state));
      if (walk.complete && walk.last_flag) marks.insert_or_assign(handle, *walk.last_flag != 0);
    }
    if (!marks.empty()) {
      for (TextStyle& style : doc.text_styles) {
        if (const auto mark = marks.find(style.handle); mark != marks.end()) style.annotative = mark->second;
      }
      for (DimStyle& style : doc.dim_styles) {
        if (const auto mark = marks.find(style.handle); mark != marks.end()) style.annotative = mark->second;
      }
    }
  }
}

void run_extended_data(BuildState& state) {
  Document& doc = state.document;
  KeyedHashMap<Handle, std::string> app_names;
  for (const AppId& app : doc.app_ids) app_names.insert_or_assign(app.handle, app.name);
  KeyedHashMap<Handle, std::string> layer_names;
  for (const Layer& layer : doc.layers) layer_names.insert_or_assign(layer.handle, layer.name);
  if (app_names.empty()) return;
  const bool wide = r2007_plus(state);
  // The warnings of blocks cut short, per entity; pushed in entity order once the pool is done.
  std::vector<std::vector<std::string>> damaged(doc.entities.size());
  current_work_pool().for_each_index(doc.entities.size(), [&](std::size_t i) {
    SharedEntity& element = doc.entities[i];
    const EntityCommon& common = element->common();
    if (common.raw_extended_data().empty()) return;
    ExtendedDataContext context;
    context.app_names = &app_names;
    context.layer_names = &layer_names;
    context.present = common.extended_data();
    context.r2007_plus = wide;
    std::vector<ExtendedDataEntry> groups;
    for (const ExtendedDataBlock& block : common.raw_extended_data()) {
      std::optional<DecodedExtendedData> group = decode_extended_data_job(context, block);
      if (!group) continue;
      if (group->damage) {
        damaged[i].push_back("Entity " + std::string(element->as_ops().entity_type()) + " " +
                             hex_form(common.handle) + ": the extended data of application \"" +
                             group->entry.application_name + "\" is damaged (" + *group->damage + "); the " +
                             decimal(static_cast<uint64_t>(group->entry.values.size())) +
                             " values before it are kept");
      }
      groups.push_back(std::move(group->entry));
    }
    if (groups.empty()) return;
    make_entity_mut(element).common_mut().edit_extras([&](EntityCommonExtras& extras) {
      for (ExtendedDataEntry& group : groups) extras.extended_data.push_back(std::move(group));
    });
  });
  for (std::vector<std::string>& notes : damaged) {
    for (std::string& note : notes) push_reader_note(state.input.notes, kNoteWarning, std::move(note));
  }
}

void run_acis_order(BuildState& state) {
  std::vector<Handle> order;
  for (const SharedEntity& entity : state.document.entities) {
    if (is_modeler_kind(entity->kind()) && entity->common().has_binary_data)
      order.push_back(entity->common().handle);
  }
  std::sort(order.begin(), order.end());
  state.document.data_store_handles = std::move(order);
}

}  // namespace korvidan
