// Handle repair after a DXF read. A DXF file states every handle as text and nothing forces the
// handles of its table records, block records, entities and objects apart. The repair keeps the
// handles of table records, block records and (the first of equal) entities, moves whatever else
// collides to fresh handles from Document::allocate_handle, and makes every reference to a moved
// object follow it.
//
// Which references follow: the old handle of a moved object is, by construction, still the handle
// of a table record, a block record or an entity. A reference whose target is always an object
// (an extension dictionary, a dictionary entry, a style or definition object, a material, the
// header's dictionaries) follows the object. A reference whose target is always a table record or
// an entity (an owner block record, a layer, a UCS, a viewport entity, a linetype) keeps its value,
// because that record kept the handle. References whose target may be either (reactors, xrecord
// data, extended data) follow the object.

#include "korvidan/document/handle_repair.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

void remap_all(const HandleMap& map, std::vector<Handle>& handles) {
  for (Handle& h : handles) remap_handle(map, h);
}

void remap_extended_data(const HandleMap& map, std::vector<ExtendedDataEntry>& entries) {
  for (ExtendedDataEntry& entry : entries) {
    for (ExtendedDataValue& value : entry.values) {
      if (Handle* h = std::get_if<extended_data_index(ExtendedDataKind::DatabaseHandle)>(&value)) {
        remap_handle(map, *h);
      }
    }
  }
}

// Plot-settings group 333 of a layout keeps the shade-plot handle as text.
void remap_handle_text(const HandleMap& map, std::string& text) {
  const std::optional<Handle> value = parse_hex_digits(text);
  if (!value) return;
  const auto it = map.find(*value);
  if (it != map.end()) text = format_handle_hex(it->second);
}

// What the references of objects need besides the map: the extension dictionaries whose owner is an
// entity or table record that kept a handle shared with a moved object. Their owner means that
// record, not the moved object.
struct ObjectRemap {
  const HandleMap& map;
  const KeyedHashSet<Handle>& dictionaries_of_kept_records;

  template <class Record>
  void common(Record& r) const {
    remap_handle(map, r.owner);
    remap_all(map, r.reactors);
    remap_handle(map, r.xdictionary);
  }

  // An extension dictionary of a kept record keeps that record as its owner.
  void owner(Handle handle, Handle& owner_field) const {
    if (!dictionaries_of_kept_records.contains(handle)) remap_handle(map, owner_field);
  }

  // The object kinds whose records do not hold their handle fields yet (dynamic-block, associative,
  // index, geodata, wrapper, linetype component and proxy objects, block visibility parameters, the
  // extended objects other than data tables) are extended here when their readers add those fields;
  // a record without such fields has nothing to rewrite.
  void operator()(Dictionary& r) const {
    owner(r.handle, r.owner);
    remap_handle(map, r.spare_handle);  // its extension dictionary
    for (DictionaryEntry& entry : r.entries) remap_handle(map, entry.handle);
  }
  void operator()(DictionaryWithDefault& r) const {
    owner(r.handle, r.owner);
    for (DictionaryEntry& entry : r.entries) remap_handle(map, entry.handle);
    remap_handle(map, r.default_handle);
  }
  void operator()(Layout& r) const {
    common(r);
    // The block record, the last active viewport, the UCSs and the plot view are table records or
    // entities, which keep their handles.
    remap_handle(map, r.shade_plot_handle);
    if (r.plot_setting_groups) {
      for (auto& [code, text] : *r.plot_setting_groups) {
        if (code == 333) remap_handle_text(map, text);
      }
    }
  }
  void operator()(PlotSettings& r) const {
    common(r);
    remap_handle(map, r.shade_plot_handle);
  }
  void operator()(XRecord& r) const {
    common(r);
    for (XRecordEntry& entry : r.entries) {
      if (Handle* h = std::get_if<Handle>(&entry.value)) remap_handle(map, *h);
    }
    for (XRecordReference& reference : r.references) remap_handle(map, reference.handle);
  }
  void operator()(Material& r) const { common(r); }
  void operator()(VisualStyle& r) const { common(r); }
  // The second handle of a DXF geographic record names a block record, which keeps its handle.
  void operator()(GeoData& r) const {
    if (DxfGeoData* data = r.dxf.get()) common(*data);
  }
  // Table content: the table style, the fields, the data links and the handles that values hold
  // follow their objects. A content's block record and attribute definitions, the text styles and
  // the border linetypes are table records or entities, which keep their handles.
  void operator()(TableContent& r) const {
    common(r);
    remap_handle(map, r.table_style);
    remap_all(map, r.field_handles);
    for (TableColumn& column : r.columns) custom_data(column.custom_data);
    for (TableRow& row : r.rows) {
      custom_data(row.custom_data);
      for (TableCell& cell : row.cells) {
        if (TableContentCellData* data = cell.table_content.get()) {
          custom_data(data->custom_data);
          remap_handle(map, data->data_link);
        }
        for (TableCellContent& content : cell.contents) {
          remap_handle(map, content.field);
          remap_handle(map, content.value.handle);
        }
      }
    }
  }
  void custom_data(std::vector<CustomDataItem>& items) const {
    for (CustomDataItem& item : items) remap_handle(map, item.value.handle);
  }
  void operator()(MLineStyle& r) const { owner(r.handle, r.owner); }
  // The owners of these styles, definitions and filters are dictionaries, which follow when they
  // move; the handles a multileader style names (linetype, arrowhead and content blocks, text
  // style) are table records and block records, which keep theirs.
  void operator()(TableStyle& r) const { owner(r.handle, r.owner); }
  void operator()(MLeaderStyle& r) const { owner(r.handle, r.owner); }
  void operator()(UnderlayDefinition& r) const { owner(r.handle, r.owner); }
  void operator()(SpatialFilter& r) const { owner(r.handle, r.owner); }
  void operator()(PlaceHolder& r) const { owner(r.handle, r.owner); }
  // A draw-order table's entries and its block record keep their handles; its owner may be an object.
  void operator()(SortEntitiesTable& r) const { owner(r.handle, r.owner); }
  void operator()(DictionaryVar& r) const { owner(r.handle, r.owner_handle); }
  void operator()(UnknownObject& r) const { owner(r.handle, r.owner); }
  // A DXF support object: a layer index entry names an ID buffer, an object. The handles of ID
  // buffers, break data and table geometry name entities; those of cell styles, table records.
  void operator()(IndexObject& r) const {
    common(r);
    if (r.dxf.get() == nullptr) return;
    if (auto* index = std::get_if<dxf_objects::LayerIndex>(&r.dxf->data)) {
      for (dxf_objects::LayerIndexEntry& entry : index->entries) remap_handle(map, entry.entry_handle);
    }
  }
  // A DXF field: its owner, the fields and objects it refers to and the objects that its value and
  // data sets name follow their objects.
  void operator()(Field& r) const {
    owner(r.handle, r.owner);
    dxf_objects::FieldRecord* data = r.dxf.get();
    if (data == nullptr) return;
    remap_all(map, data->child_fields);
    remap_all(map, data->objects);
    remap_handle(map, data->value.object_handle);
    for (dxf_objects::FieldDataSet& set : data->data_sets) remap_handle(map, set.value.object_handle);
  }
  // The handle cells of a DXF data table name objects, which follow theirs.
  void operator()(ExtendedObject& r) const {
    if (r.render.get() == nullptr) return;
    if (auto* table = std::get_if<dxf_objects::DataTable>(&r.render->kind)) {
      for (dxf_objects::DataTableColumn& column : table->columns) {
        for (DataTableCell& cell : column.cells) {
          if (Handle* h = std::get_if<Handle>(&cell.value)) remap_handle(map, *h);
        }
      }
    }
  }
  void operator()(FieldList& r) const {
    owner(r.handle, r.owner);
    if (r.dxf_record) remap_all(map, r.dxf_record->fields);
  }
  // DXF context data: the annotation scales are SCALE objects. A hatch view's viewport and a
  // dimension's block are entities and block records, which keep their handles.
  void operator()(ObjectContextData& r) const {
    common(r);
    remap_handle(map, r.annotation_scale);
    if (r.fields.get() == nullptr) return;
    if (auto* attribute = std::get_if<MTextAttributeContext>(r.fields.get())) {
      if (attribute->embedded) remap_handle(map, attribute->embedded->annotation_scale);
    }
  }
  template <class Other>
  void operator()(Other&) const {}
};

// The references of an entity's common data whose target is an object; the owner (a block record
// or an entity) and the linetype (a table record) keep theirs.
void remap_common(const HandleMap& map, EntityCommon& c) {
  if (c.extras() == nullptr) return;  // none of these is set
  c.edit_extras([&map](EntityCommonExtras& x) {
    remap_handle(map, x.xdictionary);
    remap_all(map, x.reactors);
    remap_handle(map, x.color_handle);
    remap_handle(map, x.full_visual_style);
    remap_handle(map, x.face_visual_style);
    remap_handle(map, x.edge_visual_style);
    remap_handle(map, x.material);
    remap_handle(map, x.plot_style);
    remap_extended_data(map, x.extended_data);
  });
}

// Rewrites the references of an entity whose target is an object.
void remap_entity(const HandleMap& map, Entity& entity) {
  remap_common(map, entity.common_mut());
  switch (entity.kind()) {
    case EntityKind::Insert: {
      Insert& insert = entity.get<kind_index(EntityKind::Insert)>();
      remap_handle(map, insert.view_rep_handle);
      for (Attribute& attribute : insert.attributes) remap_common(map, attribute.common);
      break;
    }
    case EntityKind::RasterImage: {
      RasterImage& image = entity.get<kind_index(EntityKind::RasterImage)>();
      remap_handle(map, image.image_def_handle);
      remap_handle(map, image.image_def_reactor_handle);
      break;
    }
    case EntityKind::Wipeout: {
      Wipeout& wipeout = entity.get<kind_index(EntityKind::Wipeout)>();
      remap_handle(map, wipeout.image_def_handle);
      remap_handle(map, wipeout.image_def_reactor_handle);
      break;
    }
    case EntityKind::Underlay:
      remap_handle(map, entity.get<kind_index(EntityKind::Underlay)>().definition_handle);
      break;
    case EntityKind::MLine:
      remap_handle(map, entity.get<kind_index(EntityKind::MLine)>().style_handle);
      break;
    case EntityKind::MultiLeader:
      remap_handle(map, entity.get<kind_index(EntityKind::MultiLeader)>().leader_style_handle);
      break;
    case EntityKind::Table:
      remap_handle(map, entity.get<kind_index(EntityKind::Table)>().table_style_handle);
      break;
    case EntityKind::Viewport: {
      Viewport& viewport = entity.get<kind_index(EntityKind::Viewport)>();
      remap_handle(map, viewport.background_handle);
      remap_handle(map, viewport.shade_plot_handle);
      remap_handle(map, viewport.visual_style_handle);
      remap_handle(map, viewport.sun_handle);
      break;
    }
    case EntityKind::SectionLine: {
      SectionLine& line = entity.get<kind_index(EntityKind::SectionLine)>();
      remap_handle(map, line.first_handle);
      remap_handle(map, line.second_handle);
      break;
    }
    case EntityKind::DrawingView: {
      DrawingView& view = entity.get<kind_index(EntityKind::DrawingView)>();
      remap_handle(map, view.first_handle);
      remap_handle(map, view.second_handle);
      break;
    }
    case EntityKind::ExtendedEntity: {
      // Proxy entities refer to objects through their handle list, the plain ones and those whose
      // data is a registered-class payload (kind 88, kept as a generic record) alike.
      ExtendedEntity& extended = entity.get<kind_index(EntityKind::ExtendedEntity)>();
      if (ProxyEntityData* proxy = std::get_if<ProxyEntityData>(&extended.data)) {
        for (ProxyObjectReference& reference : proxy->object_references) remap_handle(map, reference.handle);
      } else if (GenericEntityData* generic = std::get_if<GenericEntityData>(&extended.data)) {
        for (ProxyObjectReference& reference : generic->object_references)
          remap_handle(map, reference.handle);
      }
      break;
    }
    // Kinds with no reference of their own that this repair rewrites, named one by one without a
    // default, so that a new kind fails to compile until its references are looked at.
    case EntityKind::Point:
    case EntityKind::Line:
    case EntityKind::Circle:
    case EntityKind::Arc:
    case EntityKind::Ellipse:
    case EntityKind::Polyline:
    case EntityKind::Polyline2D:
    case EntityKind::Polyline3D:
    case EntityKind::LwPolyline:
    case EntityKind::Text:
    case EntityKind::MText:
    case EntityKind::Spline:
    case EntityKind::Helix:
    case EntityKind::Dimension:
    case EntityKind::Hatch:
    case EntityKind::Solid:
    case EntityKind::Face3D:
    case EntityKind::Block:
    case EntityKind::BlockEnd:
    case EntityKind::Ray:
    case EntityKind::XLine:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute:
    case EntityKind::Leader:
    case EntityKind::Mesh:
    case EntityKind::Solid3D:
    case EntityKind::Region:
    case EntityKind::Body:
    case EntityKind::Surface:
    case EntityKind::Tolerance:
    case EntityKind::PolyfaceMesh:
    case EntityKind::Shape:
    case EntityKind::SequenceEnd:
    case EntityKind::Ole2Frame:
    case EntityKind::PolygonMesh:
    case EntityKind::Light:
    case EntityKind::UnknownEntity:
      break;
  }
}

template <class Value>
void move_index_key(KeyedHashMap<Handle, Value>& index, Handle from, Handle to) {
  auto node = index.extract(from);
  if (node.empty()) return;
  node.key() = to;
  index.insert_or_assign(to, std::move(node.mapped()));
}

bool is_paper_space_name(std::string_view name) {
  constexpr std::string_view kStem = "*PAPER_SPACE";
  if (name.size() < kStem.size()) return false;
  for (std::size_t i = 0; i < kStem.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kStem[i]) return false;
  }
  for (std::size_t i = kStem.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

template <class Record>
void raise_over_table(const SymbolTable<Record>& table, const auto& raise) {
  raise(table.handle);
  for (const Record& record : table) raise(record.handle);
}

// The handles in use while the repair runs: sorted arrays for the many taken at its start (the
// records, the entities, the objects), a short list for the few taken later. The entities' handles
// come in file order, which is ascending in most drawings: such a list is searched where it is, and
// only one that is not is copied and sorted. Arrays of 200,000 handles are a fraction of what a hash
// set of them would hold at the peak of a read.
class TakenHandles {
 public:
  // `entity_handles` must outlive this set.
  TakenHandles(std::vector<Handle> records, const std::vector<Handle>& entity_handles)
      : records_(std::move(records)) {
    sort_unique(records_);
    if (ascending_from_one(entity_handles)) {
      entities_ = entity_handles;
      return;
    }
    sorted_entities_.reserve(entity_handles.size());
    for (const Handle h : entity_handles) {
      if (h != 0) sorted_entities_.push_back(h);
    }
    sort_unique(sorted_entities_);
    entities_ = sorted_entities_;
  }
  TakenHandles(const TakenHandles&) = delete;  // entities_ may point into the set itself
  TakenHandles& operator=(const TakenHandles&) = delete;
  // Adds the objects' handles; until then contains answers for records and entities only.
  void add_objects(std::vector<Handle> objects) {
    objects_ = std::move(objects);
    sort_unique(objects_);
  }
  bool contains(Handle h) const {
    return std::binary_search(records_.begin(), records_.end(), h) ||
           std::binary_search(entities_.begin(), entities_.end(), h) ||
           std::binary_search(objects_.begin(), objects_.end(), h) ||
           std::find(later_.begin(), later_.end(), h) != later_.end();
  }
  void insert(Handle h) {
    if (!contains(h)) later_.push_back(h);
  }

 private:
  static void sort_unique(std::vector<Handle>& handles) {
    if (!std::is_sorted(handles.begin(), handles.end())) std::sort(handles.begin(), handles.end());
    handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
  }
  // Strictly ascending and without the null handle: sorted, unique and searchable as it is.
  static bool ascending_from_one(const std::vector<Handle>& handles) {
    return std::adjacent_find(handles.begin(), handles.end(), std::greater_equal<Handle>()) ==
               handles.end() &&
           (handles.empty() || handles.front() != 0);
  }

  std::vector<Handle> records_;
  std::span<const Handle> entities_;     // the caller's list, or sorted_entities_
  std::vector<Handle> sorted_entities_;  // the entities' handles when their list is not ascending
  std::vector<Handle> objects_;
  std::vector<Handle> later_;
};

// The handles of the records that entities hold inside them (attributes, vertices, faces, the
// SEQENDs that end them), which no list of the document names: the repair hands none of them out,
// nor any of the held handles of the run it is nested in.
class NestedHandles final : public Document::HeldHandles {
 public:
  explicit NestedHandles(const Document::HeldHandles* outer) : outer_(outer) {}
  void add(Handle h) {
    if (h != 0) handles_.push_back(h);
  }
  void settle() {
    std::sort(handles_.begin(), handles_.end());
    handles_.erase(std::unique(handles_.begin(), handles_.end()), handles_.end());
  }
  std::optional<Handle> lowest_from(Handle from) const override {
    std::optional<Handle> lowest;
    const auto at = std::lower_bound(handles_.begin(), handles_.end(), from);
    if (at != handles_.end()) lowest = *at;
    if (outer_ != nullptr) {
      const std::optional<Handle> outer = outer_->lowest_from(from);
      if (outer && (!lowest || *outer < *lowest)) lowest = outer;
    }
    return lowest;
  }

 private:
  const Document::HeldHandles* outer_;
  std::vector<Handle> handles_;
};

// Adds the handles of the records an entity holds inside it to `nested`.
void add_nested_handles(const Entity& entity, NestedHandles& nested) {
  switch (entity.kind()) {
    case EntityKind::Insert: {
      const Insert& insert = entity.get<kind_index(EntityKind::Insert)>();
      for (const Attribute& attribute : insert.attributes) nested.add(attribute.common.handle);
      if (insert.spare_handle) nested.add(*insert.spare_handle);
      break;
    }
    case EntityKind::Polyline3D:
      for (const Polyline3DVertex& vertex : entity.get<kind_index(EntityKind::Polyline3D)>().vertices)
        nested.add(vertex.handle);
      break;
    case EntityKind::PolygonMesh:
      for (const PolygonMeshVertex& vertex : entity.get<kind_index(EntityKind::PolygonMesh)>().vertices)
        nested.add(vertex.common.handle);
      break;
    case EntityKind::PolyfaceMesh: {
      const PolyfaceMesh& mesh = entity.get<kind_index(EntityKind::PolyfaceMesh)>();
      for (const PolyfaceVertex& vertex : mesh.vertices) nested.add(vertex.common.handle);
      for (const PolyfaceFace& face : mesh.faces) nested.add(face.common.handle);
      nested.add(mesh.seqend_handle);
      break;
    }
    default:
      break;
  }
}

template <class Record>
void take_records(const SymbolTable<Record>& table, std::vector<Handle>& handles) {
  for (const Record& record : table) {
    if (record.handle != 0) handles.push_back(record.handle);
  }
}

}  // namespace

void remap_handle(const HandleMap& handle_map, Handle& handle) {
  if (handle_map.empty()) return;
  const auto it = handle_map.find(handle);
  if (it != handle_map.end()) handle = it->second;
}

void remap_handle(const HandleMap& handle_map, std::optional<Handle>& handle) {
  if (handle) remap_handle(handle_map, *handle);
}

void remap_record_handles(BlockVisibilityParameter& record, const HandleMap& handle_map) {
  // The record keeps no handle fields besides its own handle yet; the dynamic-block readers that add
  // its entity and visibility-state handles rewrite them here.
  static_cast<void>(record);
  static_cast<void>(handle_map);
}

std::optional<Object> take_object_by_handle(KeyedHashMap<Handle, Object>& objects, Handle handle) {
  auto node = objects.extract(handle);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

namespace {

// True when no two entities share a non-zero handle. `handles` holds the entity handles in list
// order. In most drawings they ascend, which settles it at once; otherwise the handle index tells it
// when it names every entity (as add_entity and the readers keep it), so that no map is built.
bool handles_are_unique(const Document& doc, const std::vector<Handle>& handles) {
  Handle previous = 0;
  bool ascending = true;
  std::size_t with_handle = 0;
  for (const Handle h : handles) {
    if (h == 0) continue;
    ascending = ascending && (with_handle == 0 || h > previous);
    previous = h;
    ++with_handle;
  }
  if (ascending) return true;
  for (const Handle h : handles) {
    if (h != 0 && !doc.entity_index.contains(h)) return false;
  }
  std::size_t indexed = 0;
  for (const auto& [h, position] : doc.entity_index) {
    if (h == 0) continue;
    if (position >= handles.size() || handles[position] != h) return false;
    ++indexed;
  }
  // Every handle is indexed and every index entry is an entity's own handle: the entities hold
  // exactly `indexed` distinct handles, so there is a repeat only when there are more of them.
  return with_handle == indexed;
}

}  // namespace

// The block records that list a repeated handle are matched to the entities first by owner, then in
// order, and the listings of the later entities take their new handles.
std::vector<RenumberedEntity> renumber_repeated_entities(Document& doc, const std::vector<Handle>& handles) {
  std::vector<RenumberedEntity> renumbered;
  if (handles_are_unique(doc, handles)) return renumbered;
  KeyedHashMap<Handle, std::size_t> first_position;
  KeyedHashMap<Handle, std::vector<std::size_t>> later_positions;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const Handle h = handles[i];
    if (h == 0) continue;
    if (!first_position.emplace(h, i).second) later_positions[h].push_back(i);
  }
  if (later_positions.empty()) return renumbered;

  // Handle order, so that the fresh handles do not depend on hash order.
  std::vector<Handle> repeated;
  repeated.reserve(later_positions.size());
  for (const auto& [h, positions] : later_positions) repeated.push_back(h);
  std::sort(repeated.begin(), repeated.end());

  struct Listing {
    std::size_t record = 0;
    std::size_t position = 0;
    std::size_t entity = SIZE_MAX;  // the index into `entity_positions` it was matched with
  };
  KeyedHashMap<Handle, std::vector<Listing>> listings;
  for (std::size_t r = 0; r < doc.block_records.size(); ++r) {
    const std::vector<Handle>& handles = doc.block_records.at(r).entity_handles;
    for (std::size_t p = 0; p < handles.size(); ++p) {
      if (later_positions.contains(handles[p])) listings[handles[p]].push_back({r, p});
    }
  }

  for (const Handle h : repeated) {
    std::vector<std::size_t> entity_positions{first_position.at(h)};
    const std::vector<std::size_t>& later = later_positions.at(h);
    entity_positions.insert(entity_positions.end(), later.begin(), later.end());

    std::vector<Handle> fresh(entity_positions.size(), h);
    for (std::size_t j = 1; j < entity_positions.size(); ++j) {
      const Result<Handle> n = doc.allocate_handle();
      if (!n) break;  // no handle left: the rest keep the repeated one
      fresh[j] = *n;
      Entity& entity = make_entity_mut(doc.entities[entity_positions[j]]);
      entity.as_ops().set_handle(*n);
      if (Insert* insert = entity.get_if<kind_index(EntityKind::Insert)>()) {
        for (Attribute& attribute : insert->attributes) {
          if (attribute.common.owner == h) attribute.common.owner = *n;
        }
      }
      doc.entity_index.insert_or_assign(*n, entity_positions[j]);
      renumbered.push_back({entity_positions[j], h, *n});
    }
    doc.entity_index.insert_or_assign(h, entity_positions.front());

    auto found = listings.find(h);
    if (found == listings.end()) continue;
    std::vector<Listing>& places = found->second;
    // Each entity takes the first place not yet taken in a block record that has its owner's
    // handle. The places of each such handle are taken in listing order, so a cursor per handle
    // finds that place without walking the places taken before it.
    KeyedHashMap<Handle, std::vector<std::size_t>> places_by_record;
    for (std::size_t i = 0; i < places.size(); ++i) {
      places_by_record[doc.block_records.at(places[i].record).handle].push_back(i);
    }
    KeyedHashMap<Handle, std::size_t> next_by_record;
    std::vector<bool> matched(entity_positions.size(), false);
    for (std::size_t j = 0; j < entity_positions.size(); ++j) {
      const Handle owner = doc.entities[entity_positions[j]]->common().owner;
      if (owner == 0) continue;
      const auto candidates = places_by_record.find(owner);
      if (candidates == places_by_record.end()) continue;
      std::size_t& next = next_by_record[owner];
      if (next == candidates->second.size()) continue;
      places[candidates->second[next++]].entity = j;
      matched[j] = true;
    }
    std::size_t next_place = 0;
    for (std::size_t j = 0; j < entity_positions.size(); ++j) {
      if (matched[j]) continue;
      while (next_place < places.size() && places[next_place].entity != SIZE_MAX) ++next_place;
      if (next_place == places.size()) break;
      places[next_place].entity = j;
    }
    for (const Listing& place : places) {
      if (place.entity != SIZE_MAX && place.entity > 0) {
        doc.block_records.at(place.record).entity_handles[place.position] = fresh[place.entity];
      }
    }
  }
  return renumbered;
}

void Document::resolve_references() {
  // 1. Raise next_handle above every handle a fresh one must not meet. The entities' handles are
  // kept in list order for the steps below, which then need not visit every entity again; the
  // handles of the records inside them are held, so that no fresh handle is one of them either.
  const auto raise = [this](Handle h) {
    if (h >= next_handle) next_handle = h == kLargestHandle ? h : h + 1;
  };
  NestedHandles nested(run_.held);
  std::vector<Handle> entity_handles;
  entity_handles.reserve(entities.size());
  for (const SharedEntity& element : entities) {
    const Handle h = element->common().handle;
    entity_handles.push_back(h);
    raise(h);
    if (const Insert* insert = element->get_if<kind_index(EntityKind::Insert)>()) {
      for (const Attribute& attribute : insert->attributes) raise(attribute.common.handle);
    }
    add_nested_handles(*element, nested);
  }
  nested.settle();
  // The repair changes table handles only to fresh ones, so one run serves all its allocations.
  HandleRun run(*this, &nested);
  std::vector<Handle> object_keys;
  object_keys.reserve(objects.size());
  for (const auto& [key, object] : objects) {
    raise(key);
    if (key != 0) object_keys.push_back(key);
  }
  raise(block_records.handle);
  for (const BlockRecord& record : block_records) {
    raise(record.handle);
    for (const Handle h : record.entity_handles) raise(h);
  }
  raise_over_table(layers, raise);
  raise_over_table(line_types, raise);
  raise_over_table(text_styles, raise);
  raise_over_table(dim_styles, raise);
  raise_over_table(app_ids, raise);
  raise_over_table(views, raise);
  raise_over_table(vports, raise);
  raise_over_table(ucss, raise);
  raise_over_table(vport_entity_headers, raise);

  // 2. The handles that records and entities keep, then those of the objects.
  std::vector<Handle> record_handles;
  take_records(layers, record_handles);
  take_records(line_types, record_handles);
  take_records(text_styles, record_handles);
  take_records(vports, record_handles);
  take_records(views, record_handles);
  take_records(ucss, record_handles);
  take_records(app_ids, record_handles);
  take_records(dim_styles, record_handles);
  take_records(vport_entity_headers, record_handles);
  take_records(block_records, record_handles);
  TakenHandles taken(std::move(record_handles), entity_handles);
  // The objects whose handle a record or an entity already has, in ascending order.
  std::vector<Handle> colliding_objects;
  for (const Handle key : object_keys) {
    if (taken.contains(key)) colliding_objects.push_back(key);
  }
  std::sort(colliding_objects.begin(), colliding_objects.end());
  taken.add_objects(std::move(object_keys));

  // A fresh handle, or none when the drawing has no handle left (the collision then stays).
  const auto fresh = [this]() -> std::optional<Handle> {
    const Result<Handle> h = allocate_handle();
    if (!h) return std::nullopt;
    return *h;
  };

  // 3. Control handles that collide move; the colliding record keeps its handle.
  // Every record the repair gives another handle is named in a note.
  const auto note_moved = [this](std::string what, Handle from, Handle to) {
    what += ' ';
    what += format_handle_hex(from);
    what += ": the handle is held by another record; moved to ";
    what += format_handle_hex(to);
    push_reader_note(notes, kNoteWarning, std::move(what));
  };
  const auto settle_control = [&](std::string_view table, Handle& table_handle, Handle& header_mirror) {
    if (taken.contains(table_handle)) {
      if (const std::optional<Handle> n = fresh()) {
        note_moved("Table " + std::string(table) + " control object", table_handle, *n);
        table_handle = *n;
        header_mirror = *n;
      }
    }
    taken.insert(table_handle);
  };
  settle_control("VPORT", vports.handle, header.vport_control_handle);
  settle_control("LTYPE", line_types.handle, header.linetype_control_handle);
  settle_control("LAYER", layers.handle, header.layer_control_handle);
  settle_control("STYLE", text_styles.handle, header.style_control_handle);
  settle_control("VIEW", views.handle, header.view_control_handle);
  settle_control("UCS", ucss.handle, header.ucs_control_handle);
  settle_control("APPID", app_ids.handle, header.appid_control_handle);
  settle_control("DIMSTYLE", dim_styles.handle, header.dimstyle_control_handle);
  settle_control("BLOCK_RECORD", block_records.handle, header.block_control_handle);
  settle_control("VP_ENT_HDR", vport_entity_headers.handle, header.viewport_entity_header_control_handle);

  // 4. BLOCK and ENDBLK handles that collide move.
  for (BlockRecord& record : block_records) {
    for (const auto& [h, what] :
         {std::pair{&record.block_entity_handle, "BLOCK"}, std::pair{&record.end_block_handle, "ENDBLK"}}) {
      if (*h != 0 && taken.contains(*h)) {
        if (const std::optional<Handle> n = fresh()) {
          note_moved(std::string(what) + " of block " + record.name, *h, *n);
          *h = *n;
        }
      }
    }
  }

  // 5 and 6. Objects that share a handle with a record or an entity move, in ascending order of
  // their old handles; an object is never stored over another.
  std::vector<std::pair<Handle, Handle>> renumbered;
  for (const Handle k : colliding_objects) {
    const std::optional<Handle> n = fresh();
    if (!n || objects.contains(*n)) continue;
    std::optional<Object> object = take_object_by_handle(objects, k);
    if (!object) continue;
    set_object_handle(*object, *n);
    objects.emplace(*n, std::move(*object));
    renumbered.emplace_back(k, *n);
    note_moved("Object", k, *n);
  }

  for (const RenumberedEntity& moved : renumber_repeated_entities(*this, entity_handles)) {
    note_moved("Entity " + std::string(entities[moved.position]->as_ops().entity_type()), moved.read_handle,
               moved.new_handle);
  }

  if (!renumbered.empty()) {
    const HandleMap handle_map(renumbered.begin(), renumbered.end());

    // 9. References inside objects.
    KeyedHashSet<Handle> dictionaries_of_kept_records;
    for (const SharedEntity& element : entities) {
      const EntityCommon& c = element->common();
      if (handle_map.contains(c.handle) && c.xdictionary())
        dictionaries_of_kept_records.insert(*c.xdictionary());
    }
    for (const auto& [record, dictionary] : record_xdictionaries) {
      if (handle_map.contains(record)) dictionaries_of_kept_records.insert(dictionary);
    }
    const ObjectRemap object_remap{handle_map, dictionaries_of_kept_records};
    for (auto& [key, object] : objects) visit_object_record(object, object_remap);

    // 10. Indexes keyed by object handle.
    for (const auto& [k, n] : renumbered) {
      move_index_key(visibility_parameter_index, k, n);
      move_index_key(context_scale_index, k, n);
      move_index_key(handle_link_index, k, n);
      move_index_key(field_index, k, n);
      move_index_key(extended_data_index, k, n);
      move_index_key(record_xdictionaries, k, n);
      move_index_key(reactor_index, k, n);
    }
    for (auto& [key, record] : visibility_parameter_index) remap_record_handles(record, handle_map);
    for (auto& [key, field] : field_index) {
      remap_handle(handle_map, field.handle);
      remap_all(handle_map, field.child_handles);
    }
    for (auto& [key, value] : context_scale_index) remap_handle(handle_map, value);
    for (auto& [key, value] : handle_link_index) remap_handle(handle_map, value);
    for (auto& [key, value] : record_xdictionaries) remap_handle(handle_map, value);
    for (auto& [key, values] : reactor_index) remap_all(handle_map, values);
    for (auto& [key, entries] : extended_data_index) remap_extended_data(handle_map, entries);

    // 11. Header and tables.
    for (Handle* h : {&header.cmlstyle_handle, &header.named_objects_dictionary_handle,
                      &header.group_dictionary_handle, &header.mlinestyle_dictionary_handle,
                      &header.layout_dictionary_handle, &header.plotsettings_dictionary_handle,
                      &header.plotstyle_dictionary_handle, &header.material_dictionary_handle,
                      &header.color_dictionary_handle, &header.visualstyle_dictionary_handle}) {
      remap_handle(handle_map, *h);
    }
    for (BlockRecord& record : block_records) remap_handle(handle_map, record.layout_handle);
    for (View& view : views) {
      remap_handle(handle_map, view.background_handle);
      remap_handle(handle_map, view.live_section_handle);
      remap_handle(handle_map, view.visual_style_handle);
      remap_handle(handle_map, view.sun_handle);
    }
    for (VPort& vport : vports) {
      remap_handle(handle_map, vport.background_handle);
      remap_handle(handle_map, vport.visual_style_handle);
      remap_handle(handle_map, vport.sun_handle);
    }

    // 12. References inside entities.
    for (SharedEntity& element : entities) remap_entity(handle_map, make_entity_mut(element));
  }

  // 13. Paper-space block records.
  KeyedHashSet<Handle> paper_spaces;
  for (const BlockRecord& record : block_records) {
    if (is_paper_space_name(record.name)) paper_spaces.insert(record.handle);
  }

  // 14. Owners from block membership; an entity listed twice gets the first record's handle.
  for (const BlockRecord& record : block_records) {
    for (const Handle h : record.entity_handles) {
      const auto it = entity_index.find(h);
      if (it == entity_index.end() || it->second >= entities.size()) continue;
      if (entities[it->second]->common().owner != 0) continue;
      make_entity_mut(entities[it->second]).common_mut().owner = record.handle;
    }
  }

  // 15. Owners and modes of all entities.
  for (SharedEntity& element : entities) {
    const EntityCommon& c = element->common();
    Handle owner = c.owner;
    if (owner == 0) {
      owner = c.entity_mode == 1 ? header.paper_space_block_handle : header.model_space_block_handle;
    }
    const uint8_t mode = owner == header.model_space_block_handle ? 2 : paper_spaces.contains(owner) ? 1 : 0;
    if (owner == c.owner && c.entity_mode == mode) continue;
    EntityCommon& changed = make_entity_mut(element).common_mut();
    changed.owner = owner;
    changed.entity_mode = mode;
  }

  // 16. Image paths from the image definitions.
  KeyedHashMap<Handle, const std::string*> image_paths;
  for (const auto& [key, object] : objects) {
    if (const ImageDefinition* definition = std::get_if<ImageDefinition>(&object)) {
      if (!definition->file_name.empty()) image_paths.emplace(definition->handle, &definition->file_name);
    }
  }
  if (!image_paths.empty()) {
    for (SharedEntity& element : entities) {
      const RasterImage* image = element->get_if<kind_index(EntityKind::RasterImage)>();
      if (image == nullptr || !image->image_name.empty() || !image->image_def_handle) continue;
      const auto it = image_paths.find(*image->image_def_handle);
      if (it == image_paths.end()) continue;
      (make_entity_mut(element)).get<kind_index(EntityKind::RasterImage)>().image_name = *it->second;
    }
  }

  // 17. The object passes.
  normalize_object_entries();
  link_material_entries();
}

}  // namespace korvidan
