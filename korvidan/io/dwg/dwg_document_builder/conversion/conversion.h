#pragma once

// The parts of one record conversion: the record and what it is converted with, the entity path
// (common part, the arms by code, the class-name dispatch) and the object path (common steps, the
// arms by code, the class-name route, proxies and unknown objects).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"

namespace korvidan {

// One record on its way through the conversion.
struct RecordConversion {
  const ObjectReader& reader;
  ObjectRecordReader& record;
  RecordChunkOutput& out;
  const DwgBuildContext& context;
  Handle handle = 0;  // the catalogue handle
  uint16_t raw_type = 0;
  InternalTypeCode code = 0;
  // The record's type is a class number that has no internal code: it goes by its class's name,
  // whatever the number, even one that reads like an internal code.
  bool raw_class = false;
  // The record's type is the number of a class flagged as an entity class.
  bool entity_class = false;
  bool international_lighting = false;

  DwgFormatClass format_class() const { return reader.format_class; }
  DwgVersion version() const { return out.version; }
  // The class number the name maps are looked up with.
  int16_t class_key() const { return raw_class ? static_cast<int16_t>(raw_type) : code; }
  // The DXF and program class names of the record's class; empty when the class list has none.
  std::string_view dxf_name() const;
  std::string_view program_name() const;
  // The class's DXF name as the one text its records share, and that name upper-cased once for the
  // class; empty when the class list has none.
  Name shared_dxf_name() const;
  Name upper_dxf_name() const;

  // `value` in a box of its own, a copy the conversion makes: its bytes are taken from the read's
  // allowance (the record's ledger), as what the record keeps is.
  template <class T>
  Box<T> kept_box(T value) {
    if (record.ledger != nullptr) (void)record.ledger->charge(sizeof(T));
    return Box<T>(std::move(value));
  }
};

// The entity path, after the split: common data, EntityCommon, the arm of the code or the
// class-name dispatch.
void convert_entity_record(RecordConversion& conversion);

// The object path: common data, the batch's bookkeeping tables, the arm of the code, the proxy
// conversion or the class-name route, and the object inserted under the catalogue handle.
void convert_object_record(RecordConversion& conversion);

// The EntityCommon of an entity record from its common data, with names from the name tables.
EntityCommon entity_common_from(EntityCommonData& data, const DwgBuildContext& context, Handle model_space,
                                Handle paper_space);

// The line weight that an entity's line-weight byte stands for.
LineWeight entity_line_weight(uint8_t code);

// Adds a converted entity to the chunk's output (entities of one record may be several).
inline void push_entity(RecordConversion& conversion, Entity entity) {
  push_converted_entity(conversion.out.entities, std::move(entity));
}

// Whether `name` is one of `names`.
template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  for (std::string_view candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

// A handle reference that is absent when it is the null handle.
inline std::optional<Handle> nonzero_handle(Handle handle) {
  return handle != 0 ? std::optional<Handle>(handle) : std::nullopt;
}

// The class DXF name of `raw_type` (the class's shared text), or "DWG_OBJ_" and the raw type in
// decimal.
Name unknown_object_name(const DwgBuildContext& context, uint16_t raw_type);

}  // namespace korvidan
