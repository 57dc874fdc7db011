// The annotative phase (text and dimension styles marked from their "AcadAnnotative" extended
// data), the extended-data phase (entities' raw blocks decoded into application groups, on the
// pool) and the ACIS-order phase (the modeler entities whose ACIS data lies in the data store).

#include <algorithm>
#include <unordered_map>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/io/dwg/dwg_document_builder/builder_state.h"
#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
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
  std::size_t at = 0;
  while (at < bytes.size()) {
    const uint8_t code = bytes[at];
    const std::optional<std::size_t> size = extended_data_item_size(bytes, at + 1, code, r2007_plus);
    if (!size) return walk;
    if (code == 70) walk.last_flag = static_cast<int16_t>(bytes[at + 1] | bytes[at + 2] << 8);
    at += 1 + *size;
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

namespace {

// The groups decoded from one entity's raw blocks and the warnings of blocks cut short.
struct EntityExtendedData {
  std::vector<ExtendedDataEntry> groups;
  std::vector<std::string> damaged;
};

constexpr std::size_t kExtendedDataChunk = 512;

}  // namespace

void run_extended_data(BuildState& state) {
  Document& doc = state.document;
  KeyedHashMap<Handle, std::string> app_names;
  for (const AppId& app : doc.app_ids) app_names.insert_or_assign(app.handle, app.name);
  KeyedHashMap<Handle, std::string> layer_names;
  for (const Layer& layer : doc.layers) layer_names.insert_or_assign(layer.handle, layer.name);
  if (app_names.empty()) return;
  // The values decoded take their bytes from the read's allowance: a read it has cut decodes none.
  ReadAllowance* const allowance = state.input.allowance.get();
  if (allowance != nullptr && allowance->cut()) return;
  const bool wide = r2007_plus(state);
  // The entities that hold raw blocks, in entity order; most drawings have few.
  std::vector<std::size_t> holders;
  for (std::size_t i = 0; i < doc.entities.size(); ++i) {
    if (!doc.entities[i]->common().raw_extended_data().empty()) holders.push_back(i);
  }
  if (holders.empty()) return;
  const std::size_t n = holders.size();
  std::vector<EntityExtendedData> decoded(n);
  // Decodes the holders of one chunk in order on one ledger; the place (in `holders`) of the one in
  // which the allowance ran out, if it did (the chunk's later holders are not decoded).
  const auto decode_chunk = [&](std::size_t chunk) -> std::optional<std::size_t> {
    AllowanceLedger ledger(allowance);
    const std::size_t end = std::min(n, (chunk + 1) * kExtendedDataChunk);
    for (std::size_t k = chunk * kExtendedDataChunk; k < end; ++k) {
      if (allowance != nullptr && allowance->cut()) return k;  // another chunk ran out: read again
      const Entity& entity = *doc.entities[holders[k]];
      const EntityCommon& common = entity.common();
      ExtendedDataContext context;
      context.app_names = &app_names;
      context.layer_names = &layer_names;
      context.present = common.extended_data();
      context.r2007_plus = wide;
      context.ledger = &ledger;
      EntityExtendedData& out = decoded[k];
      for (const ExtendedDataBlock& block : common.raw_extended_data()) {
        std::optional<DecodedExtendedData> group = decode_extended_data_job(context, block);
        if (!group) continue;
        if (group->damage) {
          out.damaged.push_back("Entity " + std::string(entity.as_ops().entity_type()) + " " +
                                hex_form(common.handle) + ": the extended data of application \"" +
                                group->entry.application_name + "\" is damaged (" + *group->damage +
                                "); the " + decimal(static_cast<uint64_t>(group->entry.values.size())) +
                                " values before it are kept");
        }
        const bool cut = group->cut;
        out.groups.push_back(std::move(group->entry));
        if (cut) return k;
      }
    }
    return std::nullopt;
  };
  const std::size_t chunks = (n + kExtendedDataChunk - 1) / kExtendedDataChunk;
  std::vector<std::optional<std::size_t>> ran_out(chunks);
  const std::optional<ReadAllowance::Mark> start =
      allowance != nullptr ? std::optional(allowance->mark()) : std::nullopt;
  current_work_pool().for_each_index(chunks, [&](std::size_t c) { ran_out[c] = decode_chunk(c); });
  // A charge that failed for want of what other chunks held is read again from where the allowance
  // stood, chunk after chunk in entity order, so that the cut falls where one thread puts it.
  std::optional<std::size_t> cut_at;
  if (std::any_of(ran_out.begin(), ran_out.end(), [](const auto& at) { return at.has_value(); }) && start) {
    allowance->rewind(*start);
    decoded.assign(n, EntityExtendedData{});
    for (std::size_t c = 0; c < chunks && !cut_at; ++c) cut_at = decode_chunk(c);
  }
  current_work_pool().for_each_index(n, [&](std::size_t k) {
    std::vector<ExtendedDataEntry>& groups = decoded[k].groups;
    if (groups.empty()) return;
    make_entity_mut(doc.entities[holders[k]]).common_mut().edit_extras([&](EntityCommonExtras& extras) {
      for (ExtendedDataEntry& group : groups) extras.extended_data.push_back(std::move(group));
    });
  });
  for (EntityExtendedData& entity : decoded) {
    for (std::string& note : entity.damaged)
      push_reader_note(state.input.notes, kNoteWarning, std::move(note));
  }
  if (!cut_at) return;
  const Entity& entity = *doc.entities[holders[*cut_at]];
  state.report_allowance_cut(
      "Entity " + std::string(entity.as_ops().entity_type()) + " " + hex_form(entity.common().handle) +
          " keeps what the allowance held of its extended data, and the extended data of " +
          decimal(static_cast<uint64_t>(n - *cut_at - 1)) + " more entities is not decoded",
      entity.common().handle, std::nullopt, std::nullopt);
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
