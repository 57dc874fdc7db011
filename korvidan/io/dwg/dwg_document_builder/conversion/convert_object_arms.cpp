// The arms of the object path for the fixed DWG object codes and the library's object codes.

#include <bit>
#include <string>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/class_readers.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/leaders.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mleader_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/block_visibility.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/geodata_material.h"

namespace korvidan {
namespace {

// Copies the reactors and the extension dictionary for any record type that has these two members.
// Handle and owner are not covered, so each arm must set them itself.
template <class R>
void keep_reactors(R& record, const ObjectCommonData& data) {
  record.reactors = data.reactors;
  record.xdictionary = data.xdictionary;
}

// Nothing is read from the record's body here: the handle, the common data and the kind given by
// the dispatcher make up the whole object.
IndexObject simple_object(RecordConversion& c, const ObjectCommonData& data, SimpleObjectKind kind) {
  IndexObject object;
  object.handle = c.handle;
  object.owner = data.owner;
  object.kind = kind;
  keep_reactors(object, data);
  return object;
}

// PDF, DWF and DGN definitions share one record layout and differ in the kind passed in: 0, 1 and
// 2 in that order.
Object underlay_definition(RecordConversion& c, const ObjectCommonData& data, uint8_t kind) {
  UnderlayDefinition definition;
  definition.handle = c.handle;
  definition.owner = data.owner;
  definition.kind = kind;
  // The two texts are read in the order the record stores them, file name first. Exchanging the
  // lines would exchange the values without any error.
  definition.file_name = c.record.read_text();
  definition.name = c.record.read_text();
  return definition;
}

// Handle 0 means no reference in these records, and the document expresses that as an empty
// optional.
std::optional<Handle> handle_or_none(Handle handle) {
  return handle == 0 ? std::nullopt : std::optional<Handle>(handle);
}

// The enumerations of a multileader style, compared as unsigned 16-bit values: a value outside the
// range takes the one the style uses by default.
uint16_t mleader_attachment(int16_t value) {
  // The cast lets one comparison cover both ends of the range: -1 becomes 65535, which is above 10
  // and so gives 1. The multileader entity's counterpart, attachment, falls back to 2 instead.
  const auto v = static_cast<uint16_t>(value);
  return v > 10 ? 1 : v;
}

// Only 0 and 2 are passed through; 1 itself and every unexpected value, such as 3 or -1, give 1.
uint16_t mleader_zero_or_two(int16_t value) {
  return value == 0 || value == 2 ? static_cast<uint16_t>(value) : 1;
}

Object convert_mleader_style(RecordConversion& c, const ObjectCommonData& common) {
  object_reader::MLeaderStyleData data =
      object_reader::read_mleader_style(c.record, c.format_class(), c.version());
  MLeaderStyle out;
  MLeaderStyleSettings& s = out.spare_settings;
  out.name.clear();  // the record has none: the dictionary entry that lists the style names it
  out.handle = c.handle;
  out.owner = common.owner;
  // The field names do not line up here: the record's description goes to spare_text, and its
  // default text goes to the member called description. Code that reads the style back must follow
  // the same crossing.
  out.spare_text = std::move(data.description);
  out.description = std::move(data.default_text);
  // The numbered handles hold the leader linetype (1), the arrowhead (2) and the block (3). Each
  // is empty when the record has 0.
  out.spare_handle1 = handle_or_none(data.leader_linetype_handle);
  out.spare_handle2 = handle_or_none(data.arrowhead_handle);
  out.text_style_handle = handle_or_none(data.text_style_handle);
  out.spare_handle3 = handle_or_none(data.block_handle);
  out.dogleg_length = data.dogleg_length;
  out.landing_gap = data.landing_gap;
  out.arrowhead_size = data.arrowhead_size;
  out.text_height = data.text_height;
  // Position alone identifies these reals: align space, the block scale in x, y and z, the scale
  // factor, then the block rotation. Inserting or reordering one shifts the meaning of those after
  // it.
  out.spare_reals = {data.align_space,   data.block_scale.x, data.block_scale.y,
                     data.block_scale.z, data.scale_factor,  data.block_rotation};
  out.break_gap = data.break_size;

  // The angles are stored as the bit patterns of the floating-point values, so they must be read
  // back with a bit cast to double. A numeric conversion would lose the fraction: 0.5 would become
  // 0.
  s.spare_value1 = std::bit_cast<uint64_t>(data.first_segment_angle);
  s.spare_value2 = std::bit_cast<uint64_t>(data.second_segment_angle);
  s.leader_line_weight = object_reader::line_weight_from_long(data.leader_line_weight);
  s.leader_line_color = data.leader_line_color;
  s.text_color = data.text_color;
  s.block_color = data.block_color;
  s.spare_value3 = static_cast<uint32_t>(data.maximum_leader_points);
  // Compared as unsigned, a negative type counts as too large, so 4 and -1 both give 2.
  s.content_type =
      static_cast<uint16_t>(data.content_type) > 3 ? 2 : static_cast<uint16_t>(data.content_type);
  s.leader_line_type = mleader_zero_or_two(data.leader_type);
  s.text_angle_type = mleader_zero_or_two(data.text_angle_type);
  s.text_alignment_type =
      data.text_alignment == 1 || data.text_alignment == 2 ? static_cast<uint16_t>(data.text_alignment) : 0;
  s.text_left_attachment = mleader_attachment(data.left_attachment);
  s.text_right_attachment = mleader_attachment(data.right_attachment);
  // The bottom attachment goes to spare_value4 and the top one to spare_value5, bottom first,
  // though the left and right ones have named fields.
  s.spare_value4 = mleader_attachment(data.bottom_attachment);
  s.spare_value5 = mleader_attachment(data.top_attachment);

  // The eight flags in the reader's order.
  s.landing_enabled = data.landing_enabled;
  s.dogleg_enabled = data.dogleg_enabled;
  s.text_frame_enabled = data.text_frame_enabled;
  s.annotative = data.annotative;
  // Flags without a field of their own are packed into one word, a clear bit meaning false. The
  // constants fix each bit's place, so the order of the tests does not matter.
  uint16_t flags = 0;
  if (data.always_align_text_left) flags |= kMLeaderStyleAlwaysAlignTextLeft;
  if (data.block_scale_enabled) flags |= kMLeaderStyleBlockScaleEnabled;
  if (data.block_rotation_enabled) flags |= kMLeaderStyleBlockRotationEnabled;
  if (data.property_changed) flags |= kMLeaderStylePropertyOverridden;
  if (data.trailing_flag) flags |= kMLeaderStyleTrailingFlag;
  s.spare_value6 = flags;

  // These settings are two-way choices read as numbers. Exactly 1 sets the bit, and any other
  // value, 2 for instance, leaves it clear like 0.
  uint16_t choices = 0;
  if (data.draw_multileader_order == 1) choices |= kMLeaderStyleDrawMultiLeaderOrder;
  if (data.draw_leader_order == 1) choices |= kMLeaderStyleDrawLeaderOrder;
  if (data.block_connection_type == 1) choices |= kMLeaderStyleBlockConnectionType;
  if (data.attachment_direction == 1) choices |= kMLeaderStyleTextAttachmentDirection;
  s.spare_value7 = choices;
  return Object(std::move(out));
}

}  // namespace

// There are three outcomes: an empty optional when no arm knows the code, an empty result when the
// code is known but yields no object, and a result holding the object. The more specialised arms
// are asked first, and the first to answer ends the search.
std::optional<ObjectArmResult> convert_object_arm(RecordConversion& c, const ObjectCommonData& data) {
  if (std::optional<ObjectArmResult> arm = convert_dictionary_arm(c, data)) return arm;
  if (std::optional<ObjectArmResult> arm = convert_style_arm(c, data)) return arm;
  if (std::optional<ObjectArmResult> arm = convert_layout_arm(c, data)) return arm;
  if (std::optional<ObjectArmResult> arm = convert_image_clip_arm(c, data)) return arm;
  if (std::optional<ObjectArmResult> arm = convert_table_object_arm(c, data)) return arm;
  switch (c.code) {
    case type_code::kDummy:
      return ObjectArmResult{simple_object(c, data, SimpleObjectKind::Dummy)};
    case type_code::kLongTransaction:
      return ObjectArmResult{simple_object(c, data, SimpleObjectKind::LongTransaction)};
    case type_code::kObjectPtr:
      return ObjectArmResult{simple_object(c, data, SimpleObjectKind::ObjectPtr)};
    case type_code::kPlaceholder:
      return ObjectArmResult{PlaceHolder{c.handle, data.owner}};
    case type_code::kVbaProject:
      // A VBA project the class reader does not accept leaves no object.
      if (auto project =
              dwg_class::read_misc_class_object(c.record, "VBA_PROJECT", c.format_class(), c.version())) {
        return ObjectArmResult{make_misc_class_object(c, data, std::move(*project))};
      }
      // This is an engaged optional around an empty result, which is different from std::nullopt:
      // it says the record was dealt with, so the caller does not take its code for an unknown
      // one.
      return ObjectArmResult{};
    case type_code::kImageDefReactor: {
      (void)c.record.data.read_bit_long();  // the class version, not kept
      ImageDefinitionReactor reactor;
      reactor.handle = c.handle;
      reactor.owner = data.owner;
      return ObjectArmResult{reactor};
    }
    case type_code::kWipeoutVariables: {
      WipeoutVariables variables;
      variables.handle = c.handle;
      variables.owner = data.owner;
      variables.display_frame = c.record.data.read_bit_short();
      return ObjectArmResult{variables};
    }
    case type_code::kBlockRepresentation: {
      DynamicBlockObject object;
      object.handle = c.handle;
      object.owner = data.owner;
      keep_reactors(object, data);
      BlockRepresentationData representation;
      // The value precedes the block handle in the record, so the two reads must stay in this
      // order.
      representation.value = c.record.data.read_bit_short();
      representation.block = c.record.read_handle().value;
      // The block is also indexed under the representation's handle. If the same handle comes
      // again, the later entry replaces the earlier one.
      c.out.block_representations.insert_or_assign(c.handle, representation.block);
      object.block_representation = representation;
      // The class names are fixed by the type code and are not read from the record.
      object.dxf_name = "ACDB_BLOCKREPRESENTATION_DATA";
      object.class_name = "AcDbBlockRepresentationData";
      return ObjectArmResult{std::move(object)};
    }
    case type_code::kPdfDefinition:
      return ObjectArmResult{underlay_definition(c, data, 0)};
    case type_code::kDwfDefinition:
      return ObjectArmResult{underlay_definition(c, data, 1)};
    case type_code::kDgnDefinition:
      return ObjectArmResult{underlay_definition(c, data, 2)};
    case type_code::kField: {  // also listed in the field index, with its child fields
      Field field;
      field.handle = c.handle;
      field.owner = data.owner;
      field.dwg_record = c.kept_box(dwg_class::read_field(c.record, c.format_class()));
      // The child fields are taken from the boxed record, so this must follow the assignment of
      // dwg_record and precede the move of the field into the result.
      c.out.fields.insert_or_assign(c.handle, FieldIndexEntry{c.handle, field.dwg_record->child_fields});
      return ObjectArmResult{std::move(field)};
    }
    case type_code::kFieldList: {
      FieldList list;
      list.handle = c.handle;
      list.owner = data.owner;
      list.dwg_record = c.kept_box(dwg_class::read_field_list(c.record));
      return ObjectArmResult{std::move(list)};
    }
    case type_code::kMLeaderStyle:
      return ObjectArmResult{convert_mleader_style(c, data)};
    case type_code::kGeoData: {
      GeoData geo;
      geo.handle = c.handle;
      geo.owner = data.owner;
      geo.data = c.kept_box(object_reader::read_geodata(c.record));
      return ObjectArmResult{Object(std::move(geo))};
    }
    case type_code::kBlockVisibilityParameter: {  // also listed in the table of visibility parameters
      BlockVisibilityParameter parameter;
      parameter.handle = c.handle;
      parameter.owner = data.owner;
      keep_reactors(parameter, data);
      parameter.data = c.kept_box(object_reader::read_block_visibility_parameter(c.record));
      // The table receives a copy, made after the data is set and before the parameter is moved
      // into the result. Placed later, it would store a moved-from parameter.
      c.out.visibility_parameters.insert_or_assign(c.handle, parameter);
      return ObjectArmResult{Object(std::move(parameter))};
    }
    default:
      // No earlier arm and no case here knows the code; the caller learns this from the empty
      // optional.
      return std::nullopt;
  }
}

}  // namespace korvidan
