// The OBJECTS section: one record at a time, its reader chosen by the record's name, its object
// stored under its own handle; and the passes that settle the layouts once the drawing is read.
//
// No record is lost to another: a record without a handle, or with a handle that an earlier record
// of the section holds, keeps its content and is stored under a fresh handle, with a note. The first
// holder keeps the handle, so references in the file go on naming it.
#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "korvidan/document/diagnostics.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/associative/associative.h"
#include "korvidan/io/dxf/reader/section_reader/common_objects.h"
#include "korvidan/io/dxf/reader/section_reader/context_data.h"
#include "korvidan/io/dxf/reader/section_reader/direct_objects.h"
#include "korvidan/io/dxf/reader/section_reader/dynamic_block/dynamic_block.h"
#include "korvidan/io/dxf/reader/section_reader/extended_objects.h"
#include "korvidan/io/dxf/reader/section_reader/field_objects.h"
#include "korvidan/io/dxf/reader/section_reader/layout_style_objects.h"
#include "korvidan/io/dxf/reader/section_reader/material.h"
#include "korvidan/io/dxf/reader/section_reader/object_dispatch.h"
#include "korvidan/io/dxf/reader/section_reader/objects.h"
#include "korvidan/io/dxf/reader/section_reader/shading_objects.h"
#include "korvidan/io/dxf/reader/section_reader/support_objects.h"
#include "korvidan/io/dxf/reader/section_reader/table_content.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

// Where the section's objects go. Records that need a fresh handle wait until the section has
// ended, so that the handle they get is none that a later record of the section brings. What the
// document keeps beside an object (the field and visibility-parameter indexes, the named-object
// dictionary) follows the handle the object is stored under, never the one it was read with.
class ObjectStore {
 public:
  // `root_claimed`: the drawing's named-object dictionary is already among the objects (read by an
  // earlier section), so no dictionary of this section takes its place. `layouts`: where the
  // handles of the section's layouts are listed, or null.
  ObjectStore(Document& document, bool root_claimed, std::vector<Handle>* layouts)
      : document_(document), root_claimed_(root_claimed), layouts_(layouts) {}

  // `root`: the object is the drawing's named-object dictionary.
  void put(Object object, std::string_view name, bool root = false) {
    const Handle handle = object_handle(object);
    if (handle != 0 && !document_.objects.contains(handle)) {
      index(handle, object, root);
      document_.objects.emplace(handle, std::move(object));
      return;
    }
    waiting_.push_back(Waiting{std::move(object), std::string(name), handle, root});
  }

  // The objects stored or waiting.
  std::size_t size() const { return document_.objects.size() + waiting_.size(); }

  // True the first time it is asked: the first owner-less dictionary of the section with a handle is
  // the root, and a later one (a stray copy) must not take the drawing's root away.
  bool claim_root() { return !std::exchange(root_claimed_, true); }

  // Stores the waiting records under fresh handles, in file order, each with its note.
  void settle() {
    for (Waiting& entry : waiting_) {
      std::string note = "Object " + entry.name;
      if (entry.handle == 0) {
        note += " without handle";
      } else {
        note += ' ';
        note += format_handle_hex(entry.handle);
      }
      const Result<Handle> fresh = document_.allocate_handle();
      if (!fresh) {
        note += " dropped: " + fresh.error().to_string();
        push_reader_note(document_.notes, kNoteWarning, std::move(note));
        continue;
      }
      note += entry.handle == 0 ? ": stored under the new handle "
                                : ": handle already in use, stored under the new handle ";
      note += format_handle_hex(*fresh);
      push_reader_note(document_.notes, kNoteWarning, std::move(note));
      set_object_handle(entry.object, *fresh);
      index(*fresh, entry.object, entry.root);
      document_.objects.emplace(*fresh, std::move(entry.object));
    }
    waiting_.clear();
  }

 private:
  struct Waiting {
    Object object;
    std::string name;
    Handle handle;  // as read: 0 or the handle of an earlier record
    bool root;
  };

  void index(Handle handle, const Object& object, bool root) {
    if (layouts_ != nullptr && object.get_if<Layout>() != nullptr) layouts_->push_back(handle);
    if (const Field* field = object.get_if<Field>()) {
      document_.field_index.insert_or_assign(handle, field_index_entry(*field));
    } else if (const BlockVisibilityParameter* parameter = object.get_if<BlockVisibilityParameter>()) {
      document_.visibility_parameter_index.insert_or_assign(handle, *parameter);
    }
    if (root) document_.header.named_objects_dictionary_handle = handle;
  }

  Document& document_;
  std::vector<Waiting> waiting_;
  bool root_claimed_;
  std::vector<Handle>* layouts_;
};

// The record of a name without a reader of its own, after a note that says so.
Result<void> read_as_unknown(DxfCodeReader& reader, std::string name, Document& document,
                             ObjectStore& store) {
  push_reader_note(document.notes, kNoteUnsupported, "Object not supported, read as Unknown: " + name);
  Result<UnknownObject> record = read_unknown_object(reader);
  if (!record) return std::unexpected(std::move(record.error()));
  record->name = name;
  store.put(std::move(*record), name);
  return {};
}

// A data table's columns of a type whose cells the readers do not know (data_table_cell.h) keep no
// cells; when the table has rows, one note names the first such column and how many there are, as
// the DWG read says of the column its read stops at.
void note_unread_table_cells(Document& document, Handle handle, const dxf_objects::DataTable& table) {
  if (table.row_count < 1) return;
  std::size_t unread = 0;
  std::size_t first = 0;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (data_table_cell_alternative(table.columns[c].column_type)) continue;
    if (unread++ == 0) first = c;
  }
  if (unread == 0) return;
  std::string note = "Data table " + format_handle_hex(handle) + ": its column " + std::to_string(first + 1) +
                     " holds cells of type " + std::to_string(table.columns[first].column_type) +
                     ", which are not read; that column's cells are left out";
  if (unread > 1) note += ", and those of " + std::to_string(unread - 1) + " more columns of such types";
  push_reader_note(document.notes, kNoteWarning, std::move(note));
}

// A render, view or point-cloud object; a section view style also becomes the document's.
Result<void> read_render_object(DxfCodeReader& reader, std::string_view name, Document& document,
                                ObjectStore& store) {
  Result<dxf_objects::RenderViewObject> record = read_render_objects(reader, name, document.notes);
  if (!record) return std::unexpected(std::move(record.error()));
  if (const auto* style = std::get_if<dxf_objects::SectionViewStyle>(&record->kind))
    document.section_view_style = section_view_style_data(*style);
  if (const auto* table = std::get_if<dxf_objects::DataTable>(&record->kind))
    note_unread_table_cells(document, record->handle, *table);
  ExtendedObject object;
  object.handle = record->handle;
  object.owner = record->owner_handle;
  object.xdictionary = record->xdictionary_handle;
  object.reactors = record->reactor_handles;
  object.render.emplace(std::move(*record));
  store.put(std::move(object), name);
  return {};
}

// A proxy object; one that carries the library's registered-class payload becomes the object the
// payload describes. Data written as the groups of the object's own classes is not kept, and a
// note says so: the record keeps data only as the bytes of 310 groups.
Result<void> read_proxy_object(DxfCodeReader& reader, std::string_view name, Document& document,
                               ObjectStore& store) {
  uint32_t data_groups = 0;
  Result<ProxyObject> proxy = read_id_list_object(reader, &data_groups);
  if (!proxy) return std::unexpected(std::move(proxy.error()));
  if (data_groups > 0) {
    push_reader_note(document.notes, kNoteUnsupported,
                     "Proxy object " + format_handle_hex(proxy->handle) + ": the " +
                         std::to_string(data_groups) +
                         " groups of its data, written as its own classes, were not kept");
  }
  if (std::optional<RegisteredClassPayload> payload = decode_registered_class_payload(proxy->data)) {
    WrapperObject wrapper;
    wrapper.handle = proxy->handle;
    wrapper.owner = proxy->owner;
    wrapper.reactors = std::move(proxy->reactors);
    wrapper.xdictionary = proxy->xdictionary;
    wrapper.dxf_name = payload->first_text;
    wrapper.class_name = payload->second_text;
    wrapper.payload.data = payload->data;
    wrapper.payload.references = std::move(proxy->references);
    wrapper.registered = std::move(payload);
    store.put(std::move(wrapper), name);
    return {};
  }
  store.put(std::move(*proxy), name);
  return {};
}

// Stores the record a reader yielded, or passes its error on.
template <class Record>
Result<void> store_layout_style_object(Result<Record> record, std::string_view name, ObjectStore& store) {
  if (!record) return std::unexpected(std::move(record.error()));
  store.put(std::move(*record), name);
  return {};
}

// Reads one record whose group 0 held `name` and stores what it yields.
Result<void> read_object(DxfCodeReader& reader, std::string name, Document& document, ObjectStore& store) {
  switch (object_reader_for_name(name)) {
    case ObjectReaderKind::DictionaryVar: {
      Result<DictionaryVar> record = read_owner_flag_object(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::SortEntitiesTable: {
      Result<SortEntitiesTable> record = read_sort_ents_table_object(reader, document.version);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::TableContent: {
      Result<TableContent> record = read_table_content(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    // The common objects read pair by pair.
    case ObjectReaderKind::Dictionary: {
      Result<Dictionary> record = read_dictionary(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      // A dictionary without a handle is no root either: it has nothing a reference could name.
      const bool root = record->owner == 0 && record->handle != 0 && store.claim_root();
      store.put(std::move(*record), name, root);
      return {};
    }
    case ObjectReaderKind::DictionaryWithDefault: {
      Result<DictionaryWithDefault> record = read_dictionary_with_default(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::XRecord: {
      Result<XRecord> record = read_xrecord(reader, document.version);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::Group: {
      Result<Group> record = read_group(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::Scale: {
      Result<Scale> record = read_scale(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::DbColor: {
      Result<DbColor> record = read_db_color(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::ImageDefinition: {
      Result<ImageDefinition> record = read_image_definition(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::SmallFixedObject: {
      Result<Object> record = read_small_fixed_object(reader, name);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::Render:
      return read_render_object(reader, name, document, store);
    case ObjectReaderKind::LinetypeComponent: {
      Result<dxf_objects::LinetypeRecord> record =
          read_linetype_component_objects(reader, name, document.notes);
      if (!record) return std::unexpected(std::move(record.error()));
      LinetypeComponent object;
      object.handle = record->handle;
      object.record.emplace(std::move(*record));
      store.put(std::move(object), name);
      return {};
    }
    case ObjectReaderKind::Associative: {
      Result<dxf_assoc::AssocObjectRecord> record =
          read_associative_objects(reader, name, document.version, document.notes);
      if (!record) return std::unexpected(std::move(record.error()));
      AssociativeObject object;
      object.handle = record->handle;
      object.record.emplace(std::move(*record));
      store.put(std::move(object), name);
      return {};
    }
    case ObjectReaderKind::ProxyObject:
      return read_proxy_object(reader, name, document, store);
    case ObjectReaderKind::Generic: {
      Result<dxf_objects::GenericObject> record = read_generic_object(reader, name);
      if (!record) return std::unexpected(std::move(record.error()));
      WrapperObject object;
      object.handle = record->handle;
      object.owner = record->owner;
      object.xdictionary = record->xdictionary;
      object.reactors = record->reactors;
      object.dxf_name = unicode_upper(name);
      object.class_name = record->class_name;
      object.generic.emplace(std::move(*record));
      store.put(std::move(object), name);
      return {};
    }
    // Layouts, page setups, styles, underlay definitions and clip filters.
    case ObjectReaderKind::Layout:
      return store_layout_style_object(read_layout(reader), name, store);
    case ObjectReaderKind::PlotSettings:
      return store_layout_style_object(read_plot_settings(reader), name, store);
    case ObjectReaderKind::TableStyle:
      return store_layout_style_object(read_table_style(reader), name, store);
    case ObjectReaderKind::MLineStyle:
      return store_layout_style_object(read_mline_style(reader), name, store);
    case ObjectReaderKind::MLeaderStyle:
      return store_layout_style_object(read_mleader_style_object(reader), name, store);
    case ObjectReaderKind::UnderlayDefinition:
      return store_layout_style_object(read_underlay_definition(reader, name), name, store);
    case ObjectReaderKind::SpatialFilter:
      return store_layout_style_object(read_spatial_filter_object(reader), name, store);
    case ObjectReaderKind::DynamicBlock: {
      Result<dxf_dynblock::DynamicBlockRecord> record =
          read_dynamic_block_objects(reader, name, document.version);
      if (!record) return std::unexpected(std::move(record.error()));
      auto* visibility = std::get_if<dxf_dynblock::BlockVisibilityParameterData>(&record->data);
      if (record->kind == dxf_dynblock::DynamicBlockKind::VisibilityParameter && visibility != nullptr) {
        // Kept in the document's own form, in its table of visibility parameters and as an object.
        BlockVisibilityParameter parameter;
        parameter.handle = record->handle;
        parameter.owner = record->owner_handle;
        parameter.xdictionary = record->xdictionary;
        parameter.reactors = std::move(record->reactors);
        parameter.dxf_data.emplace(std::move(*visibility));
        store.put(std::move(parameter), name);
        return {};
      }
      DynamicBlockObject object;
      object.handle = record->handle;
      object.owner = record->owner_handle;
      object.xdictionary = record->xdictionary;
      object.reactors = record->reactors;
      object.dxf_name = record->name;
      object.record.emplace(std::move(*record));
      store.put(std::move(object), name);
      return {};
    }
    // Visual styles, materials, geographic data, support objects and fields.
    case ObjectReaderKind::VisualStyle: {
      Result<VisualStyle> record = read_visual_style(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::Material: {
      Result<Material> record = read_material(reader, document.notes);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::GeoData: {
      Result<GeoData> record = read_geodata(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::SupportObject: {
      Result<IndexObject> record = read_support_object(reader, name);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::Field: {
      Result<Field> record = read_field_record(reader, document.version);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    case ObjectReaderKind::FieldList: {
      Result<FieldList> record = read_field_list_record(reader);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    // Annotation context data; its scales are indexed once the section's handles are settled.
    case ObjectReaderKind::ContextData: {
      Result<ObjectContextData> record = read_object_context(reader, name, document, document.notes);
      if (!record) return std::unexpected(std::move(record.error()));
      store.put(std::move(*record), name);
      return {};
    }
    default:
      // The other families are kept as unknown objects until their readers join.
      return read_as_unknown(reader, std::move(name), document, store);
  }
}

// A record that cannot be parsed costs only itself: a damaged value or code line is noted and the
// read goes on at the next record. A failure to read the input at all still ends the section.
bool is_recoverable(const Error& error) {
  return error.kind != ErrorKind::Io;
}

// Notes a record that could not be read and moves on to the next one; fails when the reader cannot
// go on.
Result<void> skip_failed_record(DxfCodeReader& reader, std::string_view name, const Error& error,
                                Document& document) {
  std::string note = "Object could not be read and was skipped: ";
  note += name.empty() ? std::string_view("(no name)") : name;
  note += ": ";
  note += error.to_string();
  push_reader_note(document.notes, kNoteWarning, std::move(note));
  return skip_to_next_record(reader);
}

// A GROUP takes the name under which a dictionary lists it (the group dictionary "ACAD_GROUP"), as
// a DWG read names it: dictionaries in handle order, of several names the last one met wins.
void name_listed_groups(Document& document) {
  KeyedHashSet<Handle> groups;
  std::vector<std::pair<Handle, const Dictionary*>> dictionaries;
  for (const auto& [handle, object] : document.objects) {
    if (object.get_if<Group>() != nullptr) {
      groups.insert(handle);
    } else if (const Dictionary* dictionary = object.get_if<Dictionary>()) {
      dictionaries.emplace_back(handle, dictionary);
    }
  }
  if (groups.empty()) return;
  std::sort(dictionaries.begin(), dictionaries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  KeyedHashMap<Handle, std::string_view> names;
  for (const auto& [handle, dictionary] : dictionaries) {
    for (const DictionaryEntry& entry : dictionary->entries) {
      if (groups.contains(entry.handle)) names.insert_or_assign(entry.handle, entry.name);
    }
  }
  for (const auto& [handle, name] : names) document.objects.at(handle).get_if<Group>()->name = name;
}

void add_saturating(uint64_t& counter, uint64_t amount) {
  counter = amount > std::numeric_limits<uint64_t>::max() - counter ? std::numeric_limits<uint64_t>::max()
                                                                    : counter + amount;
}

}  // namespace

namespace {

void follow_spaces(const HeaderVariables& header, Layout& layout, Handle model, Handle paper) {
  if (layout.block_record_handle == model) {
    layout.block_record_handle = header.model_space_block_handle;
  } else if (layout.block_record_handle == paper) {
    layout.block_record_handle = header.paper_space_block_handle;
  }
}

bool spaces_moved(const HeaderVariables& header, Handle model, Handle paper) {
  return header.model_space_block_handle != model || header.paper_space_block_handle != paper;
}

}  // namespace

void follow_space_handles(Document& document, Handle model, Handle paper) {
  if (!spaces_moved(document.header, model, paper)) return;
  for (auto& [handle, object] : document.objects) {
    if (Layout* layout = object.get_if<Layout>()) follow_spaces(document.header, *layout, model, paper);
  }
}

void follow_space_handles(Document& document, std::span<const Handle> layouts, Handle model, Handle paper) {
  if (!spaces_moved(document.header, model, paper)) return;
  for (const Handle handle : layouts) {
    const auto found = document.objects.find(handle);
    if (found == document.objects.end()) continue;
    if (Layout* layout = found->second.get_if<Layout>())
      follow_spaces(document.header, *layout, model, paper);
  }
}

void settle_objects(Document& document) {
  index_context_scales(document);
  name_listed_groups(document);
}

Result<void> read_objects_section(SectionContext& context, Document& document) {
  DxfCodeReader& reader = context.reader;
  ObjectsRead* shared = context.objects_read;
  bool root_claimed = false;
  if (shared != nullptr && shared->any) {
    push_reader_note(document.notes, kNoteWarning,
                     "Section OBJECTS appears again; its objects are added to those read before");
    const auto root = document.objects.find(document.header.named_objects_dictionary_handle);
    root_claimed = root != document.objects.end() && root->second.get_if<Dictionary>() != nullptr;
  } else {
    document.objects.clear();
  }
  if (shared != nullptr) shared->any = true;
  ObjectStore store(document, root_claimed, shared != nullptr ? &shared->layouts : nullptr);
  // The passes over all objects run here only for a section read on its own.
  const auto finish = [&] {
    store.settle();
    if (shared == nullptr) settle_objects(document);
  };
  // An I/O failure ends the section; what was read is still stored.
  const auto fail = [&](Error error) -> Result<void> {
    finish();
    return std::unexpected(std::move(error));
  };
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) {
      if (!is_recoverable(next.error())) return fail(std::move(next.error()));
      if (Result<void> skipped = skip_failed_record(reader, {}, next.error(), document); !skipped)
        return fail(std::move(skipped.error()));
      continue;
    }
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code != 0) continue;  // groups left over before or between records
    if (pair.value == "ENDSEC") break;
    if (ends_open_section(reader, document.notes, "OBJECTS", pair)) break;

    const std::size_t before = store.size();
    std::string name(pair.value);  // the pair's text does not outlive the next read
    if (Result<void> read = read_object(reader, name, document, store); !read) {
      if (!is_recoverable(read.error())) return fail(std::move(read.error()));
      if (Result<void> skipped = skip_failed_record(reader, name, read.error(), document); !skipped)
        return fail(std::move(skipped.error()));
    }
    const std::size_t after = store.size();
    if (after > before) add_saturating(context.records, after - before);
  }
  finish();
  return {};
}

}  // namespace korvidan
