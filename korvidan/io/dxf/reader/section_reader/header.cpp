// The HEADER section: a flat list of variables, each a group 9 with the variable's name followed by
// the groups of its value. The known variables are stored into HeaderVariables by the conversion
// of their table entry; every other variable is skipped with its groups.
//
// A value group is never taken from the next variable or the next section: a group 0 or 9 where a
// value should stand is given back to the section loop, and the variable keeps its value. So one
// variable written without its value never swallows the rest of the file.
#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <variant>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/header_variables_table.h"
#include "korvidan/support/code_pages.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

namespace {

bool ends_value(const CodePair& pair) {
  return pair.code == 0 || pair.code == 9;
}

// The next value group of a variable, or none when the stream ended or the next group belongs to
// the section loop (it is given back).
Result<std::optional<CodePair>> next_value(DxfCodeReader& reader) {
  Result<std::optional<CodePair>> next = reader.next_pair();
  if (next && *next && ends_value(**next)) {
    reader.push_back(**next);
    return std::optional<CodePair>();
  }
  return next;
}

Result<void> apply_known_variable(DxfCodeReader& reader, Document& document, HeaderRecordNames* names,
                                  const HeaderVariableEntry& entry) {
  HeaderVariables& header = document.header;
  if (entry.conversion == HeaderConversion::Point3) {
    return read_header_point3(reader, header.*std::get<Vector3 HeaderVariables::*>(entry.field));
  }
  if (entry.conversion == HeaderConversion::Point2) {
    return read_header_point2(reader, header.*std::get<Vector2 HeaderVariables::*>(entry.field));
  }
  Result<std::optional<CodePair>> next = next_value(reader);
  if (!next) return std::unexpected(std::move(next.error()));
  if (!*next) return {};
  const CodePair& value = **next;
  switch (entry.conversion) {
    case HeaderConversion::Text:
      header.*std::get<std::string HeaderVariables::*>(entry.field) = value.value;
      break;
    case HeaderConversion::Real:
      if (const auto v = value.real_value()) header.*std::get<double HeaderVariables::*>(entry.field) = *v;
      break;
    case HeaderConversion::Int16:
      if (const auto v = value.int16_value()) header.*std::get<int16_t HeaderVariables::*>(entry.field) = *v;
      break;
    case HeaderConversion::Int32:
      if (const auto v = value.int32_value()) header.*std::get<int32_t HeaderVariables::*>(entry.field) = *v;
      break;
    case HeaderConversion::Int64:
      if (const auto v = value.int64_value()) {
        header.*std::get<uint64_t HeaderVariables::*>(entry.field) = static_cast<uint64_t>(*v);
      }
      break;
    case HeaderConversion::Flag:
      header.*std::get<bool HeaderVariables::*>(entry.field) = value.int64_value() == 1;
      break;
    case HeaderConversion::Boolean:
      header.*std::get<bool HeaderVariables::*>(entry.field) = value.boolean_value().value_or(false);
      break;
    case HeaderConversion::Colour:
      if (const auto v = value.int16_value()) {
        header.*std::get<EntityColor HeaderVariables::*>(entry.field) = EntityColor::from_aci(*v);
      }
      break;
    case HeaderConversion::Character:
      if (const auto v = value.int16_value()) {
        header.*std::get<char32_t HeaderVariables::*>(entry.field) = static_cast<char32_t>(*v & 0xFF);
      }
      break;
    case HeaderConversion::HandleSeed:
      // Untrimmed: blanks, a sign other than "+" or a "0x" make the text no handle.
      if (const auto v = parse_hex_digits(value.value)) header.handseed = *v;
      break;
    case HeaderConversion::Handle:
      if (const auto v = parse_hex_digits(value.value))
        header.*std::get<uint64_t HeaderVariables::*>(entry.field) = *v;
      break;
    case HeaderConversion::Version:
      document.version = from_code<DwgVersion>(value.value).value_or(DwgVersion::Unknown);
      // Drawings before AC1021 write the characters their code page cannot hold as escapes.
      reader.set_text_escapes(document.version < DwgVersion::AC1021);
      break;
    case HeaderConversion::CodePage:
      header.dwgcodepage = value.value;
      // Drawings from AC1021 on are Unicode; older ones name the code page of their texts. The
      // version known at this point decides, even when "$ACADVER" comes later.
      if (document.version < DwgVersion::AC1021) {
        if (const auto encoding = encoding_for_code_page_name(value.value)) reader.set_encoding(*encoding);
      }
      break;
    case HeaderConversion::RecordName:
      if (names != nullptr)
        names->*std::get<std::optional<std::string> HeaderRecordNames::*>(entry.field) =
            std::string(value.value);
      break;
    case HeaderConversion::Dropped:
    case HeaderConversion::Point3:
    case HeaderConversion::Point2:
      break;
  }
  return {};
}

// Drops the groups of a variable that is not known, up to the next group 0 or 9 (given back).
Result<void> skip_unknown_variable(DxfCodeReader& reader) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    if (ends_value(**next)) {
      reader.push_back(**next);
      return {};
    }
  }
}

}  // namespace

void find_header_dimension_records(Document& document, const HeaderRecordNames& names) {
  HeaderVariables& h = document.header;
  const auto handle_of = [](const auto& table, const std::string& name) -> Handle {
    const auto* record = table.get(name);
    return record != nullptr ? record->handle : 0;
  };
  if (names.dimtxsty) h.dimtxsty_handle = handle_of(document.text_styles, *names.dimtxsty);
  if (names.dimltype) h.dimltype_handle = handle_of(document.line_types, *names.dimltype);
  if (names.dimltex1) h.dimltex1_handle = handle_of(document.line_types, *names.dimltex1);
  if (names.dimltex2) h.dimltex2_handle = handle_of(document.line_types, *names.dimltex2);
}

Result<void> read_header_point3(DxfCodeReader& reader, Vector3& point) {
  for (int i = 0; i < 3; ++i) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) continue;
    const CodePair& pair = **next;
    const int32_t t = pair.code % 100;  // keeps the sign of the code
    if (t < 10 || t > 39) {
      reader.push_back(pair);
      return {};
    }
    const std::optional<double> v = pair.real_value();
    if (!v) continue;
    if (t < 20) {
      point.x = *v;
    } else if (t < 30) {
      point.y = *v;
    } else {
      point.z = *v;
    }
  }
  return {};
}

Result<void> read_header_point2(DxfCodeReader& reader, Vector2& point) {
  for (int i = 0; i < 2; ++i) {
    Result<std::optional<CodePair>> next = next_value(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    const std::optional<double> v = pair.real_value();
    if (!v) continue;
    if (pair.code % 100 < 20) {
      point.x = *v;
    } else {
      point.y = *v;
    }
  }
  return {};
}

Result<void> read_header_section(DxfCodeReader& reader, Document& document, HeaderRecordNames* names) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.is(0, "ENDSEC")) return {};
    if (ends_open_section(reader, document.notes, "HEADER", pair)) return {};
    if (pair.code != 9) continue;
    const HeaderVariableEntry* entry = find_header_variable(pair.value);
    Result<void> done =
        entry ? apply_known_variable(reader, document, names, *entry) : skip_unknown_variable(reader);
    if (!done) return done;
  }
}

}  // namespace korvidan
