#pragma once

// The readers of the sections of a DXF file. Each is called right after the group 2 that names its
// section and consumes the section up to and including its 0/"ENDSEC" (or to the end of the
// stream); a section without its ENDSEC ends where the next section or the end marker begins, with
// a note. A failure of the code reader is returned unchanged.

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan {

class Document;
struct HeaderRecordNames;
struct ReaderNotes;

// The OBJECTS sections of one read. The first replaces the document's objects (a new document's
// defaults); a later one adds its objects to them, with a note, so that a writer that splits the
// section loses nothing. The passes over all objects (settle_objects) are left to the read driver,
// which runs them once after the last section: a drawing of many sections would otherwise walk its
// objects once per section.
struct ObjectsRead {
  bool any = false;  // an OBJECTS section was entered
  // The handles under which the sections stored their layouts, section by section.
  std::vector<Handle> layouts;
};

// A section's code reader together with the number of records (table records, blocks, entities,
// objects) its reader added; the read driver adds the count to its own.
struct SectionContext {
  DxfCodeReader& reader;
  uint64_t records = 0;
  // The symbol tables that earlier TABLES sections of the read filled, one bit per kind: a later
  // table of a kind merges into the first. The read driver hands every TABLES section the same set;
  // without one a section knows only its own tables.
  uint16_t* tables_read = nullptr;
  // What the OBJECTS sections of the read share (ObjectsRead); the read driver hands every OBJECTS
  // section the same record. Without one a section starts from no objects and settles them itself.
  ObjectsRead* objects_read = nullptr;

  void count_record() {
    if (records != std::numeric_limits<uint64_t>::max()) ++records;
  }
};

// HEADER: the header variables, the document's version from "$ACADVER" and, for drawings older
// than AC1021, the reader's text encoding from "$DWGCODEPAGE". Never reports a problem of its own:
// values of the wrong form are ignored and unknown variables skipped.
// The names of the dimension text style and linetypes go to `names` when one is given (the
// document keeps those records by handle alone).
[[nodiscard]] Result<void> read_header_section(DxfCodeReader& reader, Document& document,
                                               HeaderRecordNames* names = nullptr);

// CLASSES: one ClassRecord per CLASS record with a DXF name.
[[nodiscard]] Result<void> read_classes_section(DxfCodeReader& reader, Document& document);

// TABLES: the nine symbol tables. The first table of a kind in the file replaces the document's
// table of that kind (its built-in defaults); a later table of the kind is merged into it, the later
// record winning on a name, with a note. A table without its ENDTAB ends, with a note, where the
// section does. Fails only when the code reader fails; the tables keep what was stored before.
// A section handed the read driver's tables_read leaves the passes over whole tables
// (name_dimension_text_styles) to the driver, which runs them once after the last section.
[[nodiscard]] Result<void> read_tables_section(SectionContext& context, Document& document);
// Each dimension style names its text style by handle; its name becomes that style's, or "Standard"
// when the handle names none, as the DWG read gives it.
void name_dimension_text_styles(Document& document);

// BLOCKS: every 0/"BLOCK" starts a block definition; a definition kept counts as a record. The
// entities, attributes and block records that the file gives no handle get theirs once the section
// is read, in file order.
[[nodiscard]] Result<void> read_blocks_section(SectionContext& context, Document& document);

// ACDSDATA: the ACIS data of solids, regions, bodies and surfaces kept as binary records; applied
// to the entities after the whole section was read.
[[nodiscard]] Result<void> read_acds_section(DxfCodeReader& reader, Document& document);

// A section whose 0/"ENDSEC" is missing ends where the next section or the end marker begins: a
// 0/"SECTION" (noted: the section named `section` has no ENDSEC) or a 0/"EOF" is given back to the
// read driver. True when `pair` is such a group.
bool ends_open_section(DxfCodeReader& reader, ReaderNotes& notes, std::string_view section,
                       const CodePair& pair);

// Consumes pairs up to and including the next 0/"ENDSEC"; the end of the stream ends it too, and so
// does the start of the next section or the end marker (ends_open_section).
[[nodiscard]] Result<void> skip_section(DxfCodeReader& reader, ReaderNotes& notes, std::string_view section);

// After a record that failed to parse: drops pairs up to the next group 0, which is given back, or
// to the end of the stream. Malformed pairs on the way are dropped as well; an I/O error, or a
// malformed pair that does not move the reader on, is returned.
[[nodiscard]] Result<void> skip_to_next_record(DxfCodeReader& reader);

// The readers of the entity and object sections. ENTITIES adds each entity to the document,
// OBJECTS each object to its object map; both count what they add. The records that the file gives
// no handle get theirs once the section is read, in file order.
[[nodiscard]] Result<void> read_entities_section(SectionContext& context, Document& document);
[[nodiscard]] Result<void> read_objects_section(SectionContext& context, Document& document);
// The passes over all objects that an OBJECTS section leaves to the read driver when it was handed
// an ObjectsRead: context scales indexed, listed groups named.
void settle_objects(Document& document);

}  // namespace korvidan
