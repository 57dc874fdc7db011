// Complex-linetype definitions and components.

#include "korvidan/io/dwg/class_object_readers/linestyle_components.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/class_object_readers/class_fields.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan::dwg_class {

namespace {

// Reads complex-linetype records: a header common to them all, then either the definition's fields
// or those of a component. read_linestyle_component reads the header before looking at the class
// name, because a component's shape depends on the type code in it and not on its name.
// linestyle_component_kind then reads the part that differs by code, with stroke_pattern shared by
// codes 3 and 6. Components with lists of handles store the entries first and the handles after
// them, so those are filled in a second pass.
bool is_linestyle_definition(std::string_view name) {
  constexpr std::string_view kDefinition = "LSDEFINITION";
  if (name.size() != kDefinition.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (ascii_upper(name[i]) != kDefinition[i]) return false;
  }
  return true;
}

// The handles a component stores after a list, one for each entry read, each to its entry.
template <class Entry>
void read_entry_handles(ClassFields& f, uint32_t read, std::vector<Entry>& list) {
  for (uint32_t i = 0; i < read; ++i) {
    const Handle handle = f.h();
    // A handle with no entry to go to is still read, so the handles after it keep their place.
    if (i < list.size()) list[i].handle = handle;
  }
}

LinestyleHeader linestyle_header(ClassFields& f) {
  LinestyleHeader out;
  out.name = f.t();
  out.leading_value = static_cast<uint32_t>(f.bl());
  out.type_code = static_cast<uint32_t>(f.bl());
  for (uint8_t& byte : out.identifier) byte = f.rc();
  return out;
}

StrokePattern stroke_pattern(ClassFields& f) {
  StrokePattern out;
  out.first_flag = f.b();
  out.second_flag = f.b();
  out.long_value = static_cast<uint32_t>(f.bl());
  out.first_value = f.bd();
  out.second_value = f.bd();
  const bool high = f.b();
  const bool low = f.b();
  // The first bit read is the high one: true then false gives 2, both true give 3.
  out.mode = static_cast<uint8_t>((high ? 2 : 0) | (low ? 1 : 0));
  for (ClassEntries e = f.entries(f.count(), kDataStream, out.strokes); e.next();) {
    LinestyleStroke stroke;
    for (bool& flag : stroke.flags) flag = f.b();
    for (double& value : stroke.values) value = f.bd();
    for (uint32_t& value : stroke.longs) value = static_cast<uint32_t>(f.bl());
    out.strokes.push_back(stroke);
  }
  return out;
}

std::optional<LinestyleComponentKind> linestyle_component_kind(ClassFields& f, uint32_t type_code) {
  namespace ls = linestyle;
  switch (type_code) {
    case 1: {
      ls::SymbolComponent out;
      out.first_value = f.bd();
      out.second_value = f.bd();
      out.first_flag = f.b();
      out.second_flag = f.b();
      out.handle = f.h();
      return out;
    }
    case 2: {
      ls::CompoundComponent out;
      // e outlives the loop because e.read() then tells how many handles follow.
      ClassEntries e = f.entries(f.count(), kDataStream, out.members);
      while (e.next()) out.members.push_back({0, f.bd()});
      read_entry_handles(f, e.read(), out.members);
      return out;
    }
    case 3:
      return ls::StrokePatternComponent{stroke_pattern(f)};
    case 4: {
      ls::PointComponent out;
      ClassEntries e = f.entries(f.count(), kDataStream, out.placements);
      while (e.next()) {
        PointPlacement placement;
        for (bool& flag : placement.flags) flag = f.b();
        for (uint32_t& value : placement.longs) value = static_cast<uint32_t>(f.bl());
        for (double& value : placement.values) value = f.bd();
        placement.last_long = static_cast<uint32_t>(f.bl());
        out.placements.push_back(placement);
      }
      // This handle comes before those of the placements; read after them, it would be taken for
      // the first placement's.
      out.point_handle = f.h();
      read_entry_handles(f, e.read(), out.placements);
      return out;
    }
    case 6: {
      ls::InternalComponent out;
      out.pattern = stroke_pattern(f);
      out.first_long = static_cast<uint32_t>(f.bl());
      out.second_long = static_cast<uint32_t>(f.bl());
      out.internal_flag = f.b();
      out.third_long = static_cast<uint32_t>(f.bl());
      return out;
    }
    // Must refuse the same codes as the test in read_linestyle_component, which dereferences the
    // result.
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<LinestyleObjectData> read_linestyle_component(ObjectRecordReader& record,
                                                            std::string_view class_name) {
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  LinestyleHeader header = linestyle_header(f);
  if (is_linestyle_definition(class_name)) {
    LinestyleDefinition out;
    out.header = std::move(header);
    out.first_flag = f.b();
    out.first_value = f.bd();
    out.second_value = f.bd();
    out.long_value = static_cast<uint32_t>(f.bl());
    for (bool& flag : out.flags) flag = f.b();
    out.handle = f.h();
    return LinestyleObjectData{std::move(out)};
  }
  const uint32_t type_code = header.type_code;
  // Tested before the component's own fields are read, so code 5 gives none with only the header
  // consumed. A new kind has to be added here as well as in the switch, or it never gets that far.
  if (type_code != 1 && type_code != 2 && type_code != 3 && type_code != 4 && type_code != 6)
    return std::nullopt;
  LinestyleComponent out;
  out.header = std::move(header);
  out.component_value = f.bd();
  out.component_byte = f.rc();
  // The test above lets through only codes with a case in the switch, so the optional holds a
  // value.
  out.kind = *linestyle_component_kind(f, type_code);
  return LinestyleObjectData{std::move(out)};
}

}  // namespace korvidan::dwg_class
