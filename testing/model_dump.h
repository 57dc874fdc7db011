#pragma once

// A full text dump of the document model: every field of an entity or object record, nested and
// boxed members included, in declaration order. Two records dump alike exactly when every field
// holds the same value, whatever way the model holds them in memory (in line or in a box, a name
// as its own text or shared), so dumps taken from two builds of the model can be compared.

#include <optional>
#include <string>
#include <vector>

#include "korvidan/document/document.h"

namespace orvane::testing {

// One entity: its kind index and its record.
std::string dump_entity(const korvidan::Entity& entity);

// One object: its kind index and its record.
std::string dump_object(const korvidan::Object& object);

// Every entity of the document in list order, one line each, then every object in ascending
// handle order, one line each.
std::string dump_document(const korvidan::Document& document);

// One field of the dump: where it lies in the record ("common.layer", "vertices[2].location.x", "<1>"
// for a variant's second alternative, ".#3" for the fourth member of a record whose names the table
// of tools/gen_model_dump_names.py does not know), its value as the dump writes it, and the value
// itself when it is a floating-point number, and whether it is a handle (an integer of a member
// whose type holds a Handle, or the Handle of a variant). Lists, variants and dimension kinds also
// give a field of their own ("3 items", "alternative 1"), before the fields they hold.
struct DumpField {
  std::string path;
  std::string value;
  std::optional<double> number;
  bool handle = false;
};

// The fields of one record, in dump order, with the name of its kind ("Line", "MultiLeader").
struct RecordFields {
  std::string kind;
  std::vector<DumpField> fields;
};

RecordFields entity_fields(const korvidan::Entity& entity);
RecordFields object_fields(const korvidan::Object& object);

// Every double of one entity's record with its path as entity_fields gives it, in dump order, and
// where it lies, so that a test can write each field the dump knows.
struct NumberField {
  std::string path;
  double* value = nullptr;
};
std::vector<NumberField> entity_numbers(korvidan::Entity& entity);

// One record of a symbol table, with the name of its kind as the model names it ("Layer", "LineType",
// "TextStyle", "BlockRecord", "DimStyle", "AppId", "View", "VPort", "Ucs").
RecordFields table_record_fields(const korvidan::Layer& record);
RecordFields table_record_fields(const korvidan::LineType& record);
RecordFields table_record_fields(const korvidan::TextStyle& record);
RecordFields table_record_fields(const korvidan::BlockRecord& record);
RecordFields table_record_fields(const korvidan::DimStyle& record);
RecordFields table_record_fields(const korvidan::AppId& record);
RecordFields table_record_fields(const korvidan::View& record);
RecordFields table_record_fields(const korvidan::VPort& record);
RecordFields table_record_fields(const korvidan::Ucs& record);

// Every record of the document's symbol tables, table by table in the order above and each table in
// its own order, with the record's handle.
struct TableRecordFields {
  korvidan::Handle handle = 0;
  RecordFields fields;
};
std::vector<TableRecordFields> table_record_fields(const korvidan::Document& document);

}  // namespace orvane::testing

// --- Bytes held -----------------------------------------------------------------------------------
//
// What the model holds in memory, as a walk over every member of every record measures it: the walk
// of the dump, so that a member or a list added to a record is measured without anyone listing it.
// A list holds its capacity's elements and what each of them holds; a text its own allocation (none
// while it is short enough to lie in place); a name its shared text; a box its record; a shared
// record, text or buffer its pointee, counted once however many hold it; a map or a set a node per
// element and its buckets. The records themselves are counted where they lie: an entity as the
// shared entity record the document lists, an object as a node of the object map.

namespace orvane::testing {

// The memory one entity or object record holds beyond its own bytes (what sizeof gives). Names are
// left out: they are the drawing's shared texts, which many records hold at once and the document's
// measure counts once.
uint64_t held_bytes(const korvidan::Entity& entity);
uint64_t held_bytes(const korvidan::Object& object);

// What keeping one record in a document takes, as held_bytes of the document counts it: an entity as
// a shared record (with its count) in the entity list and the handle index, an object as a node of
// the object map; each with what it holds (names left out).
uint64_t kept_bytes(const korvidan::Entity& entity);
uint64_t kept_bytes(const korvidan::Object& object);

// Every record of the document (its entities, objects, symbol tables and classes) with what each
// holds, the document's lists and maps of the readers (its handle-keyed indexes, the notes, the
// summary properties, the preview picture, the data store and what it attached), and every text
// and name once. The header variables are left out: a new document has as many, and their texts
// are a handful.
struct DocumentHeldBytes {
  uint64_t entities = 0;  // the entity list, the shared records and what they hold, the handle index
  uint64_t objects = 0;   // the object map and what its records hold
  uint64_t tables = 0;    // the symbol tables and the class list
  uint64_t other = 0;     // the notes, the indexes, the summary, the preview and the data store
  uint64_t total() const { return entities + objects + tables + other; }
};
DocumentHeldBytes held_bytes(const korvidan::Document& document);

}  // namespace orvane::testing
