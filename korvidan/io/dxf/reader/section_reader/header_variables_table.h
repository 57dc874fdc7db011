#pragma once

// The header variables that the HEADER reader knows: each name with the conversion that turns its
// value groups into the field of HeaderVariables that bears the name in lower case ("$DIMFIT"
// shares `dimatfit`; the names of records the document keeps by handle alone go to
// HeaderRecordNames). The table is sorted by name length, then by name, and searched that way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "korvidan/document/header_variables.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan {

class Document;

// How a variable's groups become its value.
enum class HeaderConversion : uint8_t {
  Text,        // the value text, whatever its kind
  Real,        // a real
  Int16,       // an integer within 16 bits
  Int32,       // an integer within 32 bits
  Int64,       // any integer
  Flag,        // true for the integer 1, false for anything else
  Boolean,     // a boolean group's value, false for anything else
  Colour,      // a 16-bit colour index number
  Character,   // a 16-bit number whose low 8 bits are the character
  HandleSeed,  // hexadecimal text
  Handle,      // a handle group: hexadecimal text (the current material, "$CMATERIAL")
  Point3,      // groups x0/y0/z0 of one point, at most three
  Point2,      // two groups: x, then y
  Version,     // the document's version ("$ACADVER")
  CodePage,    // the text, then the reader's encoding for drawings before AC1021
  Dropped,     // one group, read and discarded
  RecordName,  // the text: the name of a record that the document keeps by handle (HeaderRecordNames)
};

// The records a DXF header names that the document keeps by handle alone: the dimension text style
// ($DIMTXSTY) and the linetypes of dimension lines and extension lines ($DIMLTYPE, $DIMLTEX1,
// $DIMLTEX2). The read driver finds their handles once the tables are read
// (find_header_dimension_records).
struct HeaderRecordNames {
  std::optional<std::string> dimtxsty;
  std::optional<std::string> dimltype;
  std::optional<std::string> dimltex1;
  std::optional<std::string> dimltex2;
};

using HeaderField =
    std::variant<std::monostate, std::string HeaderVariables::*, double HeaderVariables::*,
                 int16_t HeaderVariables::*, int32_t HeaderVariables::*, uint64_t HeaderVariables::*,
                 bool HeaderVariables::*, EntityColor HeaderVariables::*, char32_t HeaderVariables::*,
                 Vector3 HeaderVariables::*, Vector2 HeaderVariables::*,
                 std::optional<std::string> HeaderRecordNames::*>;

struct HeaderVariableEntry {
  std::string_view name;  // with its "$"
  HeaderConversion conversion;
  HeaderField field;
};

// The entry of a variable name, compared byte for byte with its "$"; none for any other name.
const HeaderVariableEntry* find_header_variable(std::string_view name);

// The header's dimension text style and linetypes by the names `names` holds: the handle of the
// record of that name, 0 when its table has none. A variable the header did not give keeps its
// handle.
void find_header_dimension_records(Document& document, const HeaderRecordNames& names);

// The groups of a 3D point value: at most three pairs whose code modulo 100 lies in 10-39 (x, y, z
// by tens); the first other pair is given back and ends the point.
[[nodiscard]] Result<void> read_header_point3(DxfCodeReader& reader, Vector3& point);

// The groups of a 2D point value: two pairs, x for codes modulo 100 below 20, y otherwise. A group 0
// or 9 is given back and ends the point early.
[[nodiscard]] Result<void> read_header_point2(DxfCodeReader& reader, Vector2& point);

}  // namespace korvidan
