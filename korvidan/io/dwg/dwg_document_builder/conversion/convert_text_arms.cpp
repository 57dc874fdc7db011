// The text arms of the entity path: TEXT, ATTRIB, ATTDEF, MTEXT and TOLERANCE, and the conversion
// of decoded MTEXT records that attributes and position markers share.

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/leaders.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/texts.h"
#include "korvidan/io/dwg/record_conversion_helpers.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// Converts text-like records into document entities: plain and multiline text, attributes and
// their definitions, tolerances, arc-aligned text, RTEXT and position markers. The arm function
// picks by type code, reads the record, moves the common data into the new entity and returns
// true; false leaves everything for another arm. Handles of text and dimension styles are turned
// into names through the build context. Finished entities go to the conversion's output, except
// attributes, which are listed under their owner. Attributes and their definitions share one fill
// function, and the MTEXT embedded in them or in a marker goes through one boxed conversion.
uint8_t horizontal_alignment(int16_t value) {
  // 0 to 5 stand; 6 or -1 becomes 0. The check comes before the cast, which would otherwise turn
  // -1 into 255.
  return value >= 0 && value < 6 ? static_cast<uint8_t>(value) : 0;
}

// 1 to 3 stand, and anything outside, such as 4 or -1, becomes 0.
uint8_t vertical_alignment(int16_t value) {
  return value >= 1 && value <= 3 ? static_cast<uint8_t>(value) : 0;
}

// ATTRIB and ATTDEF share every field but the prompt.
template <class A>
void fill_attribute(RecordConversion& c, A& attribute, rd::AttributeData& data) {
  // By now the caller has moved the text string out of this record into the attribute; the other
  // fields are still good to read.
  const rd::TextData& text = data.text;
  attribute.style_name = std::string(text_style_name(c.context, text.style_handle).view());
  attribute.insertion_point = text.insertion_point;
  attribute.alignment_point = text.alignment_point;
  attribute.height = text.height;
  attribute.rotation = text.rotation;
  attribute.width_factor = text.width_factor;
  attribute.oblique_angle = text.oblique_angle;
  attribute.normal = text.extrusion;
  attribute.generation_flags = static_cast<uint16_t>(text.generation_flags);
  attribute.horizontal_alignment = horizontal_alignment(text.horizontal_alignment);
  attribute.vertical_alignment = vertical_alignment(text.vertical_alignment);
  // The flags are taken by position, so the six lines below must keep the order in which
  // unpack_flag_bits gives them.
  const std::array<bool, 6> flags = unpack_flag_bits(data.flags);
  attribute.invisible = flags[0];
  attribute.constant = flags[1];
  attribute.verify = flags[2];
  attribute.preset = flags[3];
  attribute.flag_16 = flags[4];
  attribute.flag_128 = flags[5];
  attribute.field_length = static_cast<uint16_t>(data.field_length);
  attribute.lock_position = data.lock_position;
  // Only 2 and 4 are kept as types. A type of 1 gives 0 here and is not multiline, while a type of
  // 2 stays 2 and is.
  attribute.multiline_type = data.attribute_type == 2 || data.attribute_type == 4 ? data.attribute_type : 0;
  attribute.is_multiline = data.attribute_type > 1;
  // Counts from attribute.value, not from the record, whose string was moved into the attribute
  // before this call. The attribute must therefore be built with its text first.
  attribute.line_count = attribute_line_count(attribute.value);
  // Moves the embedded text out of the record, so this stays the last use of it. Without one,
  // attribute.mtext keeps its default.
  if (data.multiline) attribute.mtext = boxed_mtext_from_record(c, std::move(*data.multiline));
}

}  // namespace

// For MTEXT embedded in another entity: it gets empty common data, because the entity around it
// carries the real ones.
MText mtext_from_record(RecordConversion& c, rd::MTextData data) {
  return convert_mtext_record(std::move(data), EntityCommon{}, c.context);
}

Box<MText> boxed_mtext_from_record(RecordConversion& c, rd::MTextData data) {
  return c.kept_box(mtext_from_record(c, std::move(data)));
}

// common is used up by the arm that matches. common_data is needed for attributes alone, for their
// owner and their place in the chain.
bool convert_text_arm(RecordConversion& c, const EntityCommonData& common_data, EntityCommon& common) {
  switch (c.code) {
    case type_code::kText: {
      rd::TextData data = rd::read_text(c.record, c.format_class());
      Text text;
      text.common = std::move(common);
      text.value = std::move(data.text);
      text.style_name = text_style_name(c.context, data.style_handle);
      text.insertion_point = data.insertion_point;
      // The alignment point counts when either alignment read is set, whatever the clamps make
      // of it.
      if (data.horizontal_alignment != 0 || data.vertical_alignment != 0)
        text.alignment_point = data.alignment_point;
      text.normal = data.extrusion;
      text.thickness = data.thickness;
      text.oblique_angle = data.oblique_angle;
      text.rotation = data.rotation;
      text.height = data.height;
      text.width_factor = data.width_factor;
      text.generation_flags = static_cast<uint16_t>(data.generation_flags);
      // The clamp works on the kept value only. A horizontal alignment of 9 is stored as 0, yet
      // the alignment point above was already taken because 9 is not zero.
      text.horizontal_alignment = horizontal_alignment(data.horizontal_alignment);
      text.vertical_alignment = vertical_alignment(data.vertical_alignment);
      push_entity(c, Entity(std::move(text)));
      return true;
    }
    case type_code::kAttrib: {  // kept with its INSERT's attributes
      rd::AttributeData data = rd::read_attribute(c.record, c.format_class(), c.version());
      // Tag and text are moved in before fill_attribute runs, which counts the lines of the value
      // set here.
      Attribute attribute(std::move(data.tag), std::move(data.text.text));
      attribute.common = std::move(common);
      fill_attribute(c, attribute, data);
      // Listed under the owner the record names, its INSERT.
      const Handle next = next_in_chain(c, common_data, attribute.common.handle);
      // Goes to the owner's list, not to the entities, together with the next handle so that the
      // chain can still be followed. The first attribute of an owner creates its list.
      c.out.attributes_by_owner[common_data.owner].push_back({std::move(attribute), next});
      return true;
    }
    case type_code::kAttdef: {
      rd::AttributeData data = rd::read_attribute_definition(c.record, c.format_class(), c.version());
      AttributeDefinition definition(std::move(data.tag), std::move(data.prompt), std::move(data.text.text));
      definition.common = std::move(common);
      fill_attribute(c, definition, data);
      push_entity(c, Entity(std::move(definition)));
      return true;
    }
    case type_code::kMText: {
      rd::MTextData data = rd::read_mtext(c.record, c.format_class(), c.version());
      // Unlike embedded text, an MTEXT that stands alone keeps its own common data.
      push_entity(c, Entity(convert_mtext_record(std::move(data), std::move(common), c.context)));
      return true;
    }
    case type_code::kTolerance: {
      rd::ToleranceData data = rd::read_tolerance(c.record, c.format_class());
      Tolerance tolerance;
      tolerance.common = std::move(common);
      tolerance.insertion_point = data.insertion_point;
      tolerance.direction = data.x_direction;
      tolerance.normal = data.extrusion;
      tolerance.text = std::move(data.text);
      // The handle is kept beside the name, so the link to the style remains even where the name
      // says nothing.
      tolerance.dimension_style_handle = data.dimension_style_handle;
      tolerance.dimension_style_name =
          std::string(dimension_style_name(c.context, data.dimension_style_handle).view());
      tolerance.text_height = data.text_height;
      tolerance.dimension_gap = data.dimension_gap;
      push_entity(c, Entity(std::move(tolerance)));
      return true;
    }
    case type_code::kArcAlignedText: {  // the reader's record is the kind's data
      ExtendedEntity entity;
      entity.common = std::move(common);
      // The kind and the data are set separately and must agree, here and in the two arms below:
      // the kind tells which type the data holds.
      entity.kind = ExtendedEntityKind::ArcAlignedText;
      entity.data = rd::read_arc_aligned_text(c.record);
      push_entity(c, Entity(std::move(entity)));
      return true;
    }
    case type_code::kRText: {  // its style named from its handle
      // Two types share this name: rd::RTextData is the reader's record with a style handle, and
      // the plain one is the document's data with a style name.
      rd::RTextData data = rd::read_rtext(c.record);
      RTextData text;
      text.style_name = std::string(text_style_name(c.context, data.style_handle).view());
      text.contents = std::move(data.contents);
      text.insertion_point = data.insertion_point;
      text.normal = data.extrusion;
      text.rotation = data.rotation;
      text.height = data.height;
      text.flags = data.flags;
      ExtendedEntity entity;
      entity.common = std::move(common);
      entity.kind = ExtendedEntityKind::RText;
      entity.data = std::move(text);
      push_entity(c, Entity(std::move(entity)));
      return true;
    }
    case type_code::kGeoPositionMarker: {  // with its embedded MTEXT when it carries one
      rd::GeoPositionMarkerData data = rd::read_geo_position_marker(c.record, c.version());
      GeoPositionMarkerData marker;
      // The names cross over here: the notes of the record become the marker's text, while the
      // record's embedded text becomes the marker's notes further down.
      marker.text = std::move(data.notes);
      marker.position = data.position;
      marker.first_real = data.radius;
      marker.second_real = data.landing_gap;
      marker.number = data.marker_type;
      marker.first_flag = data.text_visible;
      marker.second_flag = data.has_text;
      marker.byte_value = data.text_alignment;
      // Depends on the embedded text being there, not on the has_text flag, which is only copied.
      if (data.text) marker.notes = boxed_mtext_from_record(c, std::move(*data.text));
      ExtendedEntity entity;
      entity.common = std::move(common);
      entity.kind = ExtendedEntityKind::GeoPositionMarker;
      entity.data = std::move(marker);
      push_entity(c, Entity(std::move(entity)));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace korvidan
