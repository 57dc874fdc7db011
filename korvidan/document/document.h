#pragma once

// Document: the drawing database that both readers fill and the preview pipeline reads. Header
// variables, the ten symbol tables, classes, the read's notes, the entities as shared records with a
// handle index, the objects by handle, the readers' handle-keyed indexes, the next handle and the
// version.

#include <cstddef>
#include <cstdint>
#include <map>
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
#include "korvidan/document/read_work.h"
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
  // What the passes of the read that filled the document cost (read_work.h).
  ReadWork work;

  // Adds an entity and returns its handle. A handle of 0 is replaced by an allocated one (also for
  // the attributes of an INSERT); a given handle raises next_handle and $HANDSEED to one past it
  // when they are lower, and never lowers them. An entity without owner goes to paper space (entity
  // mode 1) or model space; every kind but BLOCK, ENDBLK and ATTRIB is listed in the block record
  // that owns it, or in "*Model_Space", whose handle then becomes its owner. Fails only when a
  // handle is needed and none is free; the entity is then not added (the counters may have risen).
  [[nodiscard]] Result<Handle> add_entity(Entity entity);

  // Where an entity added without all its handles waits for them: its place in `entities` and, when
  // a block record lists it, that record's place in its table and the entity's place in the list.
  struct WaitingEntity {
    std::size_t position = 0;
    std::optional<std::size_t> record;
    std::size_t listing = 0;
  };
  // add_entity for a reader that hands out handles only once its section is read, so that no handle
  // it hands out is one a later record of the section brings: the entity is added, owned and listed
  // as add_entity does it, but its own handle and its attributes' handles of 0 stay 0 (its place in
  // the list and in its block record are kept) until give_waiting_handles. A given handle raises the
  // counters and is indexed at once; an attribute takes its INSERT's handle as owner once the INSERT
  // has one.
  WaitingEntity add_entity_waiting(Entity entity);
  // True when add_entity would hand out a handle for the entity: its own or an attribute's is 0.
  static bool needs_handles(const Entity& entity);
  // Hands out what a waiting entity lacks, its own handle first and then its attributes' in order,
  // indexes the entity under its handle, writes that handle into its place in its block record (when
  // `waiting.record` is given) and makes it the owner of its attributes. The entity at
  // `waiting.position` may also be one that a reader appended to `entities` itself. Returns the
  // entity's handle; fails when no handle is left, the entity then keeping the handles of 0 it has.
  [[nodiscard]] Result<Handle> give_waiting_handles(const WaitingEntity& waiting);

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
  // stay; inside a HandleRun each such search starts past the handle the last one gave. Inside a
  // run that names held handles, none of those is handed out either. When no handle is left at all
  // the result is an error and nothing changes. Outside a HandleRun each call gathers the handles
  // of the tables; inside one they are gathered once.
  [[nodiscard]] Result<Handle> allocate_handle();

  // True when an entity, an object, a table record, a block record (or its BLOCK or ENDBLK handle)
  // or a table's control object has this handle. Attributes inside INSERT entities are not looked
  // at: add_entity keeps their handles below the counters.
  bool is_handle_in_use(Handle handle) const;

  // The first block record in table order whose handle is `handle`, or none (also for 0).
  BlockRecord* block_record_with_handle(Handle handle);

  // A stretch of work that hands out many handles or adds many entities: a whole read, a repair
  // pass. While one is open, allocate_handle and is_handle_in_use look the handles of the tables up
  // in one sorted list, and add_entity and block_record_with_handle find block records through one
  // index, each made once when first needed, instead of walking the tables per call, so that such
  // work stays linear. The work inside may append table records; it may give the tables other
  // records or handles only where the handles they then hold are held handles of the run or were
  // handed out by it (the list is not gathered again), and it tells the run when a block record
  // leaves its place or takes another handle (block_records_changed, block_record_handle_changed).
  // Runs nest; the outermost one keeps the lists. A run may name held handles, which stand for the
  // handles of records the document does not list (yet): allocate_handle hands none of them out
  // until the run ends; a run that names none keeps those of the run around it.
  class HeldHandles;
  class HandleRun {
   public:
    explicit HandleRun(Document& document, const HeldHandles* held = nullptr);
    ~HandleRun();
    HandleRun(const HandleRun&) = delete;
    HandleRun& operator=(const HandleRun&) = delete;

   private:
    Document& document_;
    const HeldHandles* outer_held_;
  };
  // Handles that records outside the document's lists hold: a read's records not added yet, or the
  // vertices and attributes inside the records it added.
  class HeldHandles {
   public:
    virtual ~HeldHandles() = default;
    // The lowest held handle that is not below `from`, or none.
    virtual std::optional<Handle> lowest_from(Handle from) const = 0;
  };
  // Held handles that a read adds one by one as it meets them, for the whole read: kept as ranges
  // of consecutive handles, which is how a drawing's handles mostly come, so that adding one and
  // finding the lowest from a handle cost the logarithm of the number of ranges.
  class HandleLedger final : public HeldHandles {
   public:
    HandleLedger() = default;
    HandleLedger(const HandleLedger&) = delete;  // `grown_` points into its own ranges
    HandleLedger& operator=(const HandleLedger&) = delete;
    void hold(Handle handle);
    std::optional<Handle> lowest_from(Handle from) const override;
    std::size_t range_count() const { return ranges_.size(); }

   private:
    std::map<Handle, Handle> ranges_;  // first -> last, disjoint and never adjacent
    // The range the last handle held fell in: a drawing's records mostly come in ascending runs,
    // also where a higher handle was held before them (a table record made late), so the next
    // handle mostly extends this one.
    std::map<Handle, Handle>::iterator grown_ = ranges_.end();
  };

  // Inside a run: the block record at `position` was given another handle than `old_handle`; the
  // run's index of block records follows. Block records removed, replaced or moved: the index is
  // made again when next needed.
  void block_record_handle_changed(std::size_t position, Handle old_handle);
  void block_records_changed();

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
  // The place in block_records of the first record whose handle is `handle`, or none (also for 0).
  std::optional<std::size_t> block_record_position(Handle handle);
  std::optional<std::size_t> indexed_block_record_position(Handle handle);
  void drop_block_record_index();
  // add_entity's last steps: the owner's default, the listing in a block record (whose place is
  // returned, with the entity's place in its list) and the entity's place in the list and index
  // (under `handle` unless it is 0). Returns where the entity was put.
  WaitingEntity file_entity(Entity entity, Handle handle);
  // Hands a new handle to each attribute of an INSERT that has none, and makes the INSERT (under
  // `handle`) their owner; nothing for another entity.
  Result<void> give_attribute_handles(Entity& entity, Handle handle);

  // What an open HandleRun keeps: its depth, the table side once gathered, and the first position
  // of each handle among the block records indexed so far. A copy of the document is in no run,
  // and a document assigned to drops the lists (its run, if any, gathers them again).
  struct RunState {
    uint32_t depth = 0;
    bool table_side_ready = false;
    std::vector<Handle> table_side;
    std::size_t indexed_block_records = 0;
    KeyedHashMap<Handle, std::size_t> block_record_positions;
    // Two indexed block records share a handle: a record that takes another handle then has the
    // index made again, since the next record of its old handle is not known.
    bool block_record_handles_repeat = false;
    // The last record found by handle: a section's entities mostly name one owner.
    Handle found_owner = 0;
    std::size_t found_position = 0;
    // Where allocate_handle's search below next_handle goes on: the handles under it are in use,
    // held or were handed out in this run.
    Handle lowest_unsearched = 1;
    // The held handles of the innermost run that names some, or none.
    const HeldHandles* held = nullptr;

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
