// Typed values of kept groups and the class names of records kept without a model.
#include "korvidan/io/dxf/reader/section_reader/typed_pairs.h"

#include <array>
#include <string>

#include "korvidan/support/hex_values.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

// Two things decide the result: the code picks the kind of value to store, and parsed_kind tells
// whether the pair holds a number of that kind. When they disagree, a numeric kind stores zero
// instead of failing.
TypedPair pair_to_typed_value(const Name& marker, const CodePair& pair) {
  TypedPair out{marker, TypedValue{}, pair.code};
  const int64_t integer = pair.parsed_kind == ParsedKind::Integer ? pair.integer : 0;
  switch (for_code<ValueKind>(pair.code)) {
    // Only a pair parsed as Boolean can give 1; one parsed as Integer gives 0 here even when its
    // number is 1.
    case ValueKind::Bool:
      // The index selects the kind, not the C++ type: alternatives 1 and 2 both receive a uint8_t.
      // Reordering the alternatives of TypedValue would therefore change what is stored here.
      out.value.emplace<1>(
          static_cast<uint8_t>(pair.parsed_kind == ParsedKind::Boolean && pair.boolean ? 1 : 0));
      break;
    case ValueKind::Byte:
      // The casts keep the low bits: 300 becomes 44 as a byte, and 70000 becomes 4464 as a 16-bit
      // integer.
      out.value.emplace<2>(static_cast<uint8_t>(integer));
      break;
    case ValueKind::Int16:
      out.value.emplace<3>(static_cast<int16_t>(integer));
      break;
    case ValueKind::Int32:
      out.value.emplace<4>(static_cast<int32_t>(integer));
      break;
    case ValueKind::Int64:
      out.value.emplace<5>(integer);
      break;
    case ValueKind::Double:
      out.value.emplace<6>(pair.parsed_kind == ParsedKind::Real ? pair.real : 0.0);
      break;
    case ValueKind::Handle:
      out.value.emplace<7>(pair.handle_value().value_or(0));
      break;
    // The braces give the vector its own scope; without them the later case labels would jump past
    // its initialization, which does not compile.
    case ValueKind::Chunk: {
      std::vector<uint8_t> bytes;
      hex_text_to_bytes(bytes, pair.value);
      out.value.emplace<8>(std::move(bytes));
      break;
    }
    case ValueKind::None:
    case ValueKind::String:
      out.value.emplace<0>(std::string(pair.value));
      break;
  }
  return out;
}

namespace {

struct KeptClassName {
  std::string_view record_name;  // upper case
  std::string_view class_name;
};

// Record names must be entered in upper case, because the lookup changes only the name it is
// given. Both spellings of the XREFPANELOBJECT record lead to one class.
constexpr std::array kKeptClassNames = {
    KeptClassName{"WALL", "PtDbWall"},
    KeptClassName{"MCSDBOBJECT", "mcsDbObject"},
    KeptClassName{"NOTEPOSITION", "mcsDbObjectNotePosition"},
    KeptClassName{"SPDSLEVELMARK", "mcsDbObjectLevelMark"},
    KeptClassName{"SPDSRELATIONMARK", "mcsDbObjectRelationMark"},
    KeptClassName{"MCDBCONTAINER2", "McDbContainer2"},
    KeptClassName{"NPOCOLLECTION", "AcDbImpNonPersistentObjectsCollection"},
    KeptClassName{"XREFPANELOBJECT", "ExAcXREFPanelObject"},
    KeptClassName{"EXACXREFPANELOBJECT", "ExAcXREFPanelObject"},
    KeptClassName{"LSDEFINITION", "AcDbLSDefinition"},
    KeptClassName{"LSPOINTCOMPONENT", "AcDbLSPointComponent"},
    KeptClassName{"LSSYMBOLCOMPONENT", "AcDbLSSymbolComponent"},
    KeptClassName{"LSINTERNALCOMPONENT", "AcDbLSInternalComponent"},
    KeptClassName{"LSCOMPOUNDCOMPONENT", "AcDbLSCompoundComponent"},
    KeptClassName{"LSSTROKEPATTERNCOMPONENT", "AcDbLSStrokePatternComponent"},
    KeptClassName{"ACAD_PROXY_ENTITY_WRAPPER", "AcDbProxyEntityWrapper"},
    KeptClassName{"ACAD_PROXY_OBJECT_WRAPPER", "AcDbProxyObjectWrapper"},
    KeptClassName{"AEC_REFEDIT_STATUS_TRACKER", "AecDbRefEditStatusTracker"},
};

}  // namespace

std::string_view class_info_for_dxf_name(std::string_view record_name) {
  const std::string upper = unicode_upper(record_name);
  for (const KeptClassName& entry : kKeptClassNames) {
    // The returned view points to a string literal in the table, not to the local upper-case copy,
    // so it stays valid after the return.
    if (entry.record_name == upper) return entry.class_name;
  }
  return "AcDbObject";
}

}  // namespace korvidan
