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
