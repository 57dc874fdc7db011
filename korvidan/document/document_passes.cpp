// The object passes that settle what a file leaves implicit (xrecord names, advanced material
// settings) and the extension-dictionary look-ups of the scene builder.

#include <algorithm>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "korvidan/document/document.h"

namespace korvidan {
namespace {

// The extension-dictionary handle that a record of one of the seven kinds keeps in front, when its
// record has that field (the readers of the other kinds add it as they come).
template <class Record>
std::optional<Handle> leading_xdictionary(const Record& record) {
  if constexpr (std::is_same_v<Record, Dictionary>) {
    return record.spare_handle;
  } else if constexpr (requires { record.xdictionary; }) {
    return record.xdictionary;
  } else {
    return std::nullopt;
  }
}

template <class Record>
constexpr bool keeps_xdictionary_in_front =
    std::is_same_v<Record, Dictionary> || std::is_same_v<Record, Layout> || std::is_same_v<Record, XRecord> ||
    std::is_same_v<Record, PlotSettings> || std::is_same_v<Record, VisualStyle> ||
    std::is_same_v<Record, Material> || std::is_same_v<Record, ProxyObject>;

// What an "advmaterial" xrecord sets in a material: of each value, the last entry that gives it.
struct AdvancedValues {
  std::optional<int16_t> value_270;
  std::optional<int16_t> value_272;
  std::optional<int16_t> value_273;
  std::optional<bool> two_sided;
  std::optional<bool> anonymous;
  std::optional<double> value_460;
  std::optional<double> value_461;
  std::optional<double> value_462;
  std::optional<double> value_463;
  std::optional<double> value_464;
};

AdvancedValues advanced_values(const XRecord& xrecord) {
  AdvancedValues out;
  for (const XRecordEntry& entry : xrecord.entries) {
    const XRecordValue& v = entry.value;
    if (const int16_t* i = std::get_if<int16_t>(&v)) {
      if (entry.code == 270) out.value_270 = *i;
      if (entry.code == 272) out.value_272 = *i;
      if (entry.code == 273) out.value_273 = *i;
    } else if (const bool* b = std::get_if<bool>(&v)) {
      if (entry.code == 290) out.two_sided = *b;
      if (entry.code == 293) out.anonymous = *b;
    } else if (const double* r = std::get_if<double>(&v)) {
      // The file keeps these four as percentages.
      if (entry.code == 460) out.value_460 = *r / 100.0;
      if (entry.code == 461) out.value_461 = *r / 100.0;
      if (entry.code == 462) out.value_462 = *r / 100.0;
      if (entry.code == 463) out.value_463 = *r / 100.0;
      if (entry.code == 464) out.value_464 = *r;
    }
  }
  return out;
}

void apply_advanced_values(Material& material, const AdvancedValues& values) {
  const auto take = [](auto& field, const auto& value) {
    if (value) field = *value;
  };
  take(material.value_270, values.value_270);
  take(material.value_272, values.value_272);
  take(material.value_273, values.value_273);
  take(material.two_sided, values.two_sided);
  take(material.anonymous, values.anonymous);
  take(material.value_460, values.value_460);
  take(material.value_461, values.value_461);
  take(material.value_462, values.value_462);
  take(material.value_463, values.value_463);
  take(material.value_464, values.value_464);
}

}  // namespace

void Document::normalize_object_entries() {
  std::vector<std::pair<Handle, std::string>> named;
  for (const auto& [key, object] : objects) {
    if (const Dictionary* dictionary = std::get_if<Dictionary>(&object)) {
      for (const DictionaryEntry& entry : dictionary->entries) named.emplace_back(entry.handle, entry.name);
    }
  }
  // Handle, then name byte by byte: where several entries name one xrecord, the last name stays,
  // whatever the order of the objects map.
  std::sort(named.begin(), named.end());
  for (auto& [handle, name] : named) {
    const auto it = objects.find(handle);
    if (it == objects.end()) continue;
    if (XRecord* xrecord = std::get_if<XRecord>(&it->second)) {
      xrecord->name = std::move(name);
    } else if (MLeaderStyle* style = it->second.get_if<MLeaderStyle>()) {
      style->name = std::move(name);
    }
  }
}

void Document::link_material_entries() {
  // The xrecord that each dictionary names; what an xrecord sets is found once, however many
  // dictionaries name it and materials take it.
  KeyedHashMap<Handle, const XRecord*> advanced_by_dictionary;
  for (const auto& [key, object] : objects) {
    const Dictionary* dictionary = std::get_if<Dictionary>(&object);
    if (dictionary == nullptr) continue;
    for (const DictionaryEntry& entry : dictionary->entries) {
      if (!ascii_iequal(entry.name, "advmaterial")) continue;
      if (const Object* target = this->object(entry.handle)) {
        if (const XRecord* xrecord = std::get_if<XRecord>(target)) {
          advanced_by_dictionary.insert_or_assign(dictionary->handle, xrecord);
        }
      }
      break;  // only the first such entry counts
    }
  }
  if (advanced_by_dictionary.empty()) return;
  std::unordered_map<const XRecord*, AdvancedValues> values_of;  // unkeyed-hash: keyed by address
  for (auto& [key, object] : objects) {
    Material* material = std::get_if<Material>(&object);
    if (material == nullptr || !material->xdictionary) continue;
    const auto it = advanced_by_dictionary.find(*material->xdictionary);
    if (it == advanced_by_dictionary.end()) continue;
    auto [values, fresh] = values_of.try_emplace(it->second);
    if (fresh) values->second = advanced_values(*it->second);
    material->has_advanced_values = true;
    apply_advanced_values(*material, values->second);
  }
}

Document::OwnExtensionDictionary Document::own_extension_dictionary(Handle h) const {
  const auto none_if_zero = [](Handle d) -> OwnExtensionDictionary {
    if (d == 0) return {};
    return {d};
  };
  if (const Entity* e = entity(h); e != nullptr && e->common().xdictionary()) {
    return none_if_zero(*e->common().xdictionary());
  }
  if (const auto it = record_xdictionaries.find(h); it != record_xdictionaries.end()) {
    return none_if_zero(it->second);
  }
  if (const Object* o = object(h)) {
    const std::optional<Handle> own =
        visit_object_record(*o, [](const auto& record) -> std::optional<Handle> {
          using Record = std::decay_t<decltype(record)>;
          if constexpr (keeps_xdictionary_in_front<Record>) {
            const std::optional<Handle> d = leading_xdictionary(record);
            if (d && *d != 0) return d;
          }
          return std::nullopt;
        });
    if (own) return {own};
    if (std::holds_alternative<Dictionary>(*o)) return {};
  }
  return {std::nullopt, true};
}

std::optional<Handle> Document::extension_dictionary(Handle h) const {
  const OwnExtensionDictionary own = own_extension_dictionary(h);
  if (!own.search) return own.handle;
  // A dictionary owned by the record; of several, the one with the lowest handle, so the answer does
  // not depend on the order of the objects map.
  std::optional<Handle> found;
  for (const auto& [key, object] : objects) {
    const Dictionary* dictionary = std::get_if<Dictionary>(&object);
    if (dictionary == nullptr || dictionary->owner != h || dictionary->handle == 0) continue;
    if (!found || dictionary->handle < *found) found = dictionary->handle;
  }
  return found;
}

void Document::assign_layout_viewports() {
  // Only the block records that layouts name are walked.
  KeyedHashSet<Handle> named;
  for (const auto& [handle, object] : objects) {
    const Layout* layout = object.get_if<Layout>();
    if (layout != nullptr && layout->viewport_handles.empty()) named.insert(layout->block_record_handle);
  }
  if (named.empty()) return;
  // The handles under which the index finds a viewport (it maps each handle to the latest entity of
  // that handle): one pass over the entity list, where a look-up of every listed handle would cost a
  // search of the index each.
  KeyedHashSet<Handle> viewports;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const Entity& entity = *entities[i];
    if (entity.kind() != EntityKind::Viewport) continue;
    const auto found = entity_index.find(entity.common().handle);
    if (found != entity_index.end() && found->second == i) viewports.insert(found->first);
  }
  KeyedHashMap<Handle, std::vector<Handle>> viewports_by_block;
  for (const BlockRecord& block : block_records) {
    if (!named.contains(block.handle)) continue;
    std::vector<Handle> listed;
    if (!viewports.empty()) {
      for (const Handle handle : block.entity_handles) {
        if (viewports.contains(handle)) listed.push_back(handle);
      }
    }
    viewports_by_block.insert_or_assign(block.handle, std::move(listed));
  }
  for (auto& [handle, object] : objects) {
    Layout* layout = object.get_if<Layout>();
    if (layout == nullptr || !layout->viewport_handles.empty()) continue;
    const auto found = viewports_by_block.find(layout->block_record_handle);
    if (found != viewports_by_block.end()) layout->viewport_handles = found->second;
  }
}

KeyedHashMap<Handle, Handle> Document::extension_dictionaries(std::span<const Handle> handles) const {
  KeyedHashMap<Handle, Handle> found;
  KeyedHashSet<Handle> searched;
  for (const Handle h : handles) {
    const OwnExtensionDictionary own = own_extension_dictionary(h);
    if (own.search) {
      searched.insert(h);
    } else if (own.handle) {
      found.insert_or_assign(h, *own.handle);
    }
  }
  if (searched.empty()) return found;
  // The same search for all of them at once.
  for (const auto& [key, object] : objects) {
    const Dictionary* dictionary = std::get_if<Dictionary>(&object);
    if (dictionary == nullptr || dictionary->handle == 0 || !searched.contains(dictionary->owner)) continue;
    const auto [at, added] = found.try_emplace(dictionary->owner, dictionary->handle);
    if (!added && dictionary->handle < at->second) at->second = dictionary->handle;
  }
  return found;
}

}  // namespace korvidan
