// INSERT records (also the view-representation block references of drawing views) and the
// attributes that follow them up to their SEQEND.
#include <cmath>
#include <string>

#include "korvidan/document/diagnostics.h"
#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

using entity_groups::DeferredStyle;
using entity_groups::read_entity_groups;

namespace {

// No scale is ever zero: a magnitude below 1e-12 becomes +1e-12, so that the block's transform
// stays invertible. NaN stays as read.
constexpr double kSmallestScale = 1e-12;

void keep_scale_nonzero(double& scale) {
  if (std::fabs(scale) < kSmallestScale) scale = kSmallestScale;
}

// 70 and 71: an array count; 0 and negative counts mean a single copy.
void set_count(const CodePair& pair, uint16_t& field) {
  if (const std::optional<int16_t> v = pair.int16_value())
    field = *v < 2 ? uint16_t{1} : static_cast<uint16_t>(*v);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// The record name after an INSERT with attributes: trimmed and upper-cased before the comparison.
bool is_name(std::string_view value, std::string_view upper_name) {
  return unicode_upper(trim_value_text(value)) == upper_name;
}

// The ATTRIB records after an INSERT whose 66 said so, up to and including the SEQEND, whose handle
// the insert keeps. Any other record name ends the list and is given back. An ATTRIB that cannot be
// read is noted and passed over up to the next record; only a failure to read the input at all
// ends the INSERT.
Result<void> read_attributes(DxfCodeReader& reader, Insert& insert, ReaderNotes& notes) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.code != 0) {
      reader.push_back(pair);
      return {};
    }
    if (is_name(pair.value, "ATTRIB")) {
      Result<Attribute> attribute = read_attrib(reader);
      if (attribute) {
        insert.attributes.push_back(std::move(*attribute));
        continue;
      }
      if (attribute.error().kind == ErrorKind::Io) return std::unexpected(std::move(attribute.error()));
      std::string note = "INSERT ";
      note +=
          insert.common.handle != 0 ? format_handle_hex(insert.common.handle) : std::string("without handle");
      note += ": ATTRIB skipped: ";
      note += attribute.error().to_string();
      push_reader_note(notes, kNoteWarning, std::move(note));
      if (Result<void> skipped = skip_to_next_record(reader); !skipped) return skipped;
    } else if (is_name(pair.value, "SEQEND")) {
      Result<Handle> seqend = read_seqend_handle(reader);
      if (!seqend) return std::unexpected(std::move(seqend.error()));
      if (*seqend != 0) insert.spare_handle = *seqend;
      return {};
    } else {
      reader.push_back(pair);
      return {};
    }
  }
}

}  // namespace

Result<void> skip_record_groups(DxfCodeReader& reader) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    if ((*next)->code == 0) {
      reader.push_back(**next);
      return {};
    }
  }
}

Result<Handle> read_seqend_handle(DxfCodeReader& reader) {
  EntityCommon seqend;
  Result<void> read = read_entity_groups(reader, seqend, [](const CodePair&) { return false; });
  if (!read) return std::unexpected(std::move(read.error()));
  return seqend.handle;
}

Result<Insert> read_insert(DxfCodeReader& reader, ReaderNotes& notes) {
  Insert insert("", Vector3{});
  DeferredStyle style;
  PointAccumulator insertion;
  PointAccumulator normal;
  bool attributes_follow = false;
  bool view_rep = false;  // inside the AcDbViewRepBlockReference subclass, 330 is its handle
  Result<void> read = read_entity_groups(reader, insert.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 2:
        insert.block_name = reader.name(pair.value);
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(insertion);
        return true;
      case 41:
        set_real(pair, insert.x_scale);
        return true;
      case 42:
        set_real(pair, insert.y_scale);
        return true;
      case 43:
        set_real(pair, insert.z_scale);
        return true;
      case 44:
        set_real(pair, insert.column_spacing);
        return true;
      case 45:
        set_real(pair, insert.row_spacing);
        return true;
      case 50:
        set_radians(pair, insert.rotation);
        return true;
      case 66:
        attributes_follow = pair.parsed_kind == ParsedKind::Integer && pair.integer == 1;
        return true;
      case 70:
        set_count(pair, insert.column_count);
        return true;
      case 71:
        set_count(pair, insert.row_count);
        return true;
      case 100:
        view_rep = equals_ignoring_ascii_case(trim_value_text(pair.value), "AcDbViewRepBlockReference");
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      case 330:
        if (!view_rep) return false;  // the owner, for the common code
        insert.view_rep_handle = pair.handle_value();
        return true;
      default:
        return style.take(reader, pair);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(insertion, insert.insertion_point);
  take_point(normal, insert.normal);
  style.apply(insert.common);
  keep_scale_nonzero(insert.x_scale);
  keep_scale_nonzero(insert.y_scale);
  keep_scale_nonzero(insert.z_scale);
  if (attributes_follow) {
    Result<void> attributes = read_attributes(reader, insert, notes);
    if (!attributes) return std::unexpected(std::move(attributes.error()));
  }
  return insert;
}

}  // namespace korvidan
