// TEXT, ATTDEF and ATTRIB records, and the embedded multi-line text an attribute may carry after a
// 101 group. Angles are stored in radians; alignment codes outside their range become 0.
#include <utility>

#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/mtext.h"

namespace korvidan {

using entity_groups::DeferredStyle;
using entity_groups::point_of;
using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

namespace {

// 72: 0 left ... 5 fit; anything else is left.
void set_horizontal_alignment(const CodePair& pair, uint8_t& field) {
  if (const std::optional<int16_t> v = pair.int16_value()) {
    field = *v >= 0 && *v <= 5 ? static_cast<uint8_t>(*v) : uint8_t{0};
  }
}
// 73 (TEXT) and 74 (attributes): 0 baseline ... 3 top; anything else is the baseline.
void set_vertical_alignment(const CodePair& pair, uint8_t& field) {
  if (const std::optional<int16_t> v = pair.int16_value()) {
    field = *v >= 0 && *v <= 3 ? static_cast<uint8_t>(*v) : uint8_t{0};
  }
}
// 71 (text generation flags) and 73 of an attribute (field length): 16 bits kept as unsigned.
void set_unsigned_short(const CodePair& pair, uint16_t& field) {
  if (const std::optional<int16_t> v = pair.int16_value()) field = static_cast<uint16_t>(*v);
}

// 71 of an attribute: the text generation flags in the text part; after the attribute's own
// subclass marker, the multi-line kind (2 multi-line, 4 constant multi-line, anything else none).
template <class Record>
void set_generation_flags_or_kind(const CodePair& pair, bool marker_seen, Record& record) {
  if (!marker_seen) {
    set_unsigned_short(pair, record.generation_flags);
  } else if (const std::optional<int16_t> v = pair.int16_value()) {
    record.is_multiline = *v == 2 || *v == 4;
    record.multiline_type = record.is_multiline ? static_cast<uint8_t>(*v) : uint8_t{0};
  }
}

// 72 of an attribute: the horizontal alignment of the text part. Some writers also put a 72 (with a
// 71) after the attribute's own subclass marker, where it is no alignment; it is taken there only
// when the text part gave none, so that it never overwrites the text part's alignment.
struct HorizontalAlignment {
  bool from_text_part = false;

  void see(const CodePair& pair, bool marker_seen, uint8_t& field) {
    if (!pair.int16_value() || (marker_seen && from_text_part)) return;
    from_text_part = from_text_part || !marker_seen;
    set_horizontal_alignment(pair, field);
  }
};

// The attribute flags of group 70: bits 0 to 4 and 7, each its own flag.
template <class Record>
void set_attribute_flags(const CodePair& pair, Record& record) {
  const std::optional<int16_t> v = pair.int16_value();
  if (!v) return;
  record.invisible = (*v & 1) != 0;
  record.constant = (*v & 2) != 0;
  record.verify = (*v & 4) != 0;
  record.preset = (*v & 8) != 0;
  record.flag_16 = (*v & 16) != 0;
  record.flag_128 = (*v & 128) != 0;
}

// Group 280 of an attribute. Files from AC1024 on write the record's version as a 280 right after
// the subclass marker and the lock-position flag as a 280 after the flags (70); AC1021 files write
// only the lock flag, after the flags. A 280 with neither before it is read as before: the record's
// first 280 is the version, every later one the lock flag. Sees every pair of the record, in order.
struct LockPosition {
  int32_t previous_code = 0;
  bool flags_seen = false;
  bool first_seen = false;

  void see(const CodePair& pair, bool& lock_position) {
    const int32_t previous = std::exchange(previous_code, pair.code);
    if (pair.code == 70) flags_seen = true;
    if (pair.code != 280) return;
    const bool first = !std::exchange(first_seen, true);
    if (previous == 100 || (first && !flags_seen)) return;  // the version, which nothing keeps
    if (const std::optional<int16_t> v = pair.int16_value()) lock_position = *v != 0;
  }
};

// Reads the MTEXT embedded after a 101 group, which the attribute keeps (a multi-line attribute is
// drawn as it); its text, when not empty, also replaces `value`.
Result<void> take_embedded_text(DxfCodeReader& reader, std::string& value, Box<MText>& mtext) {
  Result<MText> embedded = read_embedded_mtext(reader);
  if (!embedded) return std::unexpected(std::move(embedded.error()));
  if (!embedded->contents.empty()) value = embedded->contents;
  mtext = Box<MText>(std::move(*embedded));
  return {};
}

}  // namespace

Result<Text> read_text(DxfCodeReader& reader) {
  Text text;
  PointAccumulator insertion;
  PointAccumulator alignment;
  PointAccumulator normal;
  Result<void> read = read_entity_groups(reader, text.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 1:
        text.value = pair.value;
        return true;
      case 7:
        text.style_name = reader.name(pair.value);
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(insertion);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(alignment);
        return true;
      case 39:
        set_real(pair, text.thickness);
        return true;
      case 40:
        set_real(pair, text.height);
        return true;
      case 41:
        set_real(pair, text.width_factor);
        return true;
      case 50:
        set_radians(pair, text.rotation);
        return true;
      case 51:
        set_radians(pair, text.oblique_angle);
        return true;
      case 71:
        set_unsigned_short(pair, text.generation_flags);
        return true;
      case 72:
        set_horizontal_alignment(pair, text.horizontal_alignment);
        return true;
      case 73:
        set_vertical_alignment(pair, text.vertical_alignment);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return take_style_group(reader, pair, text.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(insertion, text.insertion_point);
  text.alignment_point = point_of(alignment);  // present only when its X and Y were read
  take_point(normal, text.normal);
  return text;
}

Result<AttributeDefinition> read_attdef(DxfCodeReader& reader) {
  EntityCommon common;
  DeferredStyle style;
  std::string tag;
  std::string prompt;
  std::string value;
  // The fields an ATTDEF shares with an ATTRIB are read the same way, so a definition keeps its
  // style, alignment, flags and extrusion; they land in the record once it is built.
  Attribute shared("", "");
  shared.height = 0.0;  // a definition without 40 has no height
  PointAccumulator insertion;
  PointAccumulator alignment;
  PointAccumulator normal;
  LockPosition lock;
  HorizontalAlignment horizontal;
  bool definition_marker_seen = false;  // switches the meaning of 71 and 72
  Result<void> read = read_entity_groups(reader, common, [&](const CodePair& pair) -> Result<bool> {
    lock.see(pair, shared.lock_position);
    switch (pair.code) {
      case 1:
        value = pair.value;
        return true;
      case 2:
        tag = pair.value;
        return true;
      case 3:
        prompt = pair.value;
        return true;
      case 7:
        shared.style_name = pair.value;
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(insertion);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(alignment);
        return true;
      case 40:
        set_real(pair, shared.height);
        return true;
      case 41:
        set_real(pair, shared.width_factor);
        return true;
      case 50:
        set_radians(pair, shared.rotation);
        return true;
      case 51:
        set_radians(pair, shared.oblique_angle);
        return true;
      case 70:
        set_attribute_flags(pair, shared);
        return true;
      case 71:
        set_generation_flags_or_kind(pair, definition_marker_seen, shared);
        return true;
      case 72:
        horizontal.see(pair, definition_marker_seen, shared.horizontal_alignment);
        return true;
      case 73:
        set_unsigned_short(pair, shared.field_length);
        return true;
      case 74:
        set_vertical_alignment(pair, shared.vertical_alignment);
        return true;
      case 100:
        if (pair.value == "AcDbAttributeDefinition") definition_marker_seen = true;
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      case 101:
        if (Result<void> taken = take_embedded_text(reader, value, shared.mtext); !taken) {
          return std::unexpected(std::move(taken.error()));
        }
        return true;
      case 280:  // taken by `lock`
        return true;
      default:
        return style.take(reader, pair);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  style.apply(common);
  AttributeDefinition definition(std::move(tag), std::move(prompt), std::move(value));
  definition.common = std::move(common);
  take_point(insertion, definition.insertion_point);
  take_point(alignment, definition.alignment_point);
  take_point(normal, definition.normal);
  definition.style_name = std::move(shared.style_name);
  definition.height = shared.height;
  definition.rotation = shared.rotation;
  definition.width_factor = shared.width_factor;
  definition.oblique_angle = shared.oblique_angle;
  definition.invisible = shared.invisible;
  definition.constant = shared.constant;
  definition.verify = shared.verify;
  definition.preset = shared.preset;
  definition.flag_16 = shared.flag_16;
  definition.flag_128 = shared.flag_128;
  definition.generation_flags = shared.generation_flags;
  definition.horizontal_alignment = shared.horizontal_alignment;
  definition.vertical_alignment = shared.vertical_alignment;
  definition.field_length = shared.field_length;
  definition.is_multiline = shared.is_multiline;
  definition.multiline_type = shared.multiline_type;
  definition.lock_position = shared.lock_position;
  definition.mtext = std::move(shared.mtext);
  definition.line_count = attribute_line_count(definition.value);
  return definition;
}

Result<Attribute> read_attrib(DxfCodeReader& reader) {
  Attribute attribute("", "");
  PointAccumulator insertion;
  PointAccumulator alignment;
  PointAccumulator normal;
  LockPosition lock;
  HorizontalAlignment horizontal;
  bool attribute_marker_seen = false;  // switches the meaning of 71 and 72
  Result<void> read = read_entity_groups(reader, attribute.common, [&](const CodePair& pair) -> Result<bool> {
    lock.see(pair, attribute.lock_position);
    switch (pair.code) {
      case 1:
        attribute.value = pair.value;
        return true;
      case 2:
        attribute.tag = pair.value;
        return true;
      case 7:
        attribute.style_name = pair.value;
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(insertion);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(alignment);
        return true;
      case 40:
        set_real(pair, attribute.height);
        return true;
      case 41:
        set_real(pair, attribute.width_factor);
        return true;
      case 50:
        set_radians(pair, attribute.rotation);
        return true;
      case 51:
        set_radians(pair, attribute.oblique_angle);
        return true;
      case 70:
        set_attribute_flags(pair, attribute);
        return true;
      case 71:
        set_generation_flags_or_kind(pair, attribute_marker_seen, attribute);
        return true;
      case 72:
        horizontal.see(pair, attribute_marker_seen, attribute.horizontal_alignment);
        return true;
      case 73:
        set_unsigned_short(pair, attribute.field_length);
        return true;
      case 74:
        set_vertical_alignment(pair, attribute.vertical_alignment);
        return true;
      case 100:
        if (pair.value == "AcDbAttribute") attribute_marker_seen = true;
        return true;
      case 101:
        if (Result<void> taken = take_embedded_text(reader, attribute.value, attribute.mtext); !taken) {
          return std::unexpected(std::move(taken.error()));
        }
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      case 280:  // taken by `lock`
        return true;
      default:
        return take_style_group(reader, pair, attribute.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(insertion, attribute.insertion_point);
  take_point(alignment, attribute.alignment_point);
  take_point(normal, attribute.normal);
  attribute.line_count = attribute_line_count(attribute.value);
  return attribute;
}

}  // namespace korvidan
