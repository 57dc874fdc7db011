// The entity path of a record conversion: the common part, the arms by internal type code, the
// class-name dispatch of class entities and the unknown entity that keeps whatever no arm knows.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/class_readers.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/conversion.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/record_payload.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/io/dwg/record_conversion_helpers.h"

namespace korvidan {
namespace {

// Line weights of the entity line-weight byte 0 to 23, in hundredths of a millimetre.
constexpr std::array<uint16_t, 24> kLineWeightValues = {
    0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

template <class Map>
const Name* find_name(const Map& names, Handle handle) {
  const auto found = names.find(handle);
  return found == names.end() ? nullptr : &found->second;
}

// Foreign classes whose records are kept undecoded with their handle references.
constexpr std::string_view kRawPayloadEntityClasses[] = {
    "PtDbWall",
    "mcsDbObject",
    "mcsDbObjectLevelMark",
    "mcsDbObjectNotePosition",
    "mcsDbObjectRelationMark",
    "AcDbProxyEntityWrapper",
};

// Dynamic-block parameter and grip entities: the kind says which; their own fields are not kept.
constexpr std::string_view kParameterEntityClasses[] = {
    "AcDbBlockPointParameterEntity",     "AcDbBlockXYParameterEntity",
    "AcDbBlockFlipParameterEntity",      "AcDbBlockLinearParameterEntity",
    "AcDbBlockRotationParameterEntity",  "AcDbBlockAlignmentParameterEntity",
    "AcDbBlockBasepointParameterEntity", "AcDbBlockVisibilityParameterEntity",
    "AcDbBlockVisibilityGripEntity",     "AcDbBlockXYGripEntity",
    "AcDbBlockRotationGripEntity",       "AcDbBlockFlipGripEntity",
    "AcDbBlockLinearGripEntity",         "AcDbBlockPolarGripEntity",
};

ExtendedEntity extended(EntityCommon common, ExtendedEntityKind kind) {
  ExtendedEntity entity;
  entity.common = std::move(common);
  entity.kind = kind;
  return entity;
}

// A DRAWINGVIEW read in place: two handles, a BS, then four pairs of raw doubles, of which the
// third lands in third_pair and the fourth in base_point.
DrawingView read_view_border(RecordConversion& c, EntityCommon common) {
  DrawingView view;
  view.common = std::move(common);
  view.first_handle = c.record.read_handle().value;
  view.second_handle = c.record.read_handle().value;
  view.flags = c.record.data.read_bit_short();
  view.first_corner = c.record.data.read_2rd();
  view.second_corner = c.record.data.read_2rd();
  view.third_pair = c.record.data.read_2rd();
  view.base_point = c.record.data.read_2rd();
  return view;
}

// The class entities that no arm of their own converts, by their program class name.
void convert_class_entity(RecordConversion& c, EntityCommon common) {
  const std::string_view program = c.program_name();
  if (program.empty()) {
    push_entity(c, make_unknown_entity(c, std::move(common)));
    return;
  }
  const std::string_view dxf = c.dxf_name().empty() ? program : c.dxf_name();
  if (listed(kRawPayloadEntityClasses, program)) {
    ExtendedEntity entity = extended(std::move(common), ExtendedEntityKind::RawPayload);
    RawPayloadData data{std::string(dxf), std::string(program), read_dwg_raw_payload(c.record, c.handle)};
    // The entity's copies of its class's names are held to the read's allowance as its texts are.
    if (c.record.ledger != nullptr) {
      (void)c.record.ledger->charge(text_heap_bytes(data.dxf_name) + text_heap_bytes(data.class_name));
    }
    entity.data = std::move(data);
    push_entity(c, Entity(std::move(entity)));
    return;
  }
  if (listed(kParameterEntityClasses, program)) {
    // An unrecognised name leaves nothing to keep: the kind is all such a record carries.
    if (const std::optional<ExtendedEntityKind> kind = extended_entity_kind(dxf)) {
      push_entity(c, Entity(extended(std::move(common), *kind)));
    }
    return;
  }
  if (program == "AcDbBlockAngularConstraintParameterEntity") {
    // The entity keeps the dynamic-block record that follows its common data.
    std::optional<dwg_class::DynamicBlockObjectData> record =
        dwg_class::read_dynamic_block_object(c.record, "BLOCKANGULARCONSTRAINTPARAMETERENTITY");
    if (record) {
      ExtendedEntity entity =
          extended(std::move(common), ExtendedEntityKind::BlockAngularConstraintParameterEntity);
      entity.data = c.kept_box(std::move(*record));
      push_entity(c, Entity(std::move(entity)));
    }
    return;
  }
  if (program == "CAcLayoutPrintConfig") {
    ExtendedEntity entity = extended(std::move(common), ExtendedEntityKind::LayoutPrintConfig);
    LayoutPrintConfigData data;
    data.first_number = c.record.data.read_bit_short();
    data.second_number = c.record.data.read_bit_short();
    entity.data = data;
    push_entity(c, Entity(std::move(entity)));
    return;
  }
  if (program == "mcsDbObjectFormat") {
    ExtendedEntity entity = extended(std::move(common), ExtendedEntityKind::Format);
    FormatData data;
    data.dwg_record = dwg_record_bytes(c.record);
    entity.data = std::move(data);
    push_entity(c, Entity(std::move(entity)));
    return;
  }
  if (program == "AcDbSectionSymbol") {
    std::optional<SectionLine> line = read_section_symbol(c.record);
    if (!line) line.emplace();
    line->common = std::move(common);
    push_entity(c, Entity(std::move(*line)));
    return;
  }
  if (program == "AcDbViewBorder") {
    push_entity(c, Entity(read_view_border(c, std::move(common))));
    return;
  }
  push_entity(c, make_unknown_entity(c, std::move(common)));
}

}  // namespace

std::string_view RecordConversion::dxf_name() const {
  const auto found = context.class_dxf_names.find(class_key());
  return found == context.class_dxf_names.end() ? std::string_view() : std::string_view(found->second);
}

Name RecordConversion::shared_dxf_name() const {
  const auto found = context.class_dxf_names.find(class_key());
  return found == context.class_dxf_names.end() ? Name() : found->second;
}

Name RecordConversion::upper_dxf_name() const {
  const auto found = context.class_upper_names.find(class_key());
  return found == context.class_upper_names.end() ? Name() : found->second;
}

std::string_view RecordConversion::program_name() const {
  const auto found = context.class_object_names.find(class_key());
  return found == context.class_object_names.end() ? std::string_view() : std::string_view(found->second);
}

LineWeight entity_line_weight(uint8_t code) {
  if (code < kLineWeightValues.size()) return LineWeight::of_value(kLineWeightValues[code]);
  if (code == 28 || code == 29) return LineWeight::by_layer();
  if (code == 30) return LineWeight::by_block();
  return LineWeight::default_weight();  // 24 to 27, 31 and any other byte
}

EntityCommon entity_common_from(EntityCommonData& data, const DwgBuildContext& context, Handle model_space,
                                Handle paper_space) {
  EntityCommon common;
  common.handle = data.header.handle;
  common.owner = data.entity_mode == 1 ? paper_space : data.entity_mode == 2 ? model_space : data.owner;
  common.entity_mode = data.entity_mode;
  if (const Name* layer = find_name(context.layer_names, data.layer)) common.layer = chunk_name(*layer);
  switch (data.linetype_flags) {
    case 0:
      break;  // by layer: the empty name
    case 1:
      common.linetype = "ByBlock";
      break;
    case 2:
      common.linetype = "Continuous";
      break;
    default:
      if (const Name* linetype = find_name(context.linetype_names, data.linetype))
        common.linetype = chunk_name(*linetype);
      break;
  }
  if (data.linetype != 0) common.set_linetype_handle(data.linetype);
  common.linetype_scale = data.linetype_scale;
  common.color = data.color;
  common.transparency = data.transparency;
  common.line_weight = entity_line_weight(data.line_weight);
  common.invisible = data.invisible;
  common.material_flags = data.material_flags;
  common.shadow_flags = data.shadow_flags;
  common.plot_style_flags = data.plot_style_flags;
  common.has_binary_data = data.has_binary_data;
  // The rarely filled members are set only when the record has them, so most entities carry no box.
  if (!data.reactors.empty()) common.set_reactors(std::move(data.reactors));
  if (!data.header.extended_data.empty()) common.set_raw_extended_data(std::move(data.header.extended_data));
  if (data.graphic_data) common.set_graphics_data(std::move(data.graphic_data));
  if (data.xdictionary) common.set_xdictionary(data.xdictionary);
  if (data.color_handle) common.set_color_handle(data.color_handle);
  if (data.material_flags == 3 && data.material) common.set_material(data.material);
  if (data.plot_style_flags == 3 && data.plot_style) common.set_plot_style(data.plot_style);
  if (data.full_visual_style) common.set_full_visual_style(data.full_visual_style);
  if (data.face_visual_style) common.set_face_visual_style(data.face_visual_style);
  if (data.edge_visual_style) common.set_edge_visual_style(data.edge_visual_style);
  return common;
}

Entity make_unknown_entity(RecordConversion& c, EntityCommon common) {
  Name dxf = c.shared_dxf_name();
  // A record of code 9 keeps "DWG_TYPE_9" like any record whose class has no name.
  UnknownEntity unknown(dxf.empty() ? Name("DWG_TYPE_" + decimal(static_cast<int64_t>(c.class_key())))
                                    : std::move(dxf));
  unknown.common = std::move(common);
  c.out.note_unsupported(true, c.class_key(), unknown.class_name);
  DwgRecordBytes bytes = dwg_record_bytes(c.record);
  unknown.raw_data = std::move(bytes.bytes);
  unknown.stream_value = bytes.code_page;
  unknown.dwg_type = c.class_key();
  unknown.dwg_version = bytes.version;
  return Entity(std::move(unknown));
}

void convert_entity_record(RecordConversion& c) {
  // A record of an entity class that a record other than a block record owns (a print
  // configuration in a dictionary) is an object: it is read again as one. Without any block record
  // known, ownership cannot be judged and the record stays an entity.
  std::optional<ObjectRecordReader> as_object;
  if (c.entity_class && !c.context.block_names.empty()) as_object = c.record;
  EntityCommonData data = read_entity_common_data(c.reader, c.record, c.code);
  if (as_object && data.entity_mode == 0 && data.owner != 0 && !c.context.block_names.contains(data.owner)) {
    c.record = std::move(*as_object);
    convert_object_record(c);
    return;
  }
  EntityCommon common = entity_common_from(data, c.context, c.out.model_space_block, c.out.paper_space_block);
  if (c.raw_class) {
    convert_class_entity(c, std::move(common));
    return;
  }
  if (convert_entity_arm(c, data, common)) return;
  if (c.code == type_code::kUnusedEntityType || c.code >= type_code::kFirstClassNumber) {
    convert_class_entity(c, std::move(common));
    return;
  }
  // A code with an arm whose reader the library does not have keeps its record.
  push_entity(c, make_unknown_entity(c, std::move(common)));
}

}  // namespace korvidan
