#pragma once

// A full text dump of the document model: every field of an entity or object record, nested and
// boxed members included, in declaration order. Two records dump alike exactly when every field
// holds the same value, whatever way the model holds them in memory (in line or in a box, a name
// as its own text or shared), so dumps taken from two builds of the model can be compared.

#include <string>

#include "korvidan/document/document.h"

namespace orvane::testing {

// One entity: its kind index and its record.
std::string dump_entity(const korvidan::Entity& entity);

// One object: its kind index and its record.
std::string dump_object(const korvidan::Object& object);

// Every entity of the document in list order, one line each, then every object in ascending
// handle order, one line each.
std::string dump_document(const korvidan::Document& document);

}  // namespace orvane::testing
