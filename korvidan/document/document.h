#pragma once

// Document: the drawing database that both readers fill and the preview pipeline reads. Header
// variables, the ten symbol tables, classes, the read's notes, the entities as shared records with a
// handle index, the objects by handle, the readers' handle-keyed indexes, the next handle and the
// version.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvidan/document/classes.h"
#include "korvidan/document/diagnostics.h"
#include "korvidan/document/dim_style.h"
#include "korvidan/document/dwg_build_indexes.h"
#include "korvidan/document/entity_arena.h"
#include "korvidan/document/handle_index.h"
#include "korvidan/document/header_variables.h"
#include "korvidan/document/summary_info.h"
#include "korvidan/document/symbol_table.h"
#include "korvidan/document/table_records.h"
#include "korvidan/entities/entity.h"
#include "korvidan/entities/extended_data.h"
#include "korvidan/objects/object.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"
#include "korvidan/support/keyed_hash.h"

namespace korvidan {

// An entity record shared by reference count (atomic). Whoever changes it goes through
// make_entity_mut, so other holders keep the version they had.
using SharedEntity = std::shared_ptr<const Entity>;

// A new shared record holding `entity`. Elements of Document::entities are made this way: the
// record itself is not const, which is what lets make_entity_mut change it in place. With an arena,
// the record (and its count) lies in the arena's memory instead of a heap block of its own.
SharedEntity make_shared_entity(Entity entity);
SharedEntity make_shared_entity(Entity entity, const std::shared_ptr<EntityArena>& arena);

// The copy-on-write step on one element of Document::entities: when the element is the record's
// only holder, the record itself; otherwise the element is pointed at a deep copy, which is
// returned, and the other holders keep the old record. Jobs may call this concurrently on distinct
// elements. A null element is an internal failure.
Entity& make_entity_mut(SharedEntity& element);

// The kind of a drawing's preview picture.
enum class PreviewKind : uint8_t {
  Bmp = 0,  // a device-independent bitmap (bitmap header first, no file header)
  Wmf = 1,
  Png = 2,
};

// The preview picture a DWG file carries, as stored.
struct PreviewImage {
  std::vector<uint8_t> bytes;
  PreviewKind kind = PreviewKind::Bmp;

  friend bool operator==(const PreviewImage&, const PreviewImage&) = default;
};

// A modeler entity's SAB data as the data store gave it: its length and SipHash-1-3 fingerprint.
struct SabFingerprint {
  Handle handle = 0;
  uint64_t sab_length = 0;
  uint64_t fingerprint = 0;

  friend bool operator==(const SabFingerprint&, const SabFingerprint&) = default;
};

// A field as the FIELD readers index it: its handle and the handles of its child fields.
struct FieldIndexEntry {
  Handle handle = 0;
  std::vector<Handle> child_handles;
};

class Document {
 public:
  // A new document: header defaults, empty tables, lists and maps, next handle 16, version AC1032,
  // then the default records (layer "0", the standard linetypes, styles, block records, layouts,
  // dictionaries and classes).
  Document();

  // A new document of the given version (the version the DWG file header names).
  static Document with_version(DwgVersion version);

  HeaderVariables header;
  SymbolTable<Layer> layers;
  SymbolTable<LineType> line_types;
  SymbolTable<TextStyle> text_styles;
  SymbolTable<BlockRecord> block_records;
  SymbolTable<DimStyle> dim_styles;
  SymbolTable<AppId> app_ids;
  SymbolTable<View> views;
  SymbolTable<VPort> vports;
  SymbolTable<Ucs> ucss;
  SymbolTable<VPortEntityHeader> vport_entity_headers;  // filled only from DWG files
  ClassList classes;
  ReaderNotes notes;
  // The entities in the order of addition; entity_index maps a handle to its latest position.
  std::vector<SharedEntity> entities;
  HandleIndex entity_index;
  // Every non-graphical object under its own handle.
  KeyedHashMap<Handle, Object> objects;
  KeyedHashMap<Handle, BlockVisibilityParameter> visibility_parameter_index;
  // Annotation-scale context data object to its scale.
  KeyedHashMap<Handle, Handle> context_scale_index;
  KeyedHashMap<Handle, Handle> handle_link_index;
  KeyedHashMap<Handle, FieldIndexEntry> field_index;
  SummaryInfo summary_info;
  KeyedHashMap<Handle, std::vector<ExtendedDataEntry>> extended_data_index;
  // A symbol-table record (or table) to its extension dictionary.
  KeyedHashMap<Handle, Handle> record_xdictionaries;
  KeyedHashMap<Handle, std::vector<Handle>> reactor_index;
  // What the DWG builder links besides: the raw extended data of table records and objects, block
  // representations (object -> block), complex-linetype definitions and components, view
  // representations, the owners of section definitions (each once, first seen first) and the
  // drawing's section view style.
  KeyedHashMap<Handle, std::vector<ExtendedDataBlock>> raw_extended_data_index;
  KeyedHashMap<Handle, Handle> block_representation_index;
  KeyedHashMap<Handle, LinetypeDefinitionLink> linetype_definition_index;
  KeyedHashMap<Handle, LinetypeComponentLink> linetype_component_index;
  KeyedHashMap<Handle, std::vector<Handle>> view_representation_index;
  std::vector<Handle> section_definitions;
  std::optional<SectionViewStyleData> section_view_style;
  // The entries that the DWG viewport-entity-header control object lists.
  std::vector<Handle> vport_entity_header_handles;
  // ACIS SAB records of the data-storage section not yet attached to their entities.
  std::vector<std::vector<uint8_t>> data_store_blobs;
  // The lowest handle the document hands out next; it never decreases.
  uint64_t next_handle = 16;
  DwgVersion version = DwgVersion::AC1032;
  // The version of the file read (none in a new document) and its maintenance release byte.
  std::optional<DwgVersion> source_version;
  uint8_t maintenance_version = 0;
  // What a DWG read keeps besides the drawing: the preview picture, the path read, the modeler
  // entities whose ACIS data lies in the data store (ascending handles, emptied when attached),
  // the data store section's bytes and the fingerprints of the SAB data attached from it.
  std::optional<PreviewImage> preview;
  std::optional<std::string> source_path;
  std::vector<Handle> data_store_handles;
  std::shared_ptr<const std::vector<uint8_t>> data_store_bytes;
  std::vector<SabFingerprint> sab_fingerprints;
  // The shared texts of the names the records hold (layers, linetypes, styles, block names): readers
  // take each name from here, so a name costs one allocation per drawing, not one per entity. Safe
  // to use from several threads; a copy of the document shares it.
  std::shared_ptr<NamePool> names = std::make_shared<NamePool>();
  // The memory of the entity records that add_entity and the readers add (see EntityArena).
  std::shared_ptr<EntityArena> entity_arena = std::make_shared<EntityArena>();

  // Adds an entity and returns its handle. A handle of 0 is replaced by an allocated one (also for
  // the attributes of an INSERT); a given handle raises next_handle and $HANDSEED to one past it
  // when they are lower, and never lowers them. An entity without owner goes to paper space (entity
  // mode 1) or model space; every kind but BLOCK, ENDBLK and ATTRIB is listed in the block record
  // that owns it, or in "*Model_Space", whose handle then becomes its owner. Fails only when a
  // handle is needed and none is free; the entity is then not added (the counters may have risen).
  [[nodiscard]] Result<Handle> add_entity(Entity entity);

  // The entity with that handle (the latest added under it), or none.
  const Entity* entity(Handle handle) const;
  // The same, made exclusive to this document first (copy-on-write), or none.
  Entity* entity_mut(Handle handle);
  // Every entity record in list order.
  std::span<const SharedEntity> register_entities() const { return entities; }

  // Hands out the lowest handle that is not below next_handle and $HANDSEED and is not in use
  // (is_handle_in_use); both counters then stand one past it. The largest handle, 2^64 - 1, is
  // never handed out. When no handle is free from $HANDSEED up (a file's seed at the very top), the
  // lowest free handle from next_handle up to the seed is handed out; next_handle then stands one
  // past it and the seed stays. When none is free there either (a handle at the very top raised
  // next_handle too), the lowest free handle below next_handle is handed out and both counters
  // stay; inside a HandleRun each such search starts past the handle the last one gave. When no
  // handle is left at all the result is an error and nothing changes. Outside a HandleRun each call
  // gathers the handles of the tables; inside one it looks them up.
  [[nodiscard]] Result<Handle> allocate_handle();

  // True when an entity, an object, a table record, a block record (or its BLOCK or ENDBLK handle)
  // or a table's control object has this handle. Attributes inside INSERT entities are not looked
  // at: add_entity keeps their handles below the counters.
  bool is_handle_in_use(Handle handle) const;

  // The first block record in table order whose handle is `handle`, or none (also for 0).
  BlockRecord* block_record_with_handle(Handle handle);

  // A stretch of work that hands out many handles or adds many entities: a section of a read, a
  // repair pass. While one is open, allocate_handle and is_handle_in_use look the handles of the
  // tables up in one sorted list, and add_entity and block_record_with_handle find block records
  // through one index, each made once when first needed, instead of walking the tables per call,
  // so that such work stays linear. The work inside may append table records and may change
  // handles of the tables to handles that allocate_handle handed out or that lie below
  // next_handle; it must not remove, replace or reorder records or give them other handles. Runs
  // nest; the outermost one keeps the lists.
  class HandleRun {
   public:
    explicit HandleRun(Document& document);
    ~HandleRun();
    HandleRun(const HandleRun&) = delete;
    HandleRun& operator=(const HandleRun&) = delete;

   private:
    Document& document_;
  };

  // Look-ups by name (without regard to case) and by handle; none when absent.
  const Layer* layer(std::string_view name) const { return layers.get(name); }
  const TextStyle* text_style(std::string_view name) const { return text_styles.get(name); }
  const BlockRecord* block_record(std::string_view name) const { return block_records.get(name); }
  const Object* object(Handle handle) const;

  // The passes after a read (document_passes.cpp, block_base_points.cpp, handle_repair.cpp).
  // Gives every xrecord and every multileader style the name under which a dictionary lists it (the
  // last in handle-then-name order); neither record stores its name itself.
  void normalize_object_entries();
  // Copies the settings of a material's "advmaterial" xrecord into the material.
  void link_material_entries();
  // Gives every layout that lists no viewports the handles of the VIEWPORT entities of its block
  // record (the one named by the layout's block record handle), in the record's order; a block
  // record without viewports gives an empty list. A layout whose block record is not found, or that
  // lists viewports already, keeps its list.
  void assign_layout_viewports();
  // Moves each block's contents so that its base point becomes the origin; BLOCK entities and block
  // records end with base point (0, 0, 0). A second run changes nothing.
  void apply_block_base_points();
  // The extension dictionary of the entity, table record or object with this handle, or none. A
  // record that names none may still own one: the dictionaries are then searched for it.
  std::optional<Handle> extension_dictionary(Handle handle) const;
  // The same for many handles at once: each handle that has an extension dictionary maps to it. One
  // walk over the objects serves every handle that needs the search.
  KeyedHashMap<Handle, Handle> extension_dictionaries(std::span<const Handle> handles) const;
  // Settles a document just read from DXF: control, BLOCK and ENDBLK handles, objects and later
  // entities that collide with the handle of a record or an entity move to fresh handles (table
  // records, block records and the first entity keep theirs), references to moved objects follow
  // them, every entity gets an owner and an entity mode, images without a path take their
  // definition's, and the two object passes run. When no handle is left a collision stays.
  void resolve_references();

  // After a DWG read, whose tables hold the file's records alone: adds, each under a new handle, the
  // records of a new document that a drawing needs and the file lacks. Those are the layer "0" and
  // the linetypes "ByBlock", "ByLayer" and "Continuous", which every drawing holds and the header
  // names, and the text style and dimension style "Standard" when the header's current style is not
  // in its table. A header handle of one of these records that names no record of its table takes
  // the new record's handle; nothing else changes, and no other default comes back.
  void add_required_records();

 private:
  // Fills a new document with its default records; called once, by the constructor.
  void add_defaults();
  // Every handle of the table side (control objects, records, BLOCK and ENDBLK handles), sorted,
  // without repeats.
  std::vector<Handle> table_side_handles() const;
  const std::vector<Handle>& run_table_side();
  // The extension dictionary that the record of a handle names itself; `search` when it names none
  // and the dictionaries it owns decide.
  struct OwnExtensionDictionary {
    std::optional<Handle> handle;
    bool search = false;
  };
  OwnExtensionDictionary own_extension_dictionary(Handle handle) const;
  BlockRecord* indexed_block_record(Handle handle);

  // What an open HandleRun keeps: its depth, the table side once gathered, and the first position
  // of each handle among the block records indexed so far. A copy of the document is in no run,
  // and a document assigned to drops the lists (its run, if any, gathers them again).
  struct RunState {
    uint32_t depth = 0;
    bool table_side_ready = false;
    std::vector<Handle> table_side;
    std::size_t indexed_block_records = 0;
    KeyedHashMap<Handle, std::size_t> block_record_positions;
    // Where allocate_handle's search below next_handle goes on: the handles under it are in use or
    // were handed out in this run.
    Handle lowest_unsearched = 1;

    RunState() = default;
    RunState(const RunState&) {}
    RunState& operator=(const RunState&) {
      drop_lists();
      return *this;
    }
    ~RunState() = default;
    void drop_lists();
  };
  RunState run_;
};

}  // namespace korvidan
