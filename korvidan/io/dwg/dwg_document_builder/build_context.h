#pragma once

// Where the DWG document builder meets the conversion of single records: the builder's working
// state that conversion reads (DwgBuildContext), everything one chunk of the record pass produces
// (RecordChunkOutput), and the two functions the builder calls, convert_record and class_type_code.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "korvidan/document/classes.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"

namespace korvidan {

// The builder's working state that record conversion reads; filled on the builder's thread before
// the record pass and shared read-only by all record jobs.
struct DwgBuildContext {
  // From the class list, in list order; a later class with the same number replaces the value.
  ClassTypeMap class_codes;                               // number (500+) -> internal code
  KeyedHashSet<uint16_t> entity_class_numbers;            // numbers (500+) of entity classes
  KeyedHashMap<int16_t, std::string> class_object_names;  // number -> program class name
  // Number -> DXF name, as given and upper-cased: one text per class, which every record of the
  // class shares, upper-cased once. The numbers of the classes whose upper-cased name the route
  // reads as an associative object or as context data: judged once per class, since a name may be
  // long and a class may have many records. add_class_names fills all four.
  KeyedHashMap<int16_t, Name> class_dxf_names;
  KeyedHashMap<int16_t, Name> class_upper_names;
  KeyedHashSet<int16_t> associative_classes;
  KeyedHashSet<int16_t> context_data_classes;

  // From the symbol-table records, in catalogue order (a later record with the same handle replaces
  // the name). Names are shared texts of the document's name pool.
  KeyedHashMap<Handle, Name> layer_names;
  KeyedHashMap<Handle, Name> block_names;
  KeyedHashMap<Handle, Name> text_style_names;
  KeyedHashMap<Handle, Name> linetype_names;
  KeyedHashMap<Handle, Name> dim_style_names;
  KeyedHashMap<Handle, Name> view_names;
  // The LTYPE names in catalogue order, without "ByBlock" and "ByLayer".
  std::vector<Name> linetype_name_list;
  // Entity handle -> the block record whose owned-entity list names it (a later block wins).
  KeyedHashMap<Handle, Handle> owner_links;
  // The APPID record named "ACAD" (the last such record), whose extended data an R13 dictionary
  // marks its hard-owned entries with; 0 when the drawing has none.
  Handle acad_application = 0;

  Handle model_space_block = 0;
  Handle paper_space_block = 0;
  DwgVersion version = DwgVersion::AC1015;
};

// The set-up maps of the context, from the document's class list in list order (a later class with
// the same number replaces an earlier one's names and code): class_codes for classes numbered 500
// or more whose DXF name class_type_code knows; entity_class_numbers for classes numbered 500 or
// more (as unsigned 16-bit numbers) flagged as entities; the class names of every class. The name
// maps of the symbol tables stay empty.
DwgBuildContext make_build_context(const Document& document);

// Puts a class's names into the context: its program class name, its DXF name and the DXF name
// upper-cased (full Unicode upper-casing), replacing those of an earlier class with the number.
void add_class_names(DwgBuildContext& context, int16_t number, std::string_view dxf_name,
                     std::string_view program_name);

// One record that a record job had to skip, or kept with data missing.
struct RecordDiagnostic {
  std::string message;
  const char* code = "";  // "record-read-failed", "record-decode-panicked" or "stream-ended-early"
  Handle handle = 0;
  uint64_t offset = 0;
  InternalTypeCode type = 0;  // internal type code
};

// A class of records that the conversion keeps unknown: whether they are entities, the number their
// name is looked up by (the class key of an entity, the raw type of an object) and the name they are
// kept under.
struct UnsupportedClass {
  bool entity = false;
  int32_t key = 0;
  Name name;
};

// How a POLYLINE orders its vertices, and an INSERT its attributes: by the records it owns (R2004
// on), or by the chain of entities that runs from its first record to its last (R13 to R2000). The
// record may name neither.
struct OwnedRecordLinks {
  std::vector<Handle> owned = {};
  Handle first = 0;
  Handle last = 0;
};

// A POLYLINE (2D, 3D, polyface mesh or polygon mesh) as converted, waiting for the vertices that
// follow it in the file.
struct PendingPolyline {
  Handle handle = 0;
  Entity entity;
  OwnedRecordLinks links = {};
};

// VERTEX_3D, VERTEX_MESH and VERTEX_PFACE. `next` (in every vertex record) is the entity after it
// in its polyline's chain, R13 to R2000: the link the record stores, or the handle after its own
// when it stores none; 0 from R2004, where the polyline lists its vertices.
struct Vertex3DRecord {
  EntityCommon common;
  Handle handle = 0;
  Handle next = 0;
  Vector3 location;
  uint8_t flags = 0;
};

// VERTEX_2D; the builder keeps no common part of it.
struct Vertex2DRecord {
  Handle handle = 0;
  Handle next = 0;
  Vector3 location;
  double start_width = 0.0;
  double end_width = 0.0;
  double bulge = 0.0;
  double tangent_direction = 0.0;
  int32_t vertex_id = 0;
  uint8_t flags = 0;
};

// VERTEX_PFACE_FACE: four one-based vertex numbers (negative: the edge is hidden; 0: no corner).
struct FaceRecord {
  EntityCommon common;
  Handle handle = 0;
  Handle next = 0;
  std::array<int16_t, 4> vertex_indices{0, 0, 0, 0};
};

// One record of an old-style polyline, kept under its owner's handle until the post pass.
using VertexRecord = std::variant<Vertex2DRecord, Vertex3DRecord, FaceRecord>;

// An ATTRIB as converted, kept under its INSERT's handle until the post pass, with the entity after
// it in its INSERT's chain (R13 to R2000, as a vertex's `next`; 0 from R2004).
struct AttributeRecord {
  Attribute attribute;
  Handle next = 0;
};

// Everything one chunk of the record pass produces; the builder merges the chunk outputs on its own
// thread in chunk order, members in the order they are declared here. The record job converts each
// record into a scratch output and absorbs it only when the conversion ends normally, so a record
// reported as skipped leaves nothing behind; absorb() takes over every member.
struct RecordChunkOutput {
  // Object records' common data, under the record's own handle.
  KeyedHashMap<Handle, std::vector<ExtendedDataBlock>> extended_data;
  KeyedHashMap<Handle, Handle> extension_dictionaries;
  KeyedHashMap<Handle, std::vector<Handle>> reactors;  // only lists of at least one
  // Side records of class-based objects, under the catalogue handle.
  KeyedHashMap<Handle, Handle> linked_handles;
  KeyedHashMap<Handle, BlockVisibilityParameter> visibility_parameters;
  KeyedHashMap<Handle, Handle> block_representations;  // -> the block's handle
  KeyedHashMap<Handle, FieldIndexEntry> fields;
  KeyedHashMap<Handle, LinetypeDefinitionLink> linetype_definitions;
  KeyedHashMap<Handle, LinetypeComponentLink> linetype_components;
  KeyedHashMap<Handle, std::vector<Handle>> view_representations;
  KeyedHashMap<Handle, Handle> annotation_scales;  // context data -> its scale
  std::vector<Handle> section_definitions;         // each once, first seen first
  std::optional<SectionViewStyleData> section_view_style;

  KeyedHashMap<Handle, Object> objects;  // a later object under the same handle replaces
  // Entities that become document entities at once (not POLYLINE, VERTEX, SEQEND or ATTRIB), in
  // record order.
  std::vector<SharedEntity> entities;

  // The parts of entities that span several records.
  std::vector<PendingPolyline> pending_polylines;
  KeyedHashMap<Handle, std::vector<VertexRecord>> vertices_by_owner;       // in record order
  KeyedHashMap<Handle, Handle> seqend_by_owner;                            // -> the SEQEND's handle
  KeyedHashMap<Handle, std::vector<AttributeRecord>> attributes_by_owner;  // INSERT -> its ATTRIBs
  // INSERT -> how it orders its ATTRIBs; only inserts that say they have attributes. Of two inserts
  // under one handle the first keeps its entry, as it takes the attributes.
  KeyedHashMap<Handle, OwnedRecordLinks> attribute_links;

  std::vector<RecordDiagnostic> failures;  // in record order
  // The classes of the records kept unknown, each once, in the order of their first record.
  std::vector<UnsupportedClass> unsupported;
  // Records kept although they were read past their end ("stream-ended-early"), in record order.
  std::vector<RecordDiagnostic> damaged;
  // Information notes of records whose fields ran past their data part, or that left out what
  // they could not keep, in record order.
  std::vector<std::string> misread;
  // Where the read's allowance ran out in the chunk, when it did: the record it ran out in, and
  // whether that record was read (kept with its lists cut) or not read at all (the allowance could
  // not take the record itself). The chunk's later records are not read.
  struct AllowanceCut {
    RecordDiagnostic record;  // its handle, offset and type; no message yet
    bool record_read = false;
    std::size_t index = 0;  // of the record in the chunk
  };
  std::optional<AllowanceCut> allowance_cut;

  // Read-only copies for the conversion.
  Handle model_space_block = 0;
  Handle paper_space_block = 0;
  DwgVersion version = DwgVersion::AC1015;

  // Moves everything `scratch` holds into this output, as the merge would take it (maps replace
  // the same key, lists are appended, the section view style is taken only while this has none),
  // and leaves `scratch` empty with its copies intact.
  void absorb(RecordChunkOutput& scratch);
  // Lists the class of a record kept unknown, unless it is listed already.
  void note_unsupported(bool entity, int32_t key, const Name& name);
};

// The internal type code of a class DXF name, matched whole after full Unicode upper-casing, or
// none (fixed type names included).
std::optional<InternalTypeCode> class_type_code(std::string_view dxf_name);

// Converts one framed record into `out`: reads its common data, decodes it with the reader its code
// selects and keeps what the document holds of it. Symbol-table records (codes 48 to 71) are left
// to the table pass. `entity_classes` holds the class numbers (500 and up) of entity classes;
// `international_lighting` is passed to the LIGHT reader. Reports nothing; a record it cannot make
// sense of may end in the library's internal failure, which the record job catches.
void convert_record(const ObjectReader& reader, Handle handle, uint16_t raw_type, InternalTypeCode code,
                    ObjectRecordReader&& record, RecordChunkOutput& out, const DwgBuildContext& context,
                    const KeyedHashSet<uint16_t>& entity_classes, bool international_lighting);

}  // namespace korvidan
