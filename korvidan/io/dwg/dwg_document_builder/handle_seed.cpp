// The handle seed and the dictionary recovery: $HANDSEED rises above every handle the drawing holds,
// block records get BLOCK and ENDBLK handles of their own, and the header names a root dictionary,
// adopted or built from the standard and orphaned dictionaries when the file's is missing.

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "korvidan/io/dwg/dwg_document_builder/builder_state.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

namespace {

template <class Record, class Visit>
void visit_entries(const SymbolTable<Record>& table, Visit&& visit) {
  visit(table.handle);
  for (const Record& record : table) visit(record.handle);
}

// Every control-object and entry handle of the ten tables (a block record's own handle included).
template <class Visit>
void visit_table_handles(const Document& doc, Visit&& visit) {
  visit_entries(doc.layers, visit);
  visit_entries(doc.line_types, visit);
  visit_entries(doc.text_styles, visit);
  visit_entries(doc.block_records, visit);
  visit_entries(doc.dim_styles, visit);
  visit_entries(doc.app_ids, visit);
  visit_entries(doc.views, visit);
  visit_entries(doc.vports, visit);
  visit_entries(doc.ucss, visit);
  visit_entries(doc.vport_entity_headers, visit);
}

bool is_block_or_end(const Entity& entity) {
  return entity.kind() == EntityKind::Block || entity.kind() == EntityKind::BlockEnd;
}

// The BLOCK and ENDBLK handles of the block records, ascending, and which of them an entity other
// than a BLOCK or ENDBLK holds: those are taken.
struct BlockHandleUse {
  std::vector<Handle> handles;
  std::vector<bool> taken_by_entity;

  explicit BlockHandleUse(const Document& doc) {
    for (const BlockRecord& record : doc.block_records) {
      handles.push_back(record.block_entity_handle);
      handles.push_back(record.end_block_handle);
    }
    std::sort(handles.begin(), handles.end());
    handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
    taken_by_entity.assign(handles.size(), false);
  }

  void note_entity(Handle h) {
    const auto at = std::lower_bound(handles.begin(), handles.end(), h);
    if (at != handles.end() && *at == h) taken_by_entity[static_cast<std::size_t>(at - handles.begin())] = true;
  }
};

// One walk of the entities: the highest handle any of them holds, and which BLOCK and ENDBLK
// handles of the block records other entities hold.
Handle walk_entities(const Document& doc, BlockHandleUse& use) {
  Handle highest = 0;
  for (const SharedEntity& entity : doc.entities) {
    const Handle h = entity->common().handle;
    highest = std::max(highest, h);
    if (!is_block_or_end(*entity)) use.note_entity(h);
  }
  return highest;
}

void raise_seed(BuildState& state, Handle highest_entity) {
  Document& doc = state.document;
  Handle highest = std::max(state.input.reader.handle_map.highest(), highest_entity);
  for (const auto& [handle, object] : doc.objects) highest = std::max(highest, handle);
  visit_table_handles(doc, [&](Handle h) { highest = std::max(highest, h); });
  for (const BlockRecord& record : doc.block_records)
    highest = std::max({highest, record.block_entity_handle, record.end_block_handle});
  doc.header.handseed = std::max(doc.header.handseed, one_past_handle(highest));
}

void separate_block_handles(BuildState& state, const BlockHandleUse& use) {
  Document& doc = state.document;
  // A BLOCK or ENDBLK handle stays while no entity other than a BLOCK or ENDBLK, no object and no
  // table holds it and no block record before kept it in this pass; otherwise the record takes a
  // fresh handle, which the seed puts above every record while one is free there.
  std::vector<Handle> tables;
  visit_table_handles(doc, [&](Handle h) { tables.push_back(h); });
  std::sort(tables.begin(), tables.end());
  KeyedHashSet<Handle> kept;
  const auto in_use = [&](Handle h) {
    const auto at = std::lower_bound(use.handles.begin(), use.handles.end(), h);
    const bool entity = at != use.handles.end() && *at == h
                            ? use.taken_by_entity[static_cast<std::size_t>(at - use.handles.begin())]
                            : doc.entity_index.contains(h);
    return entity || doc.objects.contains(h) || std::binary_search(tables.begin(), tables.end(), h) ||
           kept.contains(h);
  };
  HandleAllocator allocator(state);
  const auto settle = [&](Handle& h) {
    if (h != 0 && !in_use(h)) {
      kept.insert(h);
      return;
    }
    // When no handle is left the record keeps what it had.
    if (const std::optional<Handle> fresh = allocator.next()) h = *fresh;
  };
  for (BlockRecord& record : doc.block_records) {
    settle(record.block_entity_handle);
    settle(record.end_block_handle);
  }
}

bool holds_kind(const Document& doc, Handle handle, std::size_t kind) {
  const auto found = doc.objects.find(handle);
  return found != doc.objects.end() && found->second.index() == kind;
}

// The name an orphaned dictionary takes, from what its entries hold.
std::string orphan_name(const Document& doc, const Dictionary& dictionary) {
  struct Rule {
    std::size_t kind;
    const char* name;
  };
  static constexpr std::array<Rule, 10> kRules = {{
      {object_kind_index_of<Layout>, "ACAD_LAYOUT"},
      {object_kind_index_of<MLineStyle>, "ACAD_MLINESTYLE"},
      {object_kind_index_of<PlotSettings>, "ACAD_PLOTSETTINGS"},
      {object_kind_index_of<MLeaderStyle>, "ACAD_MLEADERSTYLE"},
      {object_kind_index_of<TableStyle>, "ACAD_TABLESTYLE"},
      {object_kind_index_of<Scale>, "ACAD_SCALELIST"},
      {object_kind_index_of<VisualStyle>, "ACAD_VISUALSTYLE"},
      {object_kind_index_of<Material>, "ACAD_MATERIAL"},
      {object_kind_index_of<DbColor>, "ACAD_COLOR"},
      {object_kind_index_of<Group>, "ACAD_GROUP"},
  }};
  for (const Rule& rule : kRules) {
    for (const DictionaryEntry& entry : dictionary.entries) {
      if (holds_kind(doc, entry.handle, rule.kind)) return rule.name;
    }
  }
  for (const DictionaryEntry& entry : dictionary.entries) {
    if (ascii_iequal(entry.name, "AcDsRecords") || ascii_iequal(entry.name, "AcDsSchemas")) return "ACAD_ACDSRECORDS";
  }
  for (const DictionaryEntry& entry : dictionary.entries) {
    if (ascii_iequal(entry.name, "CANNOSCALE")) return "AcDbVariableDictionary";
  }
  return "RECOVERED_" + hex_form(dictionary.handle).substr(2);
}

void replace_reactor(Document& doc, Handle key, Handle from, Handle to) {
  const auto reactors = doc.reactor_index.find(key);
  if (reactors == doc.reactor_index.end()) return;
  std::replace(reactors->second.begin(), reactors->second.end(), from, to);
}

void recover_root_dictionary(BuildState& state) {
  Document& doc = state.document;
  Handle& root = doc.header.named_objects_dictionary_handle;
  if (holds_kind(doc, root, object_kind_index_of<Dictionary>)) return;
  if (!doc.objects.empty()) {
    Handle best = 0;
    std::size_t best_entries = 0;
    bool found = false;
    for (const auto& [handle, object] : doc.objects) {
      const Dictionary* dictionary = object.get_if<Dictionary>();
      if (dictionary == nullptr || dictionary->owner != 0) continue;
      const std::size_t entries = dictionary->entries.size();
      if (!found || entries > best_entries || (entries == best_entries && handle > best)) {
        best = handle;
        best_entries = entries;
        found = true;
      }
    }
    if (found && best != 0) {
      root = best;
      return;
    }
  }

  // The old root: the handle that the dictionaries name most often as their reactor. Ties go to the
  // smaller handle, so the result does not depend on the hash order of the maps.
  std::map<Handle, uint64_t> counts;
  for (const auto& [handle, object] : doc.objects) {
    if (object.get_if<Dictionary>() == nullptr && object.get_if<DictionaryWithDefault>() == nullptr) continue;
    const auto reactors = doc.reactor_index.find(handle);
    if (reactors == doc.reactor_index.end()) continue;
    for (const Handle reactor : reactors->second) {
      if (!holds_kind(doc, reactor, object_kind_index_of<Dictionary>)) ++counts[reactor];
    }
  }
  Handle old_root = 0;
  uint64_t most = 0;
  for (const auto& [handle, count] : counts) {
    if (count > most) {
      old_root = handle;
      most = count;
    }
  }
  if (old_root == 0) old_root = root;

  const std::optional<Handle> fresh = HandleAllocator(state).next();
  if (!fresh) return;  // no handle is left for a new root
  const Handle n = *fresh;
  Dictionary created;
  created.handle = n;
  created.owner = 0;
  created.cloning = 1;
  created.hard_owner = false;

  const HeaderVariables& hv = doc.header;
  const std::array<std::pair<const char*, Handle>, 8> standard = {{
      {"ACAD_GROUP", hv.group_dictionary_handle},
      {"ACAD_MLINESTYLE", hv.mlinestyle_dictionary_handle},
      {"ACAD_LAYOUT", hv.layout_dictionary_handle},
      {"ACAD_PLOTSETTINGS", hv.plotsettings_dictionary_handle},
      {"ACAD_PLOTSTYLENAME", hv.plotstyle_dictionary_handle},
      {"ACAD_MATERIAL", hv.material_dictionary_handle},
      {"ACAD_COLOR", hv.color_dictionary_handle},
      {"ACAD_VISUALSTYLE", hv.visualstyle_dictionary_handle},
  }};
  for (const auto& [name, handle] : standard) {
    if (handle == 0) continue;
    const auto object = doc.objects.find(handle);
    if (object == doc.objects.end()) continue;
    if (Dictionary* dictionary = object->second.get_if<Dictionary>()) {
      dictionary->owner = n;
    } else if (DictionaryWithDefault* with_default = object->second.get_if<DictionaryWithDefault>()) {
      with_default->owner = n;
    } else {
      continue;
    }
    created.entries.push_back({name, handle});
    replace_reactor(doc, handle, old_root, n);
  }

  // Orphans in handle order, so which of two orphans claiming one name keeps it is fixed.
  std::vector<Handle> orphans;
  for (const auto& [key, reactors] : doc.reactor_index) {
    if (std::find(reactors.begin(), reactors.end(), old_root) != reactors.end()) orphans.push_back(key);
  }
  std::sort(orphans.begin(), orphans.end());
  // The names the new root holds, upper-cased as entry names compare, so that each orphan costs
  // one look-up rather than a walk of the entries so far.
  KeyedHashSet<std::string> taken;
  const auto folded = [](std::string_view name) {
    std::string key(name);
    for (char& c : key) c = ascii_upper(c);
    return key;
  };
  for (const DictionaryEntry& entry : created.entries) taken.insert(folded(entry.name));
  for (const Handle key : orphans) {
    const auto object = doc.objects.find(key);
    if (object == doc.objects.end()) continue;
    Dictionary* dictionary = object->second.get_if<Dictionary>();
    if (dictionary == nullptr) continue;
    std::string name = orphan_name(doc, *dictionary);
    if (!taken.insert(folded(name)).second) {
      name = "RECOVERED_" + hex_form(key).substr(2);
      taken.insert(folded(name));
    }
    created.entries.push_back({std::move(name), key});
    if (dictionary->owner == 0 || dictionary->owner == old_root) dictionary->owner = n;
    replace_reactor(doc, key, old_root, n);
  }
  doc.objects.insert_or_assign(n, Object(std::move(created)));
  root = n;
}

}  // namespace

void run_handle_seed_and_recovery(BuildState& state) {
  BlockHandleUse use(state.document);
  raise_seed(state, walk_entities(state.document, use));
  separate_block_handles(state, use);
  recover_root_dictionary(state);
}

}  // namespace korvidan
